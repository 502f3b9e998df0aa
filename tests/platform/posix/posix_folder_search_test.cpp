#include "platform/posix/posix_folder_search.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stop_token>
#include <string>

#include <gtest/gtest.h>

#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::TempFolder;
using support::WriteText;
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
    const auto found = search.Search(pattern, {});
    for (const auto& entry : *found) {
      if (entry.kind == kind) names.push_back(entry.name);
    }
    return names;
  }

  TempFolder folder;
  Utf8TextRules text;
  PosixFolderSearch search;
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
  const auto found = search.Search(folder / "*", {});
  for (const auto& entry : *found) all.push_back(entry.name);
  EXPECT_EQ(all, (Names{".alias", ".config", "abroken", "alink", "alpaca", "Alpha", "alpine",
                        "ALPS.txt", "beta"}));
}

// The names that begin with the typed text lie together in the sorted listing: those just
// before and just after that run, in any case, are left out, whatever follows the text.
TEST(PosixFolderSearchRun, NamesAroundTheTypedTextsRunAreLeftOut) {
  TempFolder folder;
  for (const char* name : {"a", "aa", "ab", "abc", "ABD", "abz", "ab~", "AC", "b", "b~"})
    WriteText(folder / name, "x");
  PosixFolderSearch search;
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"ab*", {"ab", "abc", "ABD", "abz", "ab~"}},
      {"AB*", {"ab", "abc", "ABD", "abz", "ab~"}},
      {"ab?*", {"abc", "ABD", "abz", "ab~"}},
      {"ab*d*", {"ABD"}},
      {"ab**", {"ab", "abc", "ABD", "abz", "ab~"}},
      {"ab~*", {"ab~"}},
      {"b*", {"b", "b~"}},
      {"a*", {"a", "aa", "ab", "abc", "ABD", "abz", "ab~", "AC"}},
      {"ac*", {"AC"}},
      {"abd*", {"ABD"}},
      {"abe*", {}},
      {"~*", {}},
      {"*", {"a", "aa", "ab", "abc", "ABD", "abz", "ab~", "AC", "b", "b~"}},
  };
  for (const auto& [pattern, names] : cases) {
    SCOPED_TRACE(pattern);
    const auto entries = search.Search(folder / pattern, {});
    ASSERT_TRUE(entries);
    Names found;
    for (const auto& entry : *entries) found.push_back(entry.name);
    EXPECT_EQ(found, names);
  }
}

TEST_F(PosixFolderSearchTest, MissingFolderStartsNoSearch) {
  EXPECT_FALSE(search.Search(folder / "nothing/x*", {}));
  EXPECT_TRUE(search.Search(folder / "zzz*", {})->empty());
}

