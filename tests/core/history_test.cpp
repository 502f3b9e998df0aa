#include "core/history.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "support/crash_check.h"
#include "support/fakes.h"
#include "support/history_text.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::EntriesOf;
using support::FakeFileStore;
using support::ParsedEntries;
using Entries = std::vector<std::string>;
using namespace std::literals;

const std::string kPath = "/data/zelvan/history";

class HistoryTest : public ::testing::Test {
 protected:
  void StartWith(const std::string& fileText) {
    files.content[kPath] = fileText;
    history.LoadHistory();
  }
  Entries InMemory() const { return EntriesOf(*history.Entries()); }
  std::string OnDisk() const { return files.content.at(kPath); }

  FakeFileStore files;
  AsciiTextRules text;
  History history{files, text, kPath};
};

TEST_F(HistoryTest, StartsEmptyWithoutFileAndCreatesNone) {
  history.LoadHistory();
  EXPECT_TRUE(InMemory().empty());
  EXPECT_EQ(files.content.count(kPath), 0u);
  EXPECT_EQ(files.reads, 0);
}

TEST_F(HistoryTest, LoadKeepsDuplicatesAndEmptyEntries) {
  StartWith("a\r\nA\r\n\r\na\n");
  EXPECT_EQ(InMemory(), (Entries{"a", "A", "", "a"}));
}

