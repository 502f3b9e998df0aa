/*
 * Checks the list of history entries in both ways it is made, from separate views and from a whole
 * file's text. Whichever way was used, indexing, Views, Without and MatchPrefix must see the same
 * entries at the same positions. Prefixes are given already upper-cased and are matched against
 * the entries' upper-cased keys. Many of the entries are chosen for their lengths, to reach the
 * edges of how the list stores and compares them.
 */
#include "core/history_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/fakes.h"
#include "support/history_text.h"

namespace zelvan {
namespace {

using support::EntriesOf;
using Indices = std::vector<std::uint32_t>;
using namespace std::literals;

const support::AsciiTextRules kText;  // outlives every list made here

// The strings passed in are mostly temporaries that end with the calling statement, so the tests
// rely on the list keeping its own copy of the bytes.
HistoryList Make(const std::vector<std::string>& entries) {
  return HistoryList(std::vector<std::string_view>(entries.begin(), entries.end()), kText);
}

// Entries of seven, eight and nine bytes lie on both sides of the head. "ABCDEFGH" finds entry 6,
// "abcdefghX", but "ABCDEFGHI" does not, as the two differ only in the ninth byte.
TEST(HistoryListMatchPrefix, ShortAndLongPrefixesAroundTheEightByteHead) {
  const HistoryList list =
      Make({"", "a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghX", "xabc", "ABCDEFGHIJ"});
  const std::pair<std::string, Indices> cases[] = {
      {"A", {1, 2, 3, 4, 5, 6, 8}},
      {"AB", {2, 3, 4, 5, 6, 8}},
      {"ABCDEFG", {3, 4, 5, 6, 8}},
      {"ABCDEFGH", {4, 5, 6, 8}},
      {"ABCDEFGHI", {5, 8}},
      {"ABCDEFGHIJ", {8}},
      {"ABCDEFGHIJK", {}},
      {"ABC", {3, 4, 5, 6, 8}},
      {"X", {7}},
      {"ABD", {}},
  };
  for (const auto& [prefix, expected] : cases)
    EXPECT_EQ(list.MatchPrefix(prefix), expected) << prefix;
}

// "A\0" must not find "a": an entry that ends early is no match for a prefix that goes on with
// zero bytes.
TEST(HistoryListMatchPrefix, NulBytesAreComparedToo) {
  const HistoryList list(std::vector<std::string_view>{"a", "a\0b"sv}, kText);
  EXPECT_EQ(list.MatchPrefix("A\0"s), (Indices{1}));
  EXPECT_EQ(list.MatchPrefix("A"), (Indices{0, 1}));
}

// "abcdefgh" has the same first eight bytes as the others but is too short for nine letters, so
// equal heads alone must not count as a match.
TEST(HistoryListMatchPrefix, LongPrefixesCompareUpperCasedCharacters) {
  const support::Utf8StepTextRules utf8;
  const std::vector<std::string_view> entries{"abcdefghij\xD0\x96", "ABCDEFGHIJx", "abcdefgh"};
  const HistoryList list(entries, utf8);
  EXPECT_EQ(list.MatchPrefix("ABCDEFGHIJ"), (Indices{0, 1}));
  EXPECT_EQ(list.MatchPrefix("ABCDEFGHIJ\xD0\x96"), (Indices{0}));
  EXPECT_EQ(list.MatchPrefix("ABCDEFGHI"), (Indices{0, 1}));
}

// Removing entry 1 moves "c" from position 2 to 1, and its key and the prefix search must follow
// it there.
TEST(HistoryList, WithoutKeepsOrderAndKeys) {
  const HistoryList list = Make({"a", "b", "c"}).Without(1);
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(list.Key(1), "C");
  EXPECT_EQ(list.MatchPrefix("C"), (Indices{1}));
}

TEST(HistoryList, ListOfAFileTextKeepsItsEntriesThroughRemovals) {
  const HistoryList read = HistoryList::FromFileText("a\r\nb\rc\n\r\n\nd\r\ne", kText);
  const std::vector<std::string> entries{"a", "b", "c", "", "", "d", "e"};
  EXPECT_EQ(EntriesOf(read), entries);
  const auto views = read.Views();
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), entries);
  EXPECT_EQ(read.Key(5), "D");
  EXPECT_EQ(read.MatchPrefix("D"), (Indices{5}));
  // The copy holds the entries alone, without the file's line breaks.
  const HistoryList removed = read.Without(0).Without(2);
  EXPECT_EQ(EntriesOf(removed), (std::vector<std::string>{"b", "c", "", "d", "e"}));
  EXPECT_EQ(removed.MatchPrefix("E"), (Indices{4}));
}

