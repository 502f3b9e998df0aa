// A path text's folder is read away from the window's thread: these cases hold the read as a
// hung mount would and check what the window shows meanwhile and afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/blocking_folder_search.h"
#include "support/controller_rig.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::BlockingFolderSearch;
using support::FakeFileStore;
using support::FakeShell;
using support::FakeView;
using Rows = std::vector<std::string>;

const std::string kPath = support::kHistoryPath;

class FolderReadTest
    : public ::testing::Test,
      protected support::ControllerRig<support::ServicesRig<FakeShell, BlockingFolderSearch>> {
 protected:
  FolderReadTest() {
    folders->entries = {{"notes.txt", EntryKind::File}, {"Docs", EntryKind::Folder}};
    files.content[kPath] = "C:\\tool.exe\r\nother\r\n";
    controller->LoadAndShowHistory();
  }
  // No read is left hanging past the test.
  ~FolderReadTest() override {
    for (const std::string& pattern : folders->Started()) folders->Release(pattern);
    EXPECT_TRUE(folders->AwaitFinished(static_cast<int>(folders->Started().size())));
  }
  void Press(Key key) {
    controller->OnKey(key, {});
    if (controller->Launching()) {
      ASSERT_TRUE(view.AwaitLaunch());  // the launch goes on to its end
    }
  }
  void Retype(const std::string& text) {
    view.box = text;
    controller->OnBoxTextChanged();
  }
};

// Built when asked: the separator is another file's constant.
Rows Joined() { return {"C:\\Docs", "C:\\notes.txt", PathListSeparator, "C:\\tool.exe"}; }

TEST_F(FolderReadTest, HistoryRowsComeAtOnceAndTheListingJoinsAboveThem) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  EXPECT_EQ(view.FullRows(), (Rows{"C:\\tool.exe"}));
  Press(Key::Up);  // the user walks the rows while the folder is read
  ASSERT_EQ(view.selected, 0);
  const int boxWrites = view.boxWrites;

  folders->Release("C:\\*");
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), Joined());
  EXPECT_EQ(view.rows->viewRule(), ViewRule::ShowFirstRow);
  EXPECT_EQ(view.selected, 3);  // still the row the user chose
  EXPECT_EQ(view.box, "C:\\tool.exe");
  EXPECT_EQ(view.boxWrites, boxWrites);
}

// The question of Ctrl+Delete runs its own event loop, in which the listing may join and move
// the rows: the entry removed is the one the user chose.
TEST_F(FolderReadTest, DeleteRemovesTheChosenEntryWhenTheListingJoinsDuringTheQuestion) {
  files.content[kPath] = "C:\\a.exe\r\nC:\\b.exe\r\nC:\\c.exe\r\n";
  controller->LoadAndShowHistory();
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  ASSERT_EQ(view.FullRows(), (Rows{"C:\\a.exe", "C:\\b.exe", "C:\\c.exe"}));
  view.selected = 2;
  view.whileAsking = [&] {
    folders->Release("C:\\*");
    ASSERT_TRUE(view.AwaitFolderRows());
  };
  controller->OnKey(Key::Delete, Modifiers{.control = true});
  EXPECT_EQ(files.content[kPath], "C:\\a.exe\r\nC:\\b.exe\r\n");
}

