// Big and malformed input: the launcher keeps working, without a crash or a hang.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "core/command_launch.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "core/row_shortening.h"
#include "core/suggestion_rows.h"
#include "platform/posix/posix_file_store.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/as_other_process.h"
#include "support/history_text.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::EntriesOf;
using support::InChildProcess;
using support::TempFolder;
using support::WriteText;

// Fixture for the tests below, each of which gets a new temporary folder and its own rules, search
// and file store. Rows are built straight from these objects without a window, and History objects
// are made by the tests that need one.
class BadInputTest : public ::testing::Test {
 protected:
  // Without a list the history is empty, so any rows come from the path text alone: the folder's
  // entries and the separator.
  std::shared_ptr<const SuggestionRows> Rows(std::string_view text,
                                             std::shared_ptr<const HistoryList> list = nullptr) {
    if (!list) list = std::make_shared<const HistoryList>();
    return BuildSuggestionRows(text, RowSources{list, search, paths, rules, 481, 9});
  }
  // Every row's display text, which is what the window paints.
  static void PaintAll(const SuggestionRows& rows, std::size_t limit = SIZE_MAX) {
    // The bound has a floor for short texts: a full text of 2 bytes may show as up to 3 * 6 + 6 =
    // 24 bytes. A failed ASSERT_LE returns from PaintAll only, and the calling test goes on.
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
      const std::string shown = rows.DisplayText(i);
      // A control byte shows as a mark of three bytes.
      ASSERT_LE(shown.size(), 3 * std::max<std::size_t>(rows.FullText(i).size(), 6) + 6);
    }
  }

  TempFolder folder;
  // Built from folder, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string path = folder / "history";
  Utf8TextRules rules;
  PosixPathSyntax paths;
  PosixFolderSearch search;
  PosixFileStore files;
};

TEST_F(BadInputTest, HistoryOf200Megabytes) {
  {
    // The stream lives in this inner block so that it is flushed and closed before LoadHistory
    // reads the file.
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(7);
    std::string line;
    for (std::size_t written = 0; written < 200u << 20; written += line.size()) {
      line = "command-" + std::to_string(random()) + std::string(random() % 200, 'x') + "\r\n";
      out << line;
    }
  }
  History history(files, rules, path);
  history.LoadHistory();
  const std::size_t count = history.Entries()->size();
  // A line averages about 119 bytes, so 200 MiB make about 1.75 million lines, which leaves ample
  // room for duplicates.
  EXPECT_GT(count, 1'000'000u);
  // The file holds "command-" in small letters, so rows appear only if the match ignores case.
  const auto rows = Rows("COMMAND-1", history.Entries());
  EXPECT_GT(rows->size(), 0u);
  PaintAll(*rows, 100);
  history.RecordCommand("new command");
  const auto after = history.Entries();
  ASSERT_GT(after->size(), count - 100);  // duplicates among random names may go
  EXPECT_EQ((*after)[after->size() - 1], "new command");
}

TEST_F(BadInputTest, HistoryOfRandomBytes) {
  std::mt19937 random(11);
  std::string bytes(1 << 20, '\0');
  // About one byte in seven is drawn from five awkward ones: the two line-end characters, NUL,
  // 0xFF, which UTF-8 never uses, and 0xC3, which needs a second byte after it.
  for (char& c : bytes)
    c = static_cast<char>(random() % 7 == 0 ? "\r\n\0\xFF\xC3"[random() % 5] : random());
  bytes.append(300000, 'L');  // one very long line
  WriteText(path, bytes);
  History history(files, rules, path);
  history.LoadHistory();
  const auto rows = Rows("", history.Entries());
  PaintAll(*rows);
  // What was read survives a write and a read unchanged.
  const auto before = EntriesOf(*history.Entries());
  history.SaveHistory();
  history.LoadHistory();
  EXPECT_EQ(EntriesOf(*history.Entries()), before);
  // Ends in a lead byte whose second byte is missing. Nothing is compared afterwards: the record
  // only has to return.
  history.RecordCommand(std::string("\xFF\xFE\xC3", 3));
}