// Sets the folder's modification time to a fixed moment long past, `seconds` later, so that a
// change made behind it goes unseen unless the folder's identity or this time tells. A fixed
// moment, not one taken from the clock, which may tick between two calls.
void SetModified(const std::string& folder, int seconds) {
  constexpr time_t kLongAgo = 1'600'000'000;
  const timespec times[2] = {{0, UTIME_OMIT}, {kLongAgo + seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// A clock a minute ahead: folders changed just now count as long settled.
timespec MinuteAhead() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += 60;
  return now;
}

// A search stopped before it begins reads no folder: it answers only from a kept listing.
bool Kept(PosixFolderSearch& search, const std::string& pattern) {
  std::stop_source stopped;
  stopped.request_stop();
  return search.Search(pattern, stopped.get_token()).has_value();
}

TEST_F(PosixFolderSearchTest, TheLastFolderIsKeptUntilItChangesOrIsForgotten) {
  PosixFolderSearch settled(MinuteAhead);
  const std::string sub = folder / "sub";
  mkdir(sub.c_str(), 0755);
  WriteText(sub + "/one", "x");
  WriteText(sub + "/two", "x");
  WriteText(sub + "/three", "x");
  SetModified(sub, 0);
  const auto names = [&](const std::string& pattern) {
    Names found;
    const auto entries = settled.Search(sub + "/" + pattern, {});
    for (const auto& entry : *entries) found.push_back(entry.name);
    return found;
  };
  EXPECT_FALSE(Kept(settled, sub + "/t*"));
  ASSERT_EQ(names("t*"), (Names{"three", "two"}));

  // The next letters filter the names kept.
  EXPECT_TRUE(Kept(settled, sub + "/tw*"));
  EXPECT_EQ(names("tw*"), (Names{"two"}));

  // A change reads the folder again, also behind a modification time set back.
  std::remove((sub + "/two").c_str());
  SetModified(sub, 0);
  EXPECT_FALSE(Kept(settled, sub + "/*"));
  EXPECT_EQ(names("*"), (Names{"one", "three"}));
  EXPECT_TRUE(Kept(settled, sub + "/*"));

  // So does a changed modification time.
  SetModified(sub, 1);
  EXPECT_FALSE(Kept(settled, sub + "/*"));
  EXPECT_EQ(names("*"), (Names{"one", "three"}));

  // So does Forget, which the window's hiding calls.
  EXPECT_TRUE(Kept(settled, sub + "/*"));
  settled.Forget();
  EXPECT_FALSE(Kept(settled, sub + "/*"));
  EXPECT_EQ(names("*"), (Names{"one", "three"}));

  // And another folder at the same path with the same modification time.
  ASSERT_EQ(rename(sub.c_str(), (folder / "old").c_str()), 0);
  mkdir(sub.c_str(), 0755);
  WriteText(sub + "/new", "x");
  SetModified(sub, 1);
  EXPECT_EQ(names("*"), (Names{"new"}));
}

// A folder renamed while it is read, another put in its place: the rows are those of the folder
// the path names after the read, never the renamed one's under its old name.
TEST_F(PosixFolderSearchTest, AFolderRenamedWhileItIsReadIsReadAgainAtItsPath) {
  const std::string place = folder / "place";
  mkdir(place.c_str(), 0755);
  WriteText(place + "/renamed", "x");
  int looks = 0;
  // The read is over when the search asks for the text as it is now: the folder goes then.
  const auto newest = [&] {
    if (looks++ == 0) {
      EXPECT_EQ(rename(place.c_str(), (folder / "elsewhere").c_str()), 0);
      mkdir(place.c_str(), 0755);
      WriteText(place + "/current", "x");
    }
    return place + "/*";
  };
  const auto matches = search.SearchLatest(place + "/*", newest, {});
  ASSERT_TRUE(matches.has_value());
  Names names;
  for (const std::uint32_t i : matches->found) names.push_back((*matches->entries)[i].name);
  EXPECT_EQ(names, (Names{"current"}));

  // A folder renamed away with nothing in its place lists nothing.
  looks = 0;
  const auto gone = [&] {
    if (looks++ == 0) {
      EXPECT_EQ(rename(place.c_str(), (folder / "gone").c_str()), 0);
    }
    return place + "/*";
  };
  EXPECT_FALSE(search.SearchLatest(place + "/*", gone, {}).has_value());
}

// A folder changed just now may change again within the same tick of its clock, which its
// time cannot tell. Its time is set a minute ahead, so that it stays "just now" however long a
// loaded machine takes between the steps.
TEST_F(PosixFolderSearchTest, AFolderChangedJustNowIsReadEachTime) {
  const timespec ahead[2] = {{0, UTIME_OMIT}, {time(nullptr) + 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.path().c_str(), ahead, 0), 0);
  EXPECT_EQ(NamesOf(folder / "b*", EntryKind::File), (Names{"beta"}));
  std::remove((folder / "beta").c_str());
  ASSERT_EQ(utimensat(AT_FDCWD, folder.path().c_str(), ahead, 0), 0);
  EXPECT_EQ(NamesOf(folder / "b*", EntryKind::File), (Names{}));
}

// The moment the clock of the next search tells.
timespec fixedNow{};
timespec FixedNow() { return fixedNow; }

// Times with parts of a second come from a clock ticking every few milliseconds: such a folder
// is kept a tenth of a second after its change, one dated in whole seconds two seconds after.
TEST_F(PosixFolderSearchTest, AFolderIsKeptOnceItsTimesCanTellTheNextChange) {
  const std::string sub = folder / "sub";
  mkdir(sub.c_str(), 0755);
  WriteText(sub + "/one", "x");
  struct Case {
    long modifiedNanoseconds;
    std::int64_t afterChange;  // nanoseconds from the change time to the clock
    bool kept;
  };
  const Case cases[] = {
      {500'000'000, 50'000'000, false},
      {500'000'000, 150'000'000, true},
      {0, 1'500'000'000, false},
      {0, 3'000'000'000, true},
      {500'000'000, -1'000'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.modifiedNanoseconds) + " " + std::to_string(c.afterChange));
    const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, c.modifiedNanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), times, 0), 0);
    struct stat info {};
    ASSERT_EQ(stat(sub.c_str(), &info), 0);
    if (info.st_ctim.tv_nsec == 0) GTEST_SKIP() << "the file system dates changes in seconds";
    const std::int64_t at =
        std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec + c.afterChange;
    fixedNow = {static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    PosixFolderSearch search(FixedNow);
    ASSERT_TRUE(search.Search(sub + "/*", {}));
    EXPECT_EQ(Kept(search, sub + "/*"), c.kept);
  }
}

// Setting a folder's modification time back (touch -d) after a change must not bring back
// the names kept from before: the change time, which no one can set, tells.
TEST_F(PosixFolderSearchTest, AFolderWhoseTimeIsSetBackIsReadAgain) {
  const std::string sub = folder / "sub";
  mkdir(sub.c_str(), 0755);
  WriteText(sub + "/one", "x");
  SetModified(sub, 0);
  EXPECT_EQ(NamesOf(sub + "/*", EntryKind::File), (Names{"one"}));
  for (const char* name : {"two", "three"}) {
    SCOPED_TRACE(name);
    WriteText(sub + "/" + name, "x");
    SetModified(sub, 0);
    const Names found = NamesOf(sub + "/*", EntryKind::File);
    EXPECT_EQ(std::count(found.begin(), found.end(), name), 1);
  }
  std::remove((sub + "/one").c_str());
  SetModified(sub, 0);
  EXPECT_EQ(NamesOf(sub + "/*", EntryKind::File), (Names{"three", "two"}));
}

// /proc's folder times never change while processes come and go: a pseudo file system's
// folders are read at each search.
TEST_F(PosixFolderSearchTest, APseudoFileSystemIsReadEachTime) {
  ASSERT_TRUE(search.Search("/proc/*", {}));
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const std::string name = std::to_string(child);
  EXPECT_EQ(NamesOf("/proc/" + name + "*", EntryKind::Folder), (Names{name}));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(NamesOf("/proc/" + name + "*", EntryKind::Folder), (Names{}));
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

// The device is told by the mount table alone: the longest mount point the path lies under,
// whole names only.
TEST(PosixFolderDevice, IsTheMountPointThePathLiesUnder) {
  const PosixFolderSearch search;
  EXPECT_EQ(search.DeviceOf("/proc"), "/proc");
  EXPECT_EQ(search.DeviceOf("/proc/self/fd"), "/proc");
  EXPECT_NE(search.DeviceOf("/procedures"), "/proc");
  EXPECT_NE(search.DeviceOf("/usr"), "/proc");
  EXPECT_FALSE(search.DeviceOf("/usr").empty());
}

// A mount point with a space is written with an octal escape in the mount table.
TEST(PosixFolderDevice, MountPointWithASpaceIsFound) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const TempFolder folder;
  const std::string point = folder / "a mount";
  mkdir(point.c_str(), 0755);
  if (mount("zelvan-test", point.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs mount here";
  }
  const PosixFolderSearch search;
  EXPECT_EQ(search.DeviceOf(point + "/sub"), point);
  EXPECT_NE(search.DeviceOf(folder.path()), point);
  umount2(point.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace zelvan
