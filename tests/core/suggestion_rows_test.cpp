/*
 * Checks how a typed command text becomes the rows of the suggestion list: folders, files, a
 * separator, then matching history, with each row having a full, a shown and a spoken text. The
 * fixture feeds BuildSuggestionRows from a fake search and an in-memory history, so a test first
 * fills those two, then builds, then compares full texts in order. The last test goes one level
 * lower and calls ListFolderRows with a search that keeps its own listing.
 */
#include "core/suggestion_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/history_format.h"
#include "core/path_syntax.h"
#include "support/fakes.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::FakeFolderSearch;
using Rows = std::vector<std::string>;

// The members are the sources that each build borrows or shares. A test may change them between
// builds, and each build sees them as they are at that moment.
class SuggestionRowsTest : public ::testing::Test {
 protected:
  // The views point into the caller's strings, and the vector of views dies on return. Tests pass
  // temporaries here, so the list cannot lean on either of them afterwards.
  void SetHistory(const Rows& entries) {
    std::vector<std::string_view> views(entries.begin(), entries.end());
    history = std::make_shared<const HistoryList>(views, text);
  }
  std::shared_ptr<const SuggestionRows> Build(std::string_view commandText, int listWidth = 481) {
    return BuildSuggestionRows(commandText,
                               RowSources{history, folders, paths, text, listWidth, 9});
  }
  static Rows FullTexts(const SuggestionRows& rows) {
    Rows result;
    for (std::size_t i = 0; i < rows.size(); ++i) result.emplace_back(rows.FullText(i));
    return result;
  }

  AsciiTextRules text;
  WindowsPathSyntax paths;
  FakeFolderSearch folders;
  std::shared_ptr<const HistoryList> history = std::make_shared<const HistoryList>();
};

// The empty entry in the middle keeps its row, because with no text there is no prefix to filter
// by. An empty text also starts no folder search.
TEST_F(SuggestionRowsTest, EmptyTextShowsEveryEntryAndScrollsToTheEnd) {
  SetHistory({"a", "", "b"});
  const auto rows = Build("");
  EXPECT_EQ(FullTexts(*rows), (Rows{"a", "", "b"}));
  EXPECT_EQ(rows->viewRule(), ViewRule::ShowLastRow);
  EXPECT_TRUE(folders.patterns.empty());
}

// Both ways to get no rows are covered: an empty history, and a history in which nothing begins
// with the text.
TEST_F(SuggestionRowsTest, NoRowsNoViewRule) {
  EXPECT_TRUE(Build("")->empty());
  EXPECT_EQ(Build("")->viewRule(), ViewRule::None);
  SetHistory({"abc"});
  EXPECT_EQ(Build("x")->viewRule(), ViewRule::None);
}

// A match must start at the first letter, so "xab" is out, and "a" and "" are too short. Entries
// that differ only in case all stay, in history order.
TEST_F(SuggestionRowsTest, PrefixMatchesWithoutRegardToCase) {
  SetHistory({"abc", "ABx", "Ab", "aB", "xab", "a", "", "ab"});
  EXPECT_EQ(FullTexts(*Build("ab")), (Rows{"abc", "ABx", "Ab", "aB", "ab"}));
  EXPECT_EQ(FullTexts(*Build("AB")), (Rows{"abc", "ABx", "Ab", "aB", "ab"}));
}

// A drive path needs the backslash right after the colon, and nothing before the letter. The
// recorded patterns pile up over the loop, so after a first failure the later texts fail too.
TEST_F(SuggestionRowsTest, TextsThatAreNoDrivePathListNoFolder) {
  SetHistory({"C:", "C:x"});
  for (const char* text : {"C:", "C:x", " C:\\"}) {
    Build(text);
    EXPECT_TRUE(folders.patterns.empty()) << text;
  }
}

TEST_F(SuggestionRowsTest, DrivePathListsFoldersThenFilesThenSeparatorThenHistory) {
  // The results are keyed by the pattern, which is the typed text plus "*". "gone" is listed as a
  // folder but is in neither set below, and it gets no row.
  folders.results["C:\\To*"] = {{"Tools", EntryKind::Folder},  {".", EntryKind::Folder},
                                {"..", EntryKind::Folder},     {"", EntryKind::Folder},
                                {"todo.txt", EntryKind::File}, {"Toys", EntryKind::Folder},
                                {"gone", EntryKind::Folder},   {"top.sys", EntryKind::File}};
  // "C:\\" and "C:\\." are known folders here, so the entries named "" and "." would pass a check
  // of their kind. Only their names can keep them out of the rows.
  folders.folders = {"C:\\Tools", "C:\\Toys", "C:\\", "C:\\."};
  folders.files = {"C:\\todo.txt", "C:\\top.sys"};
  SetHistory({"c:\\tools\\x.exe", "notepad", "C:\\To"});

  const auto rows = Build("C:\\To");
  EXPECT_EQ(folders.patterns, (Rows{"C:\\To*"}));  // read once, listed in two passes
  // Two folders and two files take rows 0 to 3, which puts the separator at 4. Within each kind
  // the search order stays: "Toys" follows "Tools" although a file stood between them.
  EXPECT_EQ(FullTexts(*rows), (Rows{"C:\\Tools", "C:\\Toys", "C:\\todo.txt", "C:\\top.sys",
                                    PathListSeparator, "c:\\tools\\x.exe", "C:\\To"}));
  EXPECT_EQ(rows->viewRule(), ViewRule::ShowFirstRow);
  EXPECT_EQ(rows->DisplayText(4), PathListSeparator);
}

