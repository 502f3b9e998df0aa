#include "core/history_encoding.h"

#include <gtest/gtest.h>

#include "core/history.h"
#include "support/fakes.h"
#include "support/history_text.h"

namespace zelvan {
namespace {

using namespace std::string_literals;

using support::AsciiTextRules;
using support::EntriesOf;
using support::FakeFileStore;
using support::Latin1LegacyTextRules;

// `file` holds the bytes as stored, `kept` the text the history goes on with; they are equal where
// nothing is converted.
struct EncodingCase {
  const char* name;
  std::string file;
  std::string kept;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class HistoryTextOfFileTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(HistoryTextOfFileTest, EachLineIsUtf8OrTheOlderCharacterSetAndAMarkNamesTheText) {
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
        // One line in the older set leaves the UTF-8 lines around it as they are.
        EncodingCase{"MixedLinesEachByItself", "\xC3\xA9\r\n\xE9\r\n\xF0\x9F\x8E\x89 party\r\n",
                     "\xC3\xA9\r\n\xC3\xA9\r\n\xF0\x9F\x8E\x89 party\r\n"},
        EncodingCase{"OverlongFormIsThatLineOnly", "\xD0\x9E\r\n\xC0\xAF\r\n\xD0\x9E",
                     "\xD0\x9E\r\n\xC3\x80\xC2\xAF\r\n\xD0\x9E"},
        EncodingCase{"EveryLineBreakKept", "\xE9\r\xC3\xA9\n\xE9\n\r\xE9",
                     "\xC3\xA9\r\xC3\xA9\n\xC3\xA9\n\r\xC3\xA9"},
        EncodingCase{"CutSequenceIsLegacy", "ab\xC3", "ab\xC3\x83"},
        EncodingCase{"LongAsciiRunThenLegacy", std::string(40, 'x') + "\xE9",
                     std::string(40, 'x') + "\xC3\xA9"},
        EncodingCase{"SurrogateCodeIsLegacy", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        // A NUL costs no line: it reads as U+FFFD, in a line of either kind.
        EncodingCase{"NulInUtf8Line", "a\0b\r\nc\r\n"s,
                     "a\xEF\xBF\xBD"
                     "b\r\nc\r\n"},
        EncodingCase{"NulInLegacyLine", "a\r\n\0\xE9\r\nb\r\n"s,
                     "a\r\n\xEF\xBF\xBD\xC3\xA9\r\nb\r\n"},
        EncodingCase{"Utf8Mark",
                     "\xEF\xBB\xBF"
                     "caf\xC3\xA9\r\nb\r\n",
                     "caf\xC3\xA9\r\nb\r\n"},
        EncodingCase{"Utf8MarkThenALegacyLine", "\xEF\xBB\xBF\xC3\xA9\r\n\xE9\r\n",
                     "\xC3\xA9\r\n\xC3\xA9\r\n"},
        // U+041E and U+1F389 (a surrogate pair), as Notepad's "Unicode" and PowerShell write.
        EncodingCase{"Utf16LittleEndian",
                     "\xFF\xFE"
                     "a\0\r\0\n\0\x1E\x04<\xD8\x89\xDF\r\0\n\0"s,
                     "a\r\n\xD0\x9E\xF0\x9F\x8E\x89\r\n"},
        EncodingCase{"Utf16BigEndian", "\xFE\xFF\0a\0\r\0\n\x04\x1E\xD8<\xDF\x89\0\r\0\n"s,
                     "a\r\n\xD0\x9E\xF0\x9F\x8E\x89\r\n"},
        EncodingCase{"Utf16LoneSurrogateNulAndOddByte",
                     "\xFF\xFE\x00\xD8"
                     "a\0\0\0b\0x"s,
                     "\xEF\xBF\xBD"
                     "a\xEF\xBF\xBD"
                     "b\xEF\xBF\xBD"},
        EncodingCase{"Utf16MarkAlone", "\xFF\xFE", ""},
        // Without a mark, as some tools write: every other byte a NUL, the high half of ASCII.
        EncodingCase{"Utf16LittleEndianWithoutAMark",
                     "n\0o\0t\0e\0\r\0\n\0c\0a\0l\0c\0\r\0\n\0\x1E\x04\r\0\n\0"s,
                     "note\r\ncalc\r\n\xD0\x9E\r\n"},
        EncodingCase{"Utf16BigEndianWithoutAMark",
                     "\0n\0o\0t\0e\0\r\0\n\0c\0a\0l\0c\0\r\0\n\x04\x1E\0\r\0\n"s,
                     "note\r\ncalc\r\n\xD0\x9E\r\n"},
        // Too few NULs, one in the wrong place, or an odd length: not UTF-16.
        EncodingCase{"NulsInEveryOtherByteTooFew", "a\0bcdefghijk\r\n"s,
                     "a\xEF\xBF\xBD"
                     "bcdefghijk\r\n"},
        EncodingCase{"NulsInBothPlaces", "a\0\0\0b\0c\0"s,
                     "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                     "b\xEF\xBF\xBD"
                     "c\xEF\xBF\xBD"},
        EncodingCase{"NulsInEveryOtherByteOddLength", "a\0b\0c"s,
                     "a\xEF\xBF\xBD"
                     "b\xEF\xBF\xBD"
                     "c"},
        // Only at the start are these bytes a mark.
        EncodingCase{"MarkBytesInALaterLine", "a\r\n\xFF\xFE\r\n", "a\r\n\xC3\xBF\xC3\xBE\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryTextOfFile, WithoutAnOlderCharacterSetOrUnicodeFilesTheBytesStay) {
  const std::string bytes =
      "\xFF\xFE"
      "caf\xE9\r\n\0\xFF\r\n"s;
  EXPECT_EQ(HistoryTextOfFile(bytes, AsciiTextRules()), bytes);
}

// Lines in the older set are converted together where that cannot join a character across a
// line break: in a set of two-byte characters, a line that ends in a lead byte is cut there.
TEST(HistoryTextOfFile, NoCharacterOfTheOlderSetSpansALineBreak) {
  // A byte above 127 begins a character of two bytes, which reads as U+3042; alone, as "?".
  class TwoByteLegacy final : public TextRules {
   public:
    void AppendUpper(std::string_view text, std::string& out) const override {
      AsciiTextRules().AppendUpper(text, out);
    }
    std::size_t CharLength(std::string_view text, std::size_t pos) const override {
      return Utf8CharLength(text, pos);
    }
    bool HasLegacyText() const override { return true; }
    std::string LegacyToUtf8(std::string_view text) const override {
      ++calls;
      std::string out;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
          out += text[i];
        } else if (i + 1 < text.size()) {
          out += "\xE3\x81\x82";
          ++i;
        } else {
          out += '?';
        }
      }
      return out;
    }
    mutable int calls = 0;
  };
  TwoByteLegacy text;
  EXPECT_EQ(HistoryTextOfFile("\x81x\r\n\x82y\n\x83z\r\x84\r\n\x85\n\xC3\xA9\r\n", text),
            "\xE3\x81\x82\r\n\xE3\x81\x82\n\xE3\x81\x82\r?\r\n?\n\xC3\xA9\r\n");
  // The first four lines go together, the fourth ending the piece with its lead byte.
  EXPECT_EQ(text.calls, 2);
}

// A system whose own character set is UTF-8 (Windows with its UTF-8 option): marks and NULs
// as on any Windows, and a line that is not UTF-8 keeps its bytes.
TEST(HistoryTextOfFile, UnicodeFilesWithoutAnOlderCharacterSet) {
  class Utf8System final : public TextRules {
   public:
    void AppendUpper(std::string_view text, std::string& out) const override {
      AsciiTextRules().AppendUpper(text, out);
    }
    std::size_t CharLength(std::string_view text, std::size_t pos) const override {
      return Utf8CharLength(text, pos);
    }
    bool HasUnicodeTextFiles() const override { return true; }
  };
  EXPECT_EQ(HistoryTextOfFile("\xEF\xBB\xBF"
                              "a\r\n\xE9\0\r\n"s,
                              Utf8System()),
            "a\r\n\xE9\xEF\xBF\xBD\r\n");
  EXPECT_EQ(HistoryTextOfFile("\xFF\xFE"
                              "a\0"s,
                              Utf8System()),
            "a");
}

TEST(IsUtf8, WholeShortestSequencesOnly) {
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_TRUE(IsUtf8("plain ascii text longer than eight"));
  EXPECT_TRUE(IsUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  // In turn: a lone continuation byte, two overlong forms, a surrogate, a code above U+10FFFF, a
  // byte that never occurs, a sequence cut off after eight plain bytes, and a lead byte followed
  // by a letter.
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
  // Must stay the last member: members are initialised in the order they are declared, and this
  // one is built from the three above.
  History history{files, text, kPath};
};

TEST_F(LegacyHistoryTest, OlderFileLoadsConvertedAndTheNextRecordWritesUtf8) {
  for (const bool coarse : {false, true}) {
    SCOPED_TRACE(coarse ? "whole-second times" : "fine times");
    files.coarseTimes = coarse;
    files.content[kPath] = "caf\xE9\r\nna\xEFve\r\n";
    // The second pass reuses the same History, so this load must replace the entries left by the
    // first pass.
    history.LoadHistory();
    EXPECT_EQ(EntriesOf(*history.Entries()),
              (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve"}));
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(files.content[kPath], "caf\xE9\r\nna\xEFve\r\n");
    history.RecordCommand("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(files.content[kPath], "caf\xC3\xA9\r\nna\xC3\xAFve\r\n\xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(EntriesOf(*history.Entries()),
              (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve", "\xC3\xA9t\xC3\xA9"}));
    // The count runs on across passes; without this the check for no writes after loading would
    // fail in the second one.
    files.writes = 0;
  }
}

// Saving must start from the file as it now is. Removing "a" from the loaded list alone would
// leave nothing to write and lose the entry added meanwhile.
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
  // Removing an entry that is not there reports false and must not cause a write.
  EXPECT_FALSE(history.RemoveCommand("missing"));
  EXPECT_EQ(files.writes, 0);
  EXPECT_EQ(files.content[kPath], utf8);
  history.RecordCommand("x");
  EXPECT_EQ(files.content[kPath], utf8 + "x\r\n");
}

// The files Windows itself writes, a marked one and one holding a NUL: each loads as its text,
// stays as it is until a change, and every line of it is then written as UTF-8 without a mark.
TEST_F(LegacyHistoryTest, MarkedAndNulHoldingFilesKeepEveryLineAndTheNextRecordWritesUtf8) {
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-16 LE",
       "\xFF\xFE"
       "a\0\r\0\n\0\xE9\0\r\0\n\0b\0\r\0\n\0"s},
      {"UTF-16 BE", "\xFE\xFF\0a\0\r\0\n\0\xE9\0\r\0\n\0b\0\r\0\n"s},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "a\r\n\xC3\xA9\r\nb\r\n"},
      {"mixed lines", "a\r\n\xE9\r\nb\n"},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    files.content[kPath] = file;
    history.LoadHistory();
    EXPECT_EQ(EntriesOf(*history.Entries()), (std::vector<std::string>{"a", "\xC3\xA9", "b"}));
    EXPECT_EQ(files.content[kPath], file);
    history.RecordCommand("c");
    EXPECT_EQ(files.content[kPath], "a\r\n\xC3\xA9\r\nb\r\nc\r\n");
    EXPECT_EQ(EntriesOf(*history.Entries()), (std::vector<std::string>{"a", "\xC3\xA9", "b", "c"}));
  }
  files.content[kPath] = "a\r\nx\0y\r\nb\r\n"s;
  history.LoadHistory();
  ASSERT_TRUE(history.RemoveCommand("a"));
  history.SaveHistory();
  EXPECT_EQ(files.content[kPath], "x\xEF\xBF\xBDy\r\nb\r\n");
}

}  // namespace
}  // namespace zelvan
