/*
 * Checks the Windows folder search against real files on disk, both directly and through the
 * suggestion rows built from it. The fixture fills a temporary folder before each test, and Rows
 * feeds a typed text to BuildSuggestionRows with the live search, path syntax and text rules.
 * Direct calls to Search, IsFile and IsFolder cover what is listed and what passes as a file or
 * folder; the row tests cover matching, order and the closing separator.
 */
#include "platform/win32/win32_folder_search.h"

#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/win32/win32_text_rules.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

using support::Win32TempFolder;
using support::WriteBytes;
using Names = std::vector<std::string>;

class Win32FolderSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::MakeFolder(folder / "Tools");
    support::MakeFolder(folder / "toys");
    WriteBytes(folder / "todo.txt", "x");
    WriteBytes(folder / "TOP.sys", "x");
    WriteBytes(folder / "other", "x");
    // Hidden and system attributes make this file prove that such entries are still found and
    // still get a row.
    SetFileAttributesA((folder / "TOP.sys").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }
  // The history passed in is empty, so no expected row can be owed to a past command. Texts are
  // copied into strings, which outlive the row object.
  Names Rows(const std::string& text) {
    const auto rows = BuildSuggestionRows(
        text, RowSources{std::make_shared<const HistoryList>(), search, paths, rules, 481, 9});
    Names names;
    for (std::size_t i = 0; i < rows->size(); ++i) names.emplace_back(rows->FullText(i));
    return names;
  }

  Win32TempFolder folder;
  Win32FolderSearch search;
  WindowsPathSyntax paths;
  Win32TextRules rules;
};

TEST_F(Win32FolderSearchTest, SearchMatchesWithoutRegardToCaseAndBringsDotEntries) {
  const auto all = search.Search(folder / "*", {});
  ASSERT_TRUE(all);
  Names names;
  for (const auto& entry : *all) names.push_back(entry.name);
  // Only presence is checked, so the order of the listing is left open.
  for (const char* name : {".", "..", "Tools", "toys", "todo.txt", "TOP.sys", "other"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  EXPECT_FALSE(search.Search(folder / "missing\\*", {}));
}

TEST_F(Win32FolderSearchTest, DrivePathListsFoldersFilesAndSeparator) {
  Names rows = Rows(folder / "TO");
  ASSERT_EQ(rows.size(), 5u);
  std::sort(rows.begin(), rows.begin() + 2);
  std::sort(rows.begin() + 2, rows.begin() + 4);
  EXPECT_EQ(rows, (Names{folder / "Tools", folder / "toys", folder / "TOP.sys", folder / "todo.txt",
                         PathListSeparator}));
}

TEST_F(Win32FolderSearchTest, FileTestCountsFilesWhateverTheirTime) {
  const std::string old = folder / "old.txt";
  WriteBytes(old, "x");
  HANDLE file =
      CreateFileA(old.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME early{};  // 1601, long before the DOS date range
  // One tick of 100 nanoseconds; only the last write time is set, as the null arguments leave the
  // others alone.
  early.dwLowDateTime = 1;
  SetFileTime(file, nullptr, nullptr, &early);
  CloseHandle(file);
  // All four calls get the same empty entry yet expect different answers, so these must come from
  // the path.
  EXPECT_TRUE(search.IsFile(old, {}));
  EXPECT_FALSE(search.IsFile(folder / "Tools", {}));
  EXPECT_TRUE(search.IsFolder(folder / "Tools", {}));
  EXPECT_FALSE(search.IsFolder(old, {}));
}

// Names no single code page holds are listed by their names, found by what is typed of them
// in either case, and each of them passes its existence test.
TEST_F(Win32FolderSearchTest, NamesFromSeveralScriptsAreListedWhole) {
  Win32TempFolder scripts;
  const Names files = {"Отчёт.txt", "łódź.txt", "Ωmega.txt", "報告.txt", "🎉 party.txt"};
  for (const auto& name : files) WriteBytes(scripts / name, "x");
  ASSERT_TRUE(support::MakeFolder(scripts / "Папка"));

  const auto all = search.Search(scripts / "*", {});
  ASSERT_TRUE(all);
  Names found;
  for (const auto& entry : *all) found.push_back(entry.name);
  for (const auto& name : files) {
    EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << name;
    EXPECT_TRUE(search.IsFile(scripts / name, {})) << name;
  }
  EXPECT_TRUE(search.IsFolder(scripts / "Папка", {}));

  // Each text starts with the backslash that joins it to the folder path. Rows are compared whole,
  // so a second match would fail too.
  const std::pair<std::string, Names> typed[] = {
      {"\\п", {scripts / "Папка", PathListSeparator}},
      {"\\ОТЧ", {scripts / "Отчёт.txt", PathListSeparator}},
      {"\\Łó", {scripts / "łódź.txt", PathListSeparator}},
      {"\\ωM", {scripts / "Ωmega.txt", PathListSeparator}},
      {"\\報", {scripts / "報告.txt", PathListSeparator}},
      {"\\🎉", {scripts / "🎉 party.txt", PathListSeparator}},
  };
  for (const auto& [rest, rows] : typed) {
    EXPECT_EQ(Rows(scripts.path() + rest), rows) << rest;
  }
}

}  // namespace
}  // namespace zelvan