TEST_F(SuggestionRowsTest, ScreenReadersHearFullTextsAndTheSeparatorAsAWord) {
  folders.results["C:\\To*"] = {{"Tools", EntryKind::Folder}};
  folders.folders = {"C:\\Tools"};
  const std::string longEntry = "C:\\To " + std::string(300, 'x');  // shown shortened
  SetHistory({longEntry, PathListSeparator});  // hyphens typed by the user are read as such
  // The history entry made of hyphens does not begin with "C:\\To", so the separator in row 1 is
  // the one the build added.
  const auto rows = Build("C:\\To");
  ASSERT_EQ(FullTexts(*rows), (Rows{"C:\\Tools", PathListSeparator, longEntry}));
  EXPECT_NE(rows->DisplayText(2), longEntry);
  EXPECT_EQ(rows->SpokenText(0), "C:\\Tools");
  EXPECT_EQ(rows->SpokenText(1), "separator");
  EXPECT_EQ(rows->SpokenText(2), longEntry);

  // An empty text lists no folder, so row 1 is now the history entry. Its text equals the
  // separator's, yet it is spoken as typed: the answer depends on where a row came from, not on
  // its text.
  const auto all = Build("");
  ASSERT_EQ(FullTexts(*all), (Rows{longEntry, PathListSeparator}));
  EXPECT_EQ(all->SpokenText(1), PathListSeparator);
}

// The typed "Ed" gives way to the whole name "Editor" after the directory part. A text that
// already ends in a backslash gets no second one.
TEST_F(SuggestionRowsTest, BuiltPathsJoinDirectoryPartAndName) {
  folders.results["C:\\Tools\\Ed*"] = {{"Editor", EntryKind::Folder}};
  folders.results["C:\\Tools\\*"] = {{"a.exe", EntryKind::File}};
  folders.folders = {"C:\\Tools\\Editor"};
  folders.files = {"C:\\Tools\\a.exe"};
  EXPECT_EQ(FullTexts(*Build("C:\\Tools\\Ed")), (Rows{"C:\\Tools\\Editor", PathListSeparator}));
  EXPECT_EQ(FullTexts(*Build("C:\\Tools\\")), (Rows{"C:\\Tools\\a.exe", PathListSeparator}));
}

// The fake has no result for this pattern. The text still has the shape of a drive path, so the
// separator comes first and the view starts at the top.
TEST_F(SuggestionRowsTest, SearchThatDoesNotStartStillGivesSeparatorAndHistory) {
  SetHistory({"1:\\nothing", "x"});
  const auto rows = Build("1:\\no");
  EXPECT_EQ(FullTexts(*rows), (Rows{PathListSeparator, "1:\\nothing"}));
  EXPECT_EQ(rows->viewRule(), ViewRule::ShowFirstRow);
}

TEST_F(SuggestionRowsTest, PosixPathsListLikeDrivePaths) {
  PosixPathSyntax posix;
  // "lock" is neither a folder nor a file by the sets, so it gets no row.
  folders.results["/usr/lo*"] = {{"local", EntryKind::Folder}, {"lock", EntryKind::Other}};
  folders.folders = {"/usr/local"};
  const auto rows =
      BuildSuggestionRows("/usr/lo", RowSources{history, folders, posix, text, 481, 9});
  EXPECT_EQ(FullTexts(*rows), (Rows{"/usr/local", PathListSeparator}));
  // Directly under the root the directory part is the separator alone, and the joined path must be
  // "/usr", not "//usr".
  folders.results["/u*"] = {{"usr", EntryKind::Folder}};
  folders.folders.insert("/usr");
  EXPECT_EQ(
      FullTexts(*BuildSuggestionRows("/u", RowSources{history, folders, posix, text, 481, 9})),
      (Rows{"/usr", PathListSeparator}));
}

TEST_F(SuggestionRowsTest, RowsKeepFullTextAndShortenOnlyTheDisplay) {
  const std::string longEntry(60, 'x');
  SetHistory({longEntry, "short"});
  const auto rows = Build("");
  EXPECT_EQ(rows->FullText(0), longEntry);
  // The 60 letters become 21 + 6 + 22 = 49: a head, six dots and a tail.
  EXPECT_EQ(rows->DisplayText(0), std::string(21, 'x') + "......" + std::string(22, 'x'));
  EXPECT_EQ(rows->DisplayText(1), "short");
  // At width 50 not even five letters fit. The dots then stand alone, and are longer than the text
  // they replace.
  EXPECT_EQ(Build("", 50)->DisplayText(1), "......");
}