// Rows that join during the question move the chosen row down. After a removal the index the
// user chose is reused on the rebuilt list; when another copy removed the entry meanwhile,
// nothing goes and the chosen row stays selected where it now stands.
TEST_F(FolderReadTest, DeleteSelectsAgainByTheRowTheUserChoseWhenTheListingJoinsDuringTheQuestion) {
  struct Case {
    const char* name;
    bool removedElsewhere;
    Rows rows;
    int selected;
    std::string box;
  };
  const Rows joined = {"C:\\Docs",  "C:\\notes.txt", PathListSeparator,
                       "C:\\a.exe", "C:\\b.exe",     "C:\\c.exe"};
  const Case cases[] = {
      {"removed", false, {"C:\\a.exe", "C:\\c.exe", "other"}, 1, ""},
      {"removed by another copy meanwhile", true, joined, 4, "C:\\b.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t reads = folders->Started().size();
    files.content[kPath] = "C:\\a.exe\r\nC:\\b.exe\r\nC:\\c.exe\r\nother\r\n";
    Retype("");
    controller->LoadAndShowHistory();
    view.Type("C:\\");
    ASSERT_TRUE(folders->AwaitStarted(reads + 1));
    Press(Key::Up);
    Press(Key::Up);
    ASSERT_EQ(view.selected, 1);
    ASSERT_EQ(view.box, "C:\\b.exe");
    view.whileAsking = [&] {
      folders->Release("C:\\*");
      ASSERT_TRUE(view.AwaitFolderRows());
      if (c.removedElsewhere) files.content[kPath] = "C:\\a.exe\r\nC:\\c.exe\r\nother\r\n";
    };
    controller->OnKey(Key::Delete, Modifiers{.control = true});
    EXPECT_EQ(files.content[kPath], "C:\\a.exe\r\nC:\\c.exe\r\nother\r\n");
    EXPECT_EQ(view.FullRows(), c.rows);
    EXPECT_EQ(view.selected, c.selected);
    EXPECT_EQ(view.box, c.box);
  }
}

// A path text that matches no entry shows no rows; Up or Down there empties the box, and the
// folder's rows must not come under it. Escape and a launch end a read the same way: none of
// them is made again at the next show.
TEST_F(FolderReadTest, AReadEndedByUpDownOnNoRowsEscapeOrALaunchNeverJoinsNorComesBack) {
  struct Case {
    const char* name;
    std::string typed;
    Key key;
    Rows rows;  // after the read ended, a hide and a show
  };
  const Case cases[] = {
      {"Up on no rows", "C:\\zz", Key::Up, {}},
      {"Down on no rows", "C:\\zy", Key::Down, {}},
      {"Escape", "C:\\", Key::Escape, {"C:\\tool.exe", "other"}},
      {"launch", "C:\\tool.exe", Key::Enter, {"other", "C:\\tool.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t reads = folders->Started().size();
    const int wakes = view.Wakes();
    view.visible = true;
    Retype(c.typed);
    ASSERT_TRUE(folders->AwaitStarted(reads + 1));
    const std::string pattern = folders->Started().back();
    Press(c.key);
    EXPECT_EQ(view.box, "");
    folders->Release(pattern);
    ASSERT_TRUE(folders->AwaitFinished(static_cast<int>(reads) + 1));
    EXPECT_TRUE(folders->StopSeen(pattern));
    if (view.visible) view.Hide();  // the "x"
    view.Show();
    EXPECT_EQ(folders->Started().size(), reads + 1);  // nothing is read again
    EXPECT_EQ(view.Wakes(), wakes);
    EXPECT_EQ(view.FullRows(), c.rows);
    EXPECT_EQ(view.box, "");
  }
}

TEST_F(FolderReadTest, ANewerFolderDropsTheOlderRead) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  Retype("C:\\Docs\\");  // the first read still hangs: typing goes on
  ASSERT_TRUE(folders->AwaitStarted(2));
  EXPECT_EQ(view.FullRows(), Rows{});

  folders->Release("C:\\Docs\\*");
  ASSERT_TRUE(view.AwaitFolderRows());
  const Rows docs{"C:\\Docs\\Docs", "C:\\Docs\\notes.txt", PathListSeparator};
  EXPECT_EQ(view.FullRows(), docs);
  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitFinished(2));
  EXPECT_TRUE(folders->StopSeen("C:\\*"));
  EXPECT_FALSE(folders->StopSeen("C:\\Docs\\*"));
  EXPECT_EQ(view.Wakes(), 1);  // the older read's rows never came
  EXPECT_EQ(view.FullRows(), docs);
}

// A search that keeps no listing (the Windows one) would read the folder anew for the newer
// letter all the same: the older read is dropped.
TEST_F(FolderReadTest, ANewerLetterDropsTheOlderReadWhereTheSearchKeepsNoListing) {
  folders->keepsListings = false;
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  view.Type("t");  // the first read still hangs: typing goes on
  ASSERT_TRUE(folders->AwaitStarted(2));
  EXPECT_EQ(view.FullRows(), (Rows{"C:\\tool.exe"}));

  folders->Release("C:\\t*");
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), Joined());
  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitFinished(2));
  EXPECT_TRUE(folders->StopSeen("C:\\*"));
  EXPECT_FALSE(folders->StopSeen("C:\\t*"));
  EXPECT_EQ(view.Wakes(), 1);  // the older read's rows never came
  EXPECT_EQ(view.FullRows(), Joined());
}

