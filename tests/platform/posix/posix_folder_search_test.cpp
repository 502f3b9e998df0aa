#include "platform/posix/posix_folder_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using testing::TempFolder;
using testing::WriteText;
using Names = std::vector<std::string>;

class PosixFolderSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((folder / "alpine").c_str(), 0755);
    mkdir((folder / "Alpha").c_str(), 0755);
    mkdir((folder / ".config").c_str(), 0755);
    WriteText(folder / "ALPS.txt", "x");
    WriteText(folder / "alpaca", "x");
    WriteText(folder / ".alias", "x");
    WriteText(folder / "beta", "x");
    symlink((folder / "alpine").c_str(), (folder / "alink").c_str());
    symlink((folder / "missing").c_str(), (folder / "abroken").c_str());
  }

  Names NamesOf(const std::string& pattern, EntryKind kind) {
    Names names;
    const auto found = search.Search(pattern);
    for (const auto& entry : *found) {
      if (entry.kind == kind) names.push_back(entry.name);
    }
    return names;
  }

  TempFolder folder;
  Utf8TextRules text;
  PosixFolderSearch search{text};
};

TEST_F(PosixFolderSearchTest, MatchesPrefixIgnoringCaseAndSortsByName) {
  EXPECT_EQ(NamesOf(folder / "AL*", EntryKind::Folder), (Names{"alink", "Alpha", "alpine"}));
  EXPECT_EQ(NamesOf(folder / "al*", EntryKind::File), (Names{"alpaca", "ALPS.txt"}));
  EXPECT_EQ(NamesOf(folder / "al*", EntryKind::Other), (Names{}));
  EXPECT_EQ(NamesOf(folder / "ab*", EntryKind::Other), (Names{"abroken"}));
}

TEST_F(PosixFolderSearchTest, TypedWildcardsWorkAndDotEntriesNeverAppear) {
  EXPECT_EQ(NamesOf(folder / "*.txt*", EntryKind::File), (Names{"ALPS.txt"}));
  EXPECT_EQ(NamesOf(folder / "b?ta*", EntryKind::File), (Names{"beta"}));
  Names all;
  const auto found = search.Search(folder / "*");
  for (const auto& entry : *found) all.push_back(entry.name);
  EXPECT_EQ(all, (Names{".alias", ".config", "abroken", "alink", "alpaca", "Alpha", "alpine",
                        "ALPS.txt", "beta"}));
}

TEST_F(PosixFolderSearchTest, MissingFolderStartsNoSearch) {
  EXPECT_FALSE(search.Search(folder / "nothing/x*"));
  EXPECT_TRUE(search.Search(folder / "zzz*")->empty());
}

TEST_F(PosixFolderSearchTest, ListsRealFolderAsRows) {
  const PosixPathSyntax paths;
  const auto history = std::make_shared<const HistoryList>(
      std::vector<std::string_view>{folder / "ALPS.txt", "other"}, text);
  // A doubled separator typed by the user collapses in the built paths.
  const std::string typed = folder.path() + "//al";
  const auto rows = BuildSuggestionRows(typed, RowSources{history, search, paths, text, 481, 9});
  Names full;
  for (std::size_t i = 0; i < rows->size(); ++i) full.emplace_back(rows->FullText(i));
  EXPECT_EQ(full, (Names{folder / "alink", folder / "Alpha", folder / "alpine", folder / "alpaca",
                         folder / "ALPS.txt", PathListSeparator}));
  EXPECT_EQ(rows->viewRule(), ViewRule::ShowFirstRow);
}

}  // namespace
}  // namespace zelvan