// The full text must keep the line break, since only the path with it names the file.
TEST_F(SuggestionRowsTest, ControlCharactersShowMarkedAndTheFullTextKeepsThem) {
  folders.results["C:\\d\\x*"] = {{"x\nreport.pdf", EntryKind::File}};
  folders.files = {"C:\\d\\x\nreport.pdf"};
  const auto rows = Build("C:\\d\\x");
  EXPECT_EQ(rows->FullText(0), "C:\\d\\x\nreport.pdf");
  EXPECT_EQ(rows->DisplayText(0), "C:\\d\\x?report.pdf");
}

TEST_F(SuggestionRowsTest, RowsOutliveTheHistoryTheyWereBuiltFrom) {
  SetHistory({"first", "second"});
  const auto rows = Build("s");
  // This drops the fixture's reference, so the rows can only read entries that they keep alive
  // themselves.
  history.reset();
  SetHistory({"other"});
  EXPECT_EQ(FullTexts(*rows), (Rows{"second"}));
}

// A search that keeps its listing and resolves the kinds of what it finds, as the Linux one
// does; it counts the kind questions asked, which its answers make needless.
class KeptListingSearch final : public FolderSearch {
 public:
  std::optional<std::vector<FolderEntry>> Search(const std::string&, std::stop_token) override {
    ADD_FAILURE() << "the listing was searched without SearchLatest";
    return std::nullopt;
  }
  // The pattern is taken from the callback, not from the first argument, so the test sees what the
  // caller calls newest. The listing is handed out as a shared pointer, and the search keeps its
  // own reference until a test resets it.
  std::optional<FolderMatches> SearchLatest(const std::string&,
                                            const std::function<std::string()>& newest,
                                            std::stop_token) override {
    patterns.push_back(newest());
    return FolderMatches{listing, found, kinds};
  }
  bool IsFolder(const std::string&, const FolderEntry&) override {
    ++asked;
    return false;
  }
  bool IsFile(const std::string&, const FolderEntry&) override {
    ++asked;
    return false;
  }

  // The three belong together: found holds positions in listing, and kinds[i] is the resolved kind
  // of the entry at found[i].
  std::shared_ptr<const std::vector<FolderEntry>> listing;
  std::vector<std::uint32_t> found;
  std::vector<EntryKind> kinds;
  std::vector<std::string> patterns;
  int asked = 0;
};

// Rows of a kept listing come from the kinds the search resolved, folders first; a few rows of a
// big listing hold their own names, so that the listing's memory goes when the search lets it go.
TEST(FolderRowsOfAKeptListing, FoldersThenFilesByResolvedKindAndFewRowsHoldNoListing) {
  auto listing = std::make_shared<std::vector<FolderEntry>>();
  // Adding 100 and cutting the first digit gives two-digit names, "f00" to "f99". Every entry says
  // Other, so a row's kind can only come from the resolved kinds.
  for (int i = 0; i < 100; ++i)
    listing->push_back({"f" + std::to_string(100 + i).substr(1), EntryKind::Other});
  // A weak pointer sees whether the listing still exists without keeping it alive. The move below
  // leaves the search as its only owner.
  const std::weak_ptr<const std::vector<FolderEntry>> watched = listing;
  KeptListingSearch search;
  search.listing = std::move(listing);
  search.found = {3, 10, 42, 50};
  search.kinds = {EntryKind::File, EntryKind::Folder, EntryKind::Other, EntryKind::File};
  const PosixPathSyntax posix;

  const FolderRows few = ListFolderRows(FolderQueryFor("/d/f", posix), search, {},
                                        [] { return std::string("/d/f*"); });
  EXPECT_EQ(search.patterns, (Rows{"/d/f*"}));
  EXPECT_EQ(search.asked, 0);
  // With the search's reference gone, only the rows could still hold the listing. The texts are
  // read after that, so they must come from names the rows own.
  search.listing.reset();
  EXPECT_TRUE(watched.expired());
  // Entry 10 is the folder and leads, 3 and 50 are files in found order, and 42 resolved to Other
  // and is left out.
  EXPECT_EQ(few.Texts(), (Rows{"/d/f10", "/d/f03", "/d/f50"}));

  // Most of a listing: every row is there, in the listing's order, whoever holds the listing.
  auto all = std::make_shared<std::vector<FolderEntry>>();
  for (int i = 0; i < 100; ++i) all->push_back({"g" + std::to_string(i), EntryKind::File});
  search.listing = std::move(all);
  search.found.clear();
  for (std::uint32_t i = 0; i < 100; ++i) search.found.push_back(i);
  search.kinds.assign(100, EntryKind::File);
  const FolderRows many = ListFolderRows(FolderQueryFor("/d/", posix), search);
  // The rows are read only after the search lets go, so they need either the listing or copies of
  // its names.
  search.listing.reset();
  ASSERT_EQ(many.size(), 100u);
  EXPECT_EQ(many[0], "/d/g0");
  EXPECT_EQ(many[99], "/d/g99");
  EXPECT_EQ(search.asked, 0);
}

}  // namespace
}  // namespace zelvan