struct RecordCase {
  const char* name;
  Entries before;
  std::string command;
  Entries after;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordCommand : public HistoryTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordCommand, KeepsOldestOfEachCaseGroupAndAppendsCommand) {
  const RecordCase& c = GetParam();
  std::string file;
  for (const auto& e : c.before) file += e + "\r\n";
  StartWith(file);
  history.RecordCommand(c.command);
  EXPECT_EQ(InMemory(), c.after);
  std::string written;
  for (const auto& e : c.after) written += e + "\r\n";
  EXPECT_EQ(OnDisk(), written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordCommand,
    ::testing::Values(RecordCase{"CaseGroups", {"a", "B", "b", "c"}, "C", {"a", "B", "C"}},
                      RecordCase{"MovesToEnd", {"x", "y"}, "x", {"y", "x"}},
                      RecordCase{"IntoEmpty", {}, "a", {"a"}},
                      RecordCase{"OneEmptyEntrySurvives", {"", "", "a"}, "d", {"", "a", "d"}},
                      RecordCase{"NewCaseWins", {"Calc", "x"}, "calc", {"x", "calc"}},
                      RecordCase{
                          "TrailingSpaceIsOtherEntry", {"calc"}, "calc ", {"calc", "calc "}}),
    [](const auto& info) { return info.param.name; });

// A second record in a row: the first one's list, read back as written, holds no two equal
// keys, and only a list known so may skip the search for them.
struct SecondRecordCase {
  const char* name;
  Entries before;
  std::string first;
  const char* fileMeanwhile;  // what another copy wrote between the records, if anything
  std::string second;
  Entries after;
};

void PrintTo(const SecondRecordCase& c, std::ostream* os) { *os << c.name; }

class SecondRecord : public HistoryTest, public ::testing::WithParamInterface<SecondRecordCase> {};

TEST_P(SecondRecord, DropsWhatTheFirstWouldHave) {
  const SecondRecordCase& c = GetParam();
  std::string file;
  for (const auto& e : c.before) file += e + "\r\n";
  StartWith(file);
  history.RecordCommand(c.first);
  if (c.fileMeanwhile) files.content[kPath] = c.fileMeanwhile;
  history.RecordCommand(c.second);
  EXPECT_EQ(InMemory(), c.after);
  std::string written;
  for (const auto& e : c.after) written += e + "\r\n";
  EXPECT_EQ(OnDisk(), written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondRecord,
    ::testing::Values(
        SecondRecordCase{"OtherCase", {"a", "B", "c"}, "x", nullptr, "b", {"a", "c", "x", "b"}},
        SecondRecordCase{"OnlyTheEqualKeyOfLongOnes",
                         {"notepad one", "notepad onex"},
                         "x",
                         nullptr,
                         "NOTEPAD ONE",
                         {"notepad onex", "x", "NOTEPAD ONE"}},
        // Read back, the line break made two entries, the first equal to an older one.
        SecondRecordCase{
            "AfterALineBreak", {"two"}, "two\nlines", nullptr, "x", {"two", "lines", "x"}},
        SecondRecordCase{
            "AnotherCopysFile", {"a"}, "x", "b\r\nB\r\na\r\nx\r\n", "y", {"b", "a", "x", "y"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(HistoryTest, RecordRewritesLfFileWithCrLf) {
  StartWith("a\nb\n");
  history.RecordCommand("c");
  EXPECT_EQ(OnDisk(), "a\r\nb\r\nc\r\n");
}

TEST_F(HistoryTest, RecordReadsTheFileBack) {
  StartWith("a\r\n");
  history.RecordCommand("two\nlines");  // a line break inside comes back as two entries
  EXPECT_EQ(InMemory(), (Entries{"a", "two", "lines"}));
  EXPECT_EQ(history.Entries()->Key(1), "TWO");

  history.RecordCommand(std::string("nul\0kept", 8));  // a NUL byte is part of its entry
  EXPECT_EQ(InMemory(), (Entries{"a", "two", "lines", "nul\0kept"s}));
  EXPECT_EQ(history.Entries()->Key(3), "NUL\0KEPT"s);
}

// A NUL byte is a byte of its entry like any other: the lines after it are entries too, and a
// record or a deletion writes every line of the file back, the one holding the NUL included.
TEST_F(HistoryTest, ANulByteCostsNoLineAfterIt) {
  std::string file;
  Entries entries;
  for (int i = 0; i < 1000; ++i) {
    entries.push_back(i == 9 ? "entry\0 9"s : "entry " + std::to_string(i));
    file += entries.back() + "\r\n";
  }
  StartWith(file);
  EXPECT_EQ(InMemory(), entries);

  history.RecordCommand("new");
  entries.push_back("new");
  EXPECT_EQ(InMemory(), entries);
  EXPECT_EQ(OnDisk(), file + "new\r\n");

  ASSERT_TRUE(history.RemoveCommand("entry 500"));
  history.SaveHistory();
  entries.erase(entries.begin() + 500);
  EXPECT_EQ(InMemory(), entries);
  EXPECT_EQ(ParsedEntries(OnDisk()), entries);

  // The entry that holds the NUL can itself be deleted, byte for byte.
  ASSERT_TRUE(history.RemoveCommand("entry\0 9"s));
  history.SaveHistory();
  EXPECT_EQ(ParsedEntries(OnDisk()).size(), 999u);
}

TEST_F(HistoryTest, RemoveTakesFirstExactMatchOnly) {
  StartWith("a\r\nA\r\na\r\n");
  EXPECT_TRUE(history.RemoveCommand("a"));
  EXPECT_EQ(InMemory(), (Entries{"A", "a"}));
  EXPECT_FALSE(history.RemoveCommand("b"));
  EXPECT_EQ(InMemory(), (Entries{"A", "a"}));
  history.SaveHistory();
  EXPECT_EQ(OnDisk(), "A\r\na\r\n");
}

TEST_F(HistoryTest, SaveOfEmptyHistoryWritesEmptyFile) {
  StartWith("only\r\n");
  ASSERT_TRUE(history.RemoveCommand("only"));
  history.SaveHistory();
  EXPECT_EQ(OnDisk(), "");
}

TEST_F(HistoryTest, SnapshotsStayUnchangedAfterChanges) {
  StartWith("a\r\nb\r\n");
  const auto before = history.Entries();
  history.RecordCommand("c");
  history.RemoveCommand("a");
  EXPECT_EQ(EntriesOf(*before), (Entries{"a", "b"}));
  EXPECT_EQ(InMemory(), (Entries{"b", "c"}));
}

TEST_F(HistoryTest, FailedWriteKeepsListAndFile) {
  StartWith("a\r\n");
  files.failCreate = true;
  EXPECT_THROW(history.RecordCommand("b"), FileCreateError);
  EXPECT_EQ(InMemory(), (Entries{"a"}));
  files.failCreate = false;
  files.failWrite = true;
  EXPECT_THROW(history.RecordCommand("b"), WriteError);
  EXPECT_EQ(InMemory(), (Entries{"a"}));
  EXPECT_EQ(OnDisk(), "a\r\n");
}

TEST_F(HistoryTest, FailedSaveKeepsTheRemovalInMemory) {
  StartWith("a\r\nb\r\n");
  ASSERT_TRUE(history.RemoveCommand("a"));
  files.failCreate = true;
  EXPECT_THROW(history.SaveHistory(), FileCreateError);
  EXPECT_EQ(InMemory(), (Entries{"b"}));
  EXPECT_EQ(OnDisk(), "a\r\nb\r\n");
}

TEST_F(HistoryTest, FailedStartupReadNeverLetsAShorterListReplaceTheFile) {
  files.content[kPath] = "old1\r\nold2\r\n";
  files.failReads = true;
  EXPECT_THROW(history.LoadHistory(), FileOpenError);
  EXPECT_TRUE(InMemory().empty());

  // Still unreadable: the error is reported again and nothing is written.
  EXPECT_THROW(history.RecordCommand("new"), FileOpenError);
  EXPECT_EQ(files.writes, 0);
  EXPECT_EQ(OnDisk(), "old1\r\nold2\r\n");

  // Readable again: the command joins what the file holds.
  files.failReads = false;
  history.RecordCommand("new");
  EXPECT_EQ(OnDisk(), "old1\r\nold2\r\nnew\r\n");
  EXPECT_EQ(InMemory(), (Entries{"old1", "old2", "new"}));
}

TEST_F(HistoryTest, RemovalAfterFailedReadAppliesToTheFileContent) {
  files.content[kPath] = "a\r\nb\r\n";
  files.failReads = true;
  EXPECT_THROW(history.LoadHistory(), FileOpenError);
  EXPECT_THROW(history.RemoveCommand("a"), FileOpenError);
  EXPECT_THROW(history.SaveHistory(), FileOpenError);
  EXPECT_EQ(files.writes, 0);

  files.failReads = false;
  EXPECT_TRUE(history.RemoveCommand("a"));
  history.SaveHistory();
  EXPECT_EQ(OnDisk(), "b\r\n");
}

TEST_F(HistoryTest, FailedReadBackKeepsWhatWasWritten) {
  StartWith("a\r\n");
  files.failReads = true;
  EXPECT_THROW(history.RecordCommand("b"), FileOpenError);
  EXPECT_EQ(InMemory(), (Entries{"a", "b"}));
  EXPECT_EQ(OnDisk(), "a\r\nb\r\n");
}

TEST_F(HistoryTest, FailedReadOfAFileThatThenVanishesKeepsTheListInMemory) {
  StartWith("a\r\n");
  files.failReads = true;
  EXPECT_THROW(history.RecordCommand("b"), FileOpenError);
  files.content.erase(kPath);
  files.failReads = false;
  history.RecordCommand("c");
  EXPECT_EQ(OnDisk(), "a\r\nb\r\nc\r\n");
}

// Another copy of the program, or the user, changes the file between this copy's steps.
struct OutsideChangeCase {
  const char* name;
  std::string start;
  std::function<void(History&)> before;  // this copy's steps before the outside change
  std::string outside;                   // what the file holds after it
  std::function<void(History&)> after;   // this copy's steps after it
  std::string file;                      // what the file must end with
};

void PrintTo(const OutsideChangeCase& c, std::ostream* os) { *os << c.name; }

// Each case runs with fine times and with whole-second ones, where the stamp of a file
// changed within the second, to the same size, is the stamp of the file before.
class OutsideChange : public HistoryTest,
                      public ::testing::WithParamInterface<std::tuple<OutsideChangeCase, bool>> {};

TEST_P(OutsideChange, ChangeAppliesToWhatTheFileHolds) {
  const auto& [c, coarseTimes] = GetParam();
  files.coarseTimes = coarseTimes;
  StartWith(c.start);
  c.before(history);
  files.content[kPath] = c.outside;
  c.after(history);
  EXPECT_EQ(OnDisk(), c.file);
  EXPECT_EQ(InMemory(), ParsedEntries(c.file));
  EXPECT_EQ(files.writesUnlocked, 0);
}

const auto kNothing = [](History&) {};
const auto kRecordC = [](History& h) { h.RecordCommand("c"); };
const auto kRemoveA = [](History& h) { ASSERT_TRUE(h.RemoveCommand("a")); };
const auto kSave = [](History& h) { h.SaveHistory(); };
const auto kRemoveAndSave = [](History& h) {
  ASSERT_TRUE(h.RemoveCommand("a"));
  h.SaveHistory();
};

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideChange,
    ::testing::Combine(
        ::testing::Values(
            OutsideChangeCase{"RecordKeepsTheOtherCopysCommand", "a\r\nb\r\n", kNothing,
                              "a\r\nb\r\nother\r\n", kRecordC, "a\r\nb\r\nother\r\nc\r\n"},
            OutsideChangeCase{"RecordDropsTheOtherCopysEqualEntry", "a\r\n", kNothing,
                              "a\r\nC\r\nx\r\n", kRecordC, "a\r\nx\r\nc\r\n"},
            OutsideChangeCase{"RecordAfterTheUserEmptiedTheFile", "a\r\nb\r\n", kNothing, "",
                              kRecordC, "c\r\n"},
            OutsideChangeCase{"RemovalSeesTheNewerFile", "a\r\nb\r\n", kNothing, "x\r\na\r\nb\r\n",
                              kRemoveAndSave, "x\r\nb\r\n"},
            OutsideChangeCase{"RemovalIsAppliedAgainWhenSaved", "a\r\nb\r\n", kRemoveA,
                              "a\r\nb\r\nx\r\n", kSave, "b\r\nx\r\n"},
            OutsideChangeCase{"EachCopysRemovalTakesOneEntry", "a\r\nb\r\na\r\n", kRemoveA,
                              "b\r\na\r\n", kSave, "b\r\n"},
            OutsideChangeCase{"UnsavedRemovalJoinsTheNextRecord", "a\r\nb\r\n", kRemoveA,
                              "a\r\nb\r\nx\r\n", kRecordC, "b\r\nx\r\nc\r\n"},
            OutsideChangeCase{"RecordKeepsASameSizedEdit", "aaa\r\nbbb\r\n", kRecordC,
                              "aaa\r\nxxx\r\nc\r\n", kRecordC, "aaa\r\nxxx\r\nc\r\n"},
            OutsideChangeCase{"RemovalKeepsASameSizedFile", "a\r\nb\r\n", kRecordC,
                              "a\r\nd\r\nc\r\n", kRemoveAndSave, "d\r\nc\r\n"}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_WholeSeconds" : "");
    });

TEST_F(HistoryTest, UnchangedFileIsNotReadAgainBeforeAWrite) {
  StartWith("a\r\n");
  history.RecordCommand("b");
  EXPECT_EQ(files.reads, 2);  // the start and the read-back
  ASSERT_TRUE(history.RemoveCommand("a"));
  history.SaveHistory();
  EXPECT_EQ(files.reads, 2);
  EXPECT_EQ(OnDisk(), "b\r\n");
  EXPECT_EQ(files.writesUnlocked, 0);
}

TEST_F(HistoryTest, LockHeldElsewhereWritesNothing) {
  StartWith("a\r\n");
  files.lockTaken = true;
  EXPECT_THROW(history.RecordCommand("b"), FileCreateError);
  ASSERT_TRUE(history.RemoveCommand("a"));
  EXPECT_THROW(history.SaveHistory(), FileCreateError);
  EXPECT_EQ(files.writes, 0);
  EXPECT_EQ(OnDisk(), "a\r\n");

  // Once the lock is free the removal still reaches the file, with the next record.
  files.lockTaken = false;
  history.RecordCommand("b");
  EXPECT_EQ(OnDisk(), "b\r\n");
}

TEST_F(HistoryTest, FailedSaveNeverTakesTheCommandFromANewerFile) {
  StartWith("a\r\nb\r\n");
  ASSERT_TRUE(history.RemoveCommand("a"));
  files.lockTaken = true;
  EXPECT_THROW(history.SaveHistory(), FileCreateError);
  files.lockTaken = false;
  // Meanwhile another copy records "a" again: that newer "a" stays.
  files.content[kPath] = "b\r\na\r\n";
  history.RecordCommand("c");
  EXPECT_EQ(OnDisk(), "b\r\na\r\nc\r\n");
}

TEST_F(HistoryTest, StartClearsAwayLeftovers) {
  history.LoadHistory();
  EXPECT_EQ(files.leftoverSweeps, 1);
}

// ASCII capitals that count the keys' heads made, as a list read from a file makes one for each
// entry.
class HeadCountingTextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override {
    AsciiTextRules().AppendUpper(text, out);
  }
  std::size_t CharLength(std::string_view, std::size_t) const override { return 1; }
  void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const override {
    ++headsMade;
    TextRules::AppendUpperHead(text, bytes, out);
  }
  mutable int headsMade = 0;
};

// A record read back byte for byte as written keeps the entries' keys as they were: only the
// command's is made. The list then matches prefixes and records again as one read anew would.
TEST(HistoryReadBack, ARecordReadBackAsWrittenMakesOnlyTheCommandsKey) {
  FakeFileStore files;
  HeadCountingTextRules text;
  std::string file;
  for (int i = 0; i < 40; ++i) file += "entry " + std::to_string(i) + "\r\n";
  file += "\r\nEntry 7\r\n";
  files.content[kPath] = file;
  History history(files, text, kPath);
  history.LoadHistory();

  text.headsMade = 0;
  history.RecordCommand("ENTRY 3");  // the first after the load, looking for equal keys
  EXPECT_EQ(text.headsMade, 1);
  text.headsMade = 0;
  history.RecordCommand("x");
  EXPECT_EQ(text.headsMade, 1);
  EXPECT_EQ(files.reads, 3);  // the load and two read-backs

  const Entries entries = EntriesOf(*history.Entries());
  EXPECT_EQ(entries, ParsedEntries(files.content.at(kPath)));
  // "entry 3" went for the command, and "Entry 7" as a later duplicate of "entry 7".
  ASSERT_EQ(entries.size(), 42u);
  EXPECT_EQ(entries[39], "");
  EXPECT_EQ(entries[40], "ENTRY 3");
  EXPECT_EQ(entries[41], "x");
  EXPECT_EQ(history.Entries()->MatchPrefix("ENTRY 3"),
            (std::vector<std::uint32_t>{29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40}));
  EXPECT_EQ(history.Entries()->MatchPrefix("X"), (std::vector<std::uint32_t>{41}));
  history.RecordCommand("ENTRY 7");
  const Entries last = EntriesOf(*history.Entries());
  EXPECT_EQ(last, ParsedEntries(files.content.at(kPath)));
  EXPECT_EQ(std::count(last.begin(), last.end(), "entry 7"), 0);
  EXPECT_EQ(last.back(), "ENTRY 7");
  EXPECT_EQ(last.size(), 42u);
}

// A command that does not read back as written, one entry as it was, is read back as the file
// holds it: a line break splits it, and on a system with an older character set a command that
// is not UTF-8 makes the whole file read in that set.
TEST(HistoryReadBack, ACommandThatReadsBackOtherwiseIsTakenAsTheFileHoldsIt) {
  {
    FakeFileStore files;
    AsciiTextRules text;
    files.content[kPath] = "a\r\nb\r\n";
    History history(files, text, kPath);
    history.LoadHistory();
    history.RecordCommand("x\ry");
    EXPECT_EQ(EntriesOf(*history.Entries()), (Entries{"a", "b", "x", "y"}));
    history.RecordCommand("c");
    EXPECT_EQ(EntriesOf(*history.Entries()), (Entries{"a", "b", "x", "y", "c"}));
  }
  {
    FakeFileStore files;
    support::Latin1LegacyTextRules text;
    files.content[kPath] = "a\r\n";
    History history(files, text, kPath);
    history.LoadHistory();
    history.RecordCommand("caf\xE9");
    EXPECT_EQ(EntriesOf(*history.Entries()), (Entries{"a", "caf\xC3\xA9"}));
  }
}

// A record writes every entry followed by CR LF whatever line breaks the file had, also when the
// text it writes is cut from the file's own: twice in a row, dropping entries at the start, in the
// middle and at the end.
TEST(HistoryWrittenForm, EveryRecordWritesCrLfAfterEachEntry) {
  const std::pair<std::string, Entries> files[] = {
      {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
      {"a\nb\nc\n", {"a", "b", "c"}},
      {"a\rb\rc\r", {"a", "b", "c"}},
      {"a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"a\r\nb\r\nc", {"a", "b", "c"}},
      {"a\r\n\r\nc\r\n", {"a", "", "c"}},
      {"a\r\nb\r\nc\r\n\0tail\r\n"s, {"a", "b", "c", "\0tail"s}},
      {"", {}},
  };
  const char* const commands[][2] = {{"A", "x"}, {"b", "C"}, {"c", "y"}, {"new", "A"}};
  for (const auto& [file, entries] : files) {
    for (const auto& [first, second] : commands) {
      FakeFileStore store;
      AsciiTextRules text;
      store.content[kPath] = file;
      History history(store, text, kPath);
      history.LoadHistory();
      Entries expected = entries;
      for (const std::string command : {first, second}) {
        history.RecordCommand(command);
        std::erase_if(expected,
                      [&](const std::string& e) { return text.Upper(e) == text.Upper(command); });
        expected.push_back(command);
        std::string written;
        for (const auto& e : expected) written += e + "\r\n";
        EXPECT_EQ(store.content.at(kPath), written)
            << ::testing::PrintToString(file) << " " << command;
        EXPECT_EQ(EntriesOf(*history.Entries()), expected) << ::testing::PrintToString(file);
      }
    }
  }
}

}  // namespace
}  // namespace zelvan