TEST_F(BadInputTest, FolderOf100000Entries) {
  const std::string big = folder / "big";
  mkdir(big.c_str(), 0755);
  for (int i = 0; i < 100000; ++i) {
    const std::string name = big + "/entry-" + std::to_string(i);
    // Closed at once, since 100000 descriptors held open could pass the process's limit.
    close(creat(name.c_str(), 0644));
  }
  const auto rows = Rows(big + "/");
  // One row for each of the 100000 entries and one for the separator, which comes last, at index
  // 100000.
  EXPECT_EQ(rows->size(), 100001u);
  EXPECT_EQ(rows->FullText(100000), PathListSeparator);
}

TEST_F(BadInputTest, StrangeEntryNames) {
  // Linux forbids only the slash and NUL in a name, so these can all be created; 255 bytes is the
  // longest name allowed.
  const std::vector<std::string> names = {
      "line\nbreak", "bad\xFF\xFEutf8",     "-rf",
      "--help",      std::string(255, 'n'), "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C",
      "tab\tname",   " leading space"};
  for (const auto& name : names) WriteText(folder / name, "x");
  const auto rows = Rows(folder.path() + "/");
  ASSERT_EQ(rows->size(), names.size() + 1);
  PaintAll(*rows);
  for (const auto& name : names) {
    bool found = false;
    // Looks through all rows, so the test does not depend on their order; the full text must keep
    // the name's bytes unchanged.
    for (std::size_t i = 0; i < rows->size(); ++i) found |= rows->FullText(i) == folder / name;
    EXPECT_TRUE(found) << name;
  }
}

TEST_F(BadInputTest, PathsLongerThanTheSystemTakes) {
  // The folder part alone is too long to open, so the listing fails and the separator is the only
  // row.
  const std::string text = "/" + std::string(PATH_MAX * 2, 'a') + "/b";
  const auto rows = Rows(text);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->FullText(0), PathListSeparator);
  // Here the folder is "/", which can be read, but no entry can have a name of NAME_MAX + 10
  // bytes, so nothing matches.
  const std::string deepName = "/" + std::string(NAME_MAX + 10, 'z');
  EXPECT_EQ(Rows(deepName)->size(), 1u);
}

TEST_F(BadInputTest, FolderWithoutReadPermission) {
  const std::string closed = folder / "closed";
  // Made with 0700 first so that the file can be written inside; the mode is taken away
  // afterwards.
  mkdir(closed.c_str(), 0700);
  WriteText(closed + "/inside", "x");
  chmod(closed.c_str(), 0000);
  // Root can list a folder whatever its mode, so the rows are counted in a child process, which
  // hands the number back as text.
  const std::string report =
      InChildProcess([&] { return std::to_string(Rows(closed + "/")->size()); }, true);
  EXPECT_EQ(report, "1");  // the separator only
}

TEST_F(BadInputTest, CommandTextOfOneMegabyte) {
  std::string text = "prog " + std::string(1 << 20, 'a');
  const auto request = PrepareCommand(text, paths, PosixShell());
  ASSERT_TRUE(request);
  // The text is 4 bytes of "prog", a space and 2^20 letters; the one extra byte is the space, kept
  // with the parameters.
  EXPECT_EQ(request->parameters.size(), (1u << 20) + 1);
  const auto list = std::make_shared<const HistoryList>(std::vector<std::string_view>{text}, rules);
  const auto rows = Rows(text.substr(0, 1000), list);
  ASSERT_EQ(rows->size(), 1u);
  // Only the display text is shortened, here from over a million bytes to 49.
  EXPECT_EQ(rows->DisplayText(0).size(), 49u);
  History history(files, rules, path);
  history.RecordCommand(text);
  EXPECT_EQ((*history.Entries())[0], text);
}

}  // namespace
}  // namespace zelvan
