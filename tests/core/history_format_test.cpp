/*
 * Checks the history file's text format from both sides: how a file splits into entries, and what
 * text a list of entries is written as. Each table row goes through two readers, which must agree,
 * and the last test feeds the writer's output back to the parser.
 */
#include "core/history_format.h"
#include "support/history_text.h"

#include <gtest/gtest.h>

#include "core/history_list.h"
#include "support/fakes.h"

namespace zelvan {
namespace {

using support::EntriesOf;
using support::ParseHistoryText;
struct ReadCase {
  // Becomes the end of the test's name, so it must be unique and hold only characters GoogleTest
  // allows there.
  const char* name;
  std::string file;
  std::vector<std::string> entries;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadForm : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadForm, SplitsLikeTheLauncherReadsIt) {
  const auto views = ParseHistoryText(GetParam().file);
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), GetParam().entries);
  // The list that keeps the file's own text sees the same entries.
  const support::AsciiTextRules text;
  EXPECT_EQ(EntriesOf(HistoryList::FromFileText(GetParam().file, text)), GetParam().entries);
}

using namespace std::string_literals;

// CR LF is one break, but LF CR is two, so "a\n\rb" has an empty entry between. The s suffix keeps
// the bytes after a NUL, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadForm,
    ::testing::Values(ReadCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      ReadCase{"LoneLf", "a\nb", {"a", "b"}},
                      ReadCase{"LoneCr", "a\rb", {"a", "b"}},
                      ReadCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                      ReadCase{"BlankLine", "a\r\n\r\nb", {"a", "", "b"}},
                      ReadCase{"TrailingBreakAddsNothing", "a\r\n", {"a"}},
                      ReadCase{"NoBreak", "a", {"a"}}, ReadCase{"OnlyBreak", "\r\n", {""}},
                      ReadCase{"EmptyFile", "", {}},
                      ReadCase{"NulIsPartOfItsEntry", "a\0b\r\nc"s, {"a\0b"s, "c"}},
                      ReadCase{"LeadingNul", "\0a"s, {"\0a"s}},
                      ReadCase{"NulLine", "a\r\n\0\r\nb"s, {"a", "\0"s, "b"}},
                      ReadCase{"BlanksKept", " a\t\r\n\tb ", {" a\t", "\tb "}},
                      ReadCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}}),
    [](const auto& info) { return info.param.name; });

TEST(WrittenForm, EveryEntryEndsWithCrLf) {
  EXPECT_EQ(FormatHistoryText(std::vector<std::string>{"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(FormatHistoryText(std::vector<std::string>{}), "");
  // One empty entry gives a bare CR LF, which keeps it distinct from an empty list.
  EXPECT_EQ(FormatHistoryText(std::vector<std::string>{""}), "\r\n");
}

TEST(WrittenForm, RoundTripsEntriesWithoutLineBreaks) {
  // No entry holds CR or LF, which would split it on reading; \xFF is never valid UTF-8 and must
  // survive unchanged.
  const std::vector<std::string> entries{"", " lead", "trail ", "\xD0\x96\xFF", "", "x\ty"};
  const auto text = FormatHistoryText(entries);
  const auto back = ParseHistoryText(text);
  EXPECT_EQ(std::vector<std::string>(back.begin(), back.end()), entries);
}

}  // namespace
}  // namespace zelvan