// The list must not take these last bytes for the breaks that end entries in a file's text; here
// they belong to the entries.
TEST(HistoryList, EntriesThatEndInLineBreakBytesKeepThemOutsideAFileText) {
  const HistoryList list = Make({"a\r", "b\n", "\r\n", "c"});
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"a\r", "b\n", "\r\n", "c"}));
  EXPECT_EQ(EntriesOf(list.Without(3)), (std::vector<std::string>{"a\r", "b\n", "\r\n"}));
}

// The first entry where `got` differs from `expected`, told briefly: long entries would make
// a comparison of whole lists unreadable.
std::string FirstDifference(const std::vector<std::string>& got,
                            const std::vector<std::string>& expected) {
  // Compares only the part both lists have; a difference in length alone is reported after the
  // loop.
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
    if (got[i] != expected[i]) {
      return "entry " + std::to_string(i) + ": " + std::to_string(got[i].size()) +
             " bytes beginning \"" + got[i].substr(0, 8) + "\"";
    }
  }
  return got.size() == expected.size() ? "" : std::to_string(got.size()) + " entries";
}

// Entries of every length around the one-byte step, over several blocks of positions, read
// from a file's text with each kind of line break and made from views, taken in either order.
TEST(HistoryList, EntriesOfAnyLengthAreFoundWhereverTheyLie) {
  const std::size_t lengths[] = {0, 1, 252, 253, 254, 255, 256, 300, 70'000};
  const char* const breaks[] = {"\r\n", "\n", "\r"};
  std::vector<std::string> entries;
  std::string fileText;
  for (std::size_t i = 0; i < 60; ++i) {
    // 7 and 9 have no common factor, so any nine entries in a row take all nine lengths.
    const std::size_t length = lengths[(i * 7) % std::size(lengths)];
    std::string entry = length ? "e" + std::to_string(i) : "";
    // Cuts as well as fills: with length 1, "e13" becomes just "e".
    entry.resize(length, static_cast<char>('a' + i % 26));
    entries.push_back(entry);
    fileText += entry;
    // The empty entries fall on multiples of 9 and so get CR LF, right after an entry ended by a
    // lone CR. With LF instead, the two would join into one break and the empty entry would
    // vanish, so keep this in mind when changing either array.
    fileText += breaks[i % std::size(breaks)];
  }
  auto without = entries;
  without.erase(without.begin() + 17);
  const HistoryList fromFile = HistoryList::FromFileText(fileText, kText);
  const HistoryList fromViews = Make(entries);
  for (const HistoryList* list : {&fromFile, &fromViews}) {
    const char* const made = list == &fromFile ? "from the file" : "from views";
    EXPECT_EQ(FirstDifference(EntriesOf(*list), entries), "") << made;
    std::vector<std::string> backwards(entries.size());
    // Goes from the last entry to the first, so finding an entry cannot lean on having just read
    // the one before it. The test before the decrement ends the unsigned index at 0.
    for (std::size_t i = entries.size(); i-- > 0;) backwards[i] = (*list)[i];
    EXPECT_EQ(FirstDifference(backwards, entries), "") << made;
    const auto views = list->Views();
    EXPECT_EQ(FirstDifference({views.begin(), views.end()}, entries), "") << made;
    EXPECT_EQ(FirstDifference(EntriesOf(list->Without(17)), without), "") << made;
    // Entry 41 has the greatest length, since 41 * 7 % 9 is 8, so its key is found among the
    // longest ones.
    EXPECT_EQ(list->MatchPrefix("E41"), (Indices{41})) << made;
  }
}

TEST(HistoryList, BlocksReadiedBeforeFillingMayHoldAnything) {
  const std::string text = "firefox\r\nGimp\r\nfind .\r\n";
  std::size_t readied = 0;
  const HistoryList list =
      HistoryList::FromFileText(text, kText, [&](void* data, std::size_t size) {
        // Fills each block with non-zero bytes before the list uses it, so code that counts on
        // fresh memory being zero gives wrong entries or matches below.
        std::memset(data, 0xA5, size);
        readied += size;
      });
  // Makes sure the callback ran at all; otherwise the checks that follow would prove nothing about
  // it.
  EXPECT_GT(readied, 0u);
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"firefox", "Gimp", "find ."}));
  EXPECT_EQ(list.MatchPrefix("FI"), (Indices{0, 2}));
  EXPECT_EQ(list.MatchPrefix("G"), (Indices{1}));
}

}  // namespace
}  // namespace zelvan