// Letters typed while their folder is read join that read: it is neither stopped nor read again,
// and once its listing is whole the newest text filters it, once.
TEST_F(FolderReadTest, LettersInTheSameFolderJoinTheReadAndTheNewestTextFiltersItsListing) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  for (const char* letter : {"t", "o"}) view.Type(letter);
  EXPECT_EQ(view.FullRows(), (Rows{"C:\\tool.exe"}));

  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitStarted(2));
  ASSERT_TRUE(folders->AwaitFinished(1));
  EXPECT_FALSE(folders->StopSeen("C:\\*"));
  EXPECT_EQ(folders->Started(), (Rows{"C:\\*", "C:\\to*"}));
  EXPECT_EQ(view.Wakes(), 0);  // the listing's own text is no longer the box's
  folders->Release("C:\\to*");
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), Joined());
  EXPECT_EQ(view.Wakes(), 1);
  EXPECT_EQ(folders->Started().size(), 2u);

  // Rows ready but not yet taken belong to their text: a letter after them reads anew.
  view.Type("o");
  ASSERT_TRUE(folders->AwaitStarted(3));
  EXPECT_EQ(folders->Started().back(), "C:\\too*");
}

// Every folder typed over a hung mount starts a read that hangs too: a few threads hang, and
// the text typed last is read when one of them comes back; letters typed into a read that waits
// for a thread join it.
TEST_F(FolderReadTest, TypingOverAHungFolderHoldsAFewThreadsAndReadsTheLastText) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  std::size_t hung = 1;
  for (const char* folder : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    Retype("C:\\" + std::string(folder) + "\\");
    // Each of the first hangs before the next is typed; a read dropped before it came to ask
    // the device never asks it.
    if (hung < 4) {
      ASSERT_TRUE(folders->AwaitStarted(++hung));
    }
  }
  view.Type("x");
  ASSERT_TRUE(folders->AwaitStarted(4));
  EXPECT_EQ(view.FullRows(), Rows{});

  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitStarted(5));
  Rows started = folders->Started();
  EXPECT_EQ(started.back(), "C:\\h\\x*");  // the folders between were never read
  started.pop_back();
  std::sort(started.begin(), started.end());  // the first threads start in any order
  EXPECT_EQ(started, (Rows{"C:\\*", "C:\\a\\*", "C:\\b\\*", "C:\\c\\*"}));
  folders->Release("C:\\h\\x*");
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), (Rows{"C:\\h\\Docs", "C:\\h\\notes.txt", PathListSeparator}));
  EXPECT_EQ(view.Wakes(), 1);
}

// A stalled device holds back reads of its own only: with every thread it may have hung, a
// folder on another device is read at once and its rows join.
TEST_F(FolderReadTest, ReadsHungOnOneDeviceHoldBackNoOtherDevice) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  std::size_t hung = 1;
  for (const char* folder : {"a", "b", "c", "d"}) {
    Retype("C:\\" + std::string(folder) + "\\");
    if (hung < 4) {
      ASSERT_TRUE(folders->AwaitStarted(++hung));
    }
  }
  ASSERT_TRUE(folders->AwaitStarted(4));
  Retype("D:\\");
  ASSERT_TRUE(folders->AwaitStarted(5));
  EXPECT_EQ(folders->Started().back(), "D:\\*");
  folders->Release("D:\\*");
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), (Rows{"D:\\Docs", "D:\\notes.txt", PathListSeparator}));

  // The stalled device still takes no fifth thread: its next read waits for one to come back.
  Retype("C:\\x");
  Retype("D:\\o");
  ASSERT_TRUE(folders->AwaitStarted(6));
  EXPECT_EQ(folders->Started().back(), "D:\\o*");
  Retype("C:\\y");
  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitStarted(7));
  EXPECT_EQ(folders->Started().back(), "C:\\y*");
  EXPECT_EQ(folders->Started().size(), 7u);
}

