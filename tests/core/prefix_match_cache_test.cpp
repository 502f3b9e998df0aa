#include "core/prefix_match_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace zelvan {
namespace {

using Indices = std::vector<std::uint32_t>;
using namespace std::literals;

// ASCII capitals that count how many entries had their key made beyond the kept head.
class CountingTextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override {
    support::AsciiTextRules().AppendUpper(text, out);
  }
  std::size_t CharLength(std::string_view, std::size_t) const override { return 1; }
  void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const override {
    ++keysMade;
    TextRules::AppendUpperHead(text, bytes, out);
  }
  mutable int keysMade = 0;
};

const CountingTextRules kText;  // outlives every list made here

std::shared_ptr<const HistoryList> Make(const std::vector<std::string>& entries) {
  return std::make_shared<const HistoryList>(
      std::vector<std::string_view>(entries.begin(), entries.end()), kText);
}

const std::vector<std::string> kEntries = {
    "abc",        "Abd",         "ab",         "b",     "abcdefghij1", "ABCDEFGHIJ2",
    "abcdefghik", "abcdefgh",    "a\0b"s,      "a\0c"s, "xyz",         "ABCDEFGHIJ12",
    "abcx",       "abcdefghij1", "abcdefghij", "",      "a",           "abcdefghiJ1z"};

// Typing, Backspace, typing something else, long texts past the eight-byte head, NUL bytes: every
// answer is the one a look through the whole history gives.
TEST(PrefixMatchCache, EveryAnswerIsTheWholeHistorysMatches) {
  const auto history = Make(kEntries);
  PrefixMatchCache cache;
  const std::string typed[] = {"A",
                               "AB",
                               "ABC",
                               "AB",
                               "A",
                               "AC",
                               "ABCDEFGHIJ",
                               "ABCDEFGHIJ1",
                               "ABCDEFGHIJ12",
                               "ABCDEFGHIJ1",
                               "ABCDEFGHIK",
                               "ABCDEFGH",
                               "A\0"s,
                               "A\0B"s,
                               "A\0"s,
                               "A",
                               "B",
                               "BA",
                               "X",
                               "XYZ",
                               "XYZ!",
                               "ABCDEFGHIJ1Z",
                               "ABCX",
                               "A"};
  for (const std::string& text : typed) {
    const auto found = cache.Find(history, text);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, history->MatchPrefix(text)) << text;
  }
}

TEST(PrefixMatchCache, ATextMetAgainTakesItsKeptMatches) {
  const auto history = Make(kEntries);
  PrefixMatchCache cache;
  const auto a = cache.Find(history, "A");
  const auto ab = cache.Find(history, "AB");
  const auto abc = cache.Find(history, "ABC");
  EXPECT_EQ(cache.Find(history, "AB"), ab);
  EXPECT_EQ(cache.Find(history, "A"), a);
  EXPECT_EQ(cache.Find(history, "ABC"), abc);
  EXPECT_EQ(*abc, (Indices{0, 4, 5, 6, 7, 11, 12, 13, 14, 17}));
}

// A longer text looks only among the matches of the longest kept text it extends: past the
// eight-byte head, only those entries have their keys made.
TEST(PrefixMatchCache, ALongerTextLooksOnlyAmongTheKeptMatches) {
  std::vector<std::string> entries;
  for (int i = 0; i < 50; ++i) entries.push_back("abcdefgh-other-" + std::to_string(i));
  for (int i = 0; i < 5; ++i) entries.push_back("abcdefghij-" + std::to_string(i));
  const auto history = Make(entries);
  PrefixMatchCache cache;
  EXPECT_EQ(cache.Find(history, "ABCDEFGHIJ")->size(), 5u);
  kText.keysMade = 0;
  EXPECT_EQ(*cache.Find(history, "ABCDEFGHIJ-3"), (Indices{53}));
  EXPECT_EQ(kText.keysMade, 5);
  kText.keysMade = 0;
  EXPECT_EQ(*cache.Find(history, "ABCDEFGHIJ-"), (Indices{50, 51, 52, 53, 54}));
  EXPECT_EQ(kText.keysMade, 5);  // the narrower kept text is no prefix of it: the wider one serves
}

// After a record or a removal the history is another snapshot: nothing kept for the old one
// answers for it, even where the new one lies at the old one's address.
TEST(PrefixMatchCache, AnotherHistoryStartsAfresh) {
  PrefixMatchCache cache;
  auto before = Make({"abc", "abd"});
  const auto kept = cache.Find(before, "AB");
  EXPECT_EQ(*kept, (Indices{0, 1}));
  const auto after = Make({"xyz", "abd", "abe", "abc"});
  EXPECT_EQ(*cache.Find(after, "AB"), (Indices{1, 2, 3}));
  EXPECT_EQ(*cache.Find(after, "ABC"), (Indices{3}));
  before.reset();
  for (int i = 0; i < 20; ++i) {
    const auto again = Make({"zz", "abz"});
    EXPECT_EQ(*cache.Find(again, "AB"), (Indices{1}));
    EXPECT_EQ(*cache.Find(again, "ABZ"), (Indices{1}));
  }
}

// Only the last few texts are kept, and never more indices than twice the history's entries
// besides the newest text's: an old text's matches are made anew.
TEST(PrefixMatchCache, OnlyTheLastFewTextsAreKept) {
  std::vector<std::string> entries;
  for (char c = 'a'; c <= 'z'; ++c) entries.push_back(std::string(1, c) + "1");
  const auto history = Make(entries);
  PrefixMatchCache cache;
  const auto first = cache.Find(history, "A");
  for (char c = 'B'; c <= 'Z'; ++c) cache.Find(history, std::string(1, c));
  const auto again = cache.Find(history, "A");
  EXPECT_NE(again, first);
  EXPECT_EQ(*again, *first);

  const auto all = Make(std::vector<std::string>(10, "same"));
  const auto s = cache.Find(all, "S");
  const auto sa = cache.Find(all, "SA");
  const auto sam = cache.Find(all, "SAM");
  EXPECT_EQ(cache.Find(all, "SA"), sa);
  // The older three hold three times the history's entries: the oldest, "S", goes.
  cache.Find(all, "SAME");
  EXPECT_EQ(cache.Find(all, "SAM"), sam);
  EXPECT_NE(cache.Find(all, "S"), s);
}

}  // namespace
}  // namespace zelvan
