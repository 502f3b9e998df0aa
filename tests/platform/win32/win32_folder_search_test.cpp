#include "platform/win32/win32_folder_search.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdint>
#include <stop_token>

#include <gtest/gtest.h>

#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/win32/wide_text.h"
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

// Dates the folder `folder` long ago, `seconds` later: a listing of it can be kept, and a
// change made behind the date goes unseen unless the date tells.
void DateFolder(const std::string& folder, int seconds) {
  HANDLE handle = CreateFileA(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const std::uint64_t ticks = 130'000'000'000'000'000ULL + std::uint64_t(seconds) * 10'000'000;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
  CloseHandle(handle);
}

// What the system's own search finds for `pattern`, in its order.
Names SystemFinds(const std::string& pattern) {
  Names names;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(Wide(pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(Utf8(data.cFileName));
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

Names LatestFinds(Win32FolderSearch& search, const std::string& folder, const std::string& name) {
  const std::string pattern = folder + "\\" + name + "*";
  const auto matches = search.SearchLatest(pattern, [&] { return pattern; }, {});
  Names names;
  if (!matches) return names;
  for (const std::uint32_t i : matches->found) names.push_back((*matches->entries)[i].name);
  return names;
}

// Each later letter filters the listing kept of the folder: what it finds is what the system's
// own search finds, case, short names and wildcards alike.
TEST_F(Win32FolderSearchTest, KeptListingFindsWhatTheSystemFinds) {
  WriteBytes(folder / "a b c d.txt", "x");
  WriteBytes(folder / "Ωmega.txt", "x");
  WriteBytes(folder / "longer name here.text", "x");
  DateFolder(folder.path(), 0);
  ASSERT_FALSE(LatestFinds(search, folder.path(), "").empty());
  for (const char* name :
       {"",  "t",  "TO",  "tO",   "todo", "todo.t", "TOP.",  "to ", "t?d", "*.txt",
        "x", "ab", "a b", "ABCD", "ωM",   "LONGER", "long~", "o*r", ".",   ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LatestFinds(search, folder.path(), name),
              SystemFinds(folder.path() + "\\" + name + "*"));
  }
}

// A clock a minute ahead: folders changed just now count as long settled.
std::int64_t MinuteAhead() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) +
         std::int64_t{60} * 10'000'000;
}

// A search stopped before it begins lists no folder: it answers only from a kept listing.
bool Kept(Win32FolderSearch& search, const std::string& pattern) {
  std::stop_source stopped;
  stopped.request_stop();
  return search
      .SearchLatest(
          pattern, [&] { return pattern; }, stopped.get_token())
      .has_value();
}

TEST_F(Win32FolderSearchTest, KeptListingIsReadAgainOnceTheFolderChanges) {
  Win32FolderSearch settled(MinuteAhead);
  const std::string pattern = folder / "tom*";
  DateFolder(folder.path(), 0);
  EXPECT_FALSE(Kept(settled, pattern));
  EXPECT_EQ(LatestFinds(settled, folder.path(), "tom"), Names{});
  EXPECT_TRUE(Kept(settled, pattern));
  EXPECT_EQ(LatestFinds(settled, folder.path(), "to"), LatestFinds(search, folder.path(), "to"));

  // A new entry reads the folder again, also behind a last-write time set back.
  WriteBytes(folder / "tomato", "x");
  DateFolder(folder.path(), 0);
  EXPECT_FALSE(Kept(settled, pattern));
  EXPECT_EQ(LatestFinds(settled, folder.path(), "tom"), Names{"tomato"});
  EXPECT_TRUE(Kept(settled, pattern));

  // So does Forget, which the window's hiding calls.
  settled.Forget();
  EXPECT_FALSE(Kept(settled, pattern));

  // A folder changed just now is listed at every search.
  EXPECT_EQ(LatestFinds(search, folder.path(), "tom"), Names{"tomato"});
  EXPECT_FALSE(Kept(search, pattern));
}

}  // namespace
}  // namespace zelvan