TEST_F(FolderReadTest, ATextThatIsNoPathDropsTheRead) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  Retype("o");
  EXPECT_EQ(view.FullRows(), (Rows{"other"}));
  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitFinished(1));
  EXPECT_TRUE(folders->StopSeen("C:\\*"));
  EXPECT_EQ(view.Wakes(), 0);
}

// A read's rows are built from the history of the moment it began; once the text is no path,
// that history is not held on to: a launch that replaces the list frees it.
TEST_F(FolderReadTest, NoHistoryIsHeldForAReadOnceItsTextIsGone) {
  for (const bool joined : {true, false}) {
    const std::weak_ptr<const HistoryList> before = history.Entries();
    view.Type("C:\\");
    ASSERT_TRUE(folders->AwaitStarted(joined ? 1 : 2));
    if (joined) {
      folders->Release("C:\\*");
      ASSERT_TRUE(view.AwaitFolderRows());
    }
    Retype("other");
    Press(Key::Enter);  // recorded: the history is read back into a new list
    EXPECT_TRUE(before.expired()) << (joined ? "rows joined" : "read dropped");
    ASSERT_EQ(shell.calls.size(), joined ? 1u : 2u);
  }
}

TEST_F(FolderReadTest, HidingDropsTheReadAndWhatTheSearchKeeps_ShowingReadsAgain) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  view.Hide();
  EXPECT_EQ(folders->Forgets(), 1);
  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitFinished(1));
  EXPECT_TRUE(folders->StopSeen("C:\\*"));
  EXPECT_EQ(view.Wakes(), 0);

  view.Show();
  ASSERT_TRUE(folders->AwaitStarted(2));
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), Joined());
  view.Hide();
  view.Show();  // nothing was being read: the rows stay as they are
  EXPECT_EQ(folders->Started().size(), 2u);
}

// Hidden with the "x" while the folder is read, after Up copied a row: showing again leaves the
// box and the rows as they were, and the read is made again for the text the rows were built
// for, not for the copied row.
TEST_F(FolderReadTest, ShowingAgainChangesNeitherTheBoxNorTheRows) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  Press(Key::Up);
  ASSERT_EQ(view.box, "C:\\tool.exe");
  const int rebuilds = view.rebuilds;
  const int boxWrites = view.boxWrites;
  view.Hide();
  view.Show();
  EXPECT_EQ(view.rebuilds, rebuilds);
  EXPECT_EQ(view.boxWrites, boxWrites);
  EXPECT_EQ(view.FullRows(), (Rows{"C:\\tool.exe"}));
  EXPECT_EQ(view.selected, 0);

  ASSERT_TRUE(folders->AwaitStarted(2));
  EXPECT_EQ(folders->Started().back(), "C:\\*");
  folders->Release("C:\\*");
  ASSERT_TRUE(view.AwaitFolderRows());
  EXPECT_EQ(view.FullRows(), Joined());
  EXPECT_EQ(view.selected, 3);  // still the row the user chose
  EXPECT_EQ(view.box, "C:\\tool.exe");
  EXPECT_EQ(view.boxWrites, boxWrites);
}

TEST_F(FolderReadTest, TheControllerGoesWithoutWaitingForAHungRead) {
  view.Type("C:\\");
  ASSERT_TRUE(folders->AwaitStarted(1));
  controller.reset();  // returns although the read still hangs
  view.controller = nullptr;
  folders->Release("C:\\*");
  ASSERT_TRUE(folders->AwaitFinished(1));
  EXPECT_EQ(view.Wakes(), 0);
}

}  // namespace
}  // namespace zelvan
