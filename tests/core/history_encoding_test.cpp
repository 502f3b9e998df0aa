#include "core/history_encoding.h"

#include <gtest/gtest.h>

#include "core/history.h"
#include "support/fakes.h"
#include "support/history_text.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::EntriesOf;
using support::FakeFileStore;
using support::Latin1LegacyTextRules;

struct EncodingCase {
  const char* name;
  std::string file;
  std::string kept;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class HistoryTextOfFileTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(HistoryTextOfFileTest, Utf8StaysAndAnythingElseIsReadInTheOlderCharacterSet) {
  EXPECT_EQ(HistoryTextOfFile(GetParam().file, Latin1LegacyTextRules()), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryTextOfFileTest,
    ::testing::Values(
        EncodingCase{"Empty", "", ""},
        EncodingCase{"Ascii", "notepad\r\ncalc\r\n", "notepad\r\ncalc\r\n"},
        EncodingCase{"Utf8", "caf\xC3\xA9\r\n\xD0\x9E\xF0\x9F\x8E\x89\r\n",
                     "caf\xC3\xA9\r\n\xD0\x9E\xF0\x9F\x8E\x89\r\n"},
        EncodingCase{"Legacy", "caf\xE9\r\n\xC0\r\n", "caf\xC3\xA9\r\n\xC3\x80\r\n"},
        // One stray byte makes the whole file the older kind: its UTF-8-looking pairs too.
        EncodingCase{"MixedIsLegacyThroughout", "\xC3\xA9\r\n\xE9\r\n",
                     "\xC3\x83\xC2\xA9\r\n\xC3\xA9\r\n"},
        EncodingCase{"CutSequenceIsLegacy", "ab\xC3", "ab\xC3\x83"},
        EncodingCase{"LongAsciiRunThenLegacy", std::string(40, 'x') + "\xE9",
                     std::string(40, 'x') + "\xC3\xA9"},
        EncodingCase{"SurrogateCodeIsLegacy", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        // A NUL byte is text like any other: what follows it is judged and kept too.
        EncodingCase{"LegacyAfterNulIsConverted", std::string("a\r\n\0\xE9", 5),
                     std::string("a\r\n\0\xC3\xA9", 6)},
        EncodingCase{"NothingAfterANulIsLost", std::string("\xE9\r\n\0junk", 8),
                     std::string("\xC3\xA9\r\n\0junk", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryTextOfFile, WithoutAnOlderCharacterSetTheBytesStay) {
  const std::string bytes = "caf\xE9\r\n\xFF\r\n";
  EXPECT_EQ(HistoryTextOfFile(bytes, AsciiTextRules()), bytes);
}

TEST(IsUtf8, WholeShortestSequencesOnly) {
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_TRUE(IsUtf8("plain ascii text longer than eight"));
  EXPECT_TRUE(IsUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  for (const std::string text : {"\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "\xFF", "abcdefgh\xC3", "\xC3x"}) {
    EXPECT_FALSE(IsUtf8(text)) << text;
  }
}

// An older file is read converted and left as it is; the next change writes UTF-8, entries
// and all.
class LegacyHistoryTest : public ::testing::Test {
 protected:
  const std::string kPath = "/data/history";
  FakeFileStore files;
  Latin1LegacyTextRules text;
  History history{files, text, kPath};
};

TEST_F(LegacyHistoryTest, OlderFileLoadsConvertedAndTheNextRecordWritesUtf8) {
  for (const bool coarse : {false, true}) {
    SCOPED_TRACE(coarse ? "whole-second times" : "fine times");
    files.coarseTimes = coarse;
    files.content[kPath] = "caf\xE9\r\nna\xEFve\r\n";
    history.LoadHistory();
    EXPECT_EQ(EntriesOf(*history.Entries()),
              (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve"}));
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(files.content[kPath], "caf\xE9\r\nna\xEFve\r\n");
    history.RecordCommand("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(files.content[kPath], "caf\xC3\xA9\r\nna\xC3\xAFve\r\n\xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(EntriesOf(*history.Entries()),
              (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve", "\xC3\xA9t\xC3\xA9"}));
    files.writes = 0;
  }
}

TEST_F(LegacyHistoryTest, OlderFileChangedByAnotherCopyIsReadAgainConverted) {
  files.content[kPath] = "a\r\n";
  history.LoadHistory();
  files.content[kPath] = "a\r\n\xE9\r\n";  // an old copy of the program recorded meanwhile
  ASSERT_TRUE(history.RemoveCommand("a"));
  history.SaveHistory();
  EXPECT_EQ(files.content[kPath], "\xC3\xA9\r\n");
}

TEST_F(LegacyHistoryTest, Utf8FileIsNotWrittenUntilAChange) {
  const std::string utf8 = "caf\xC3\xA9\r\n";
  files.content[kPath] = utf8;
  history.LoadHistory();
  EXPECT_FALSE(history.RemoveCommand("missing"));
  EXPECT_EQ(files.writes, 0);
  EXPECT_EQ(files.content[kPath], utf8);
  history.RecordCommand("x");
  EXPECT_EQ(files.content[kPath], utf8 + "x\r\n");
}

}  // namespace
}  // namespace zelvan
