/*
 * Drives the input controller with keys, clicks and typed text against a fake window, shell, file
 * store and folder search, then checks the rows, the box, the selection and the history file.
 * Events go into the controller, which writes back to the view; the view counts rebuilds and box
 * writes. Much rests on one distinction: text the program copies into the box must not rebuild the
 * rows, while the user's next change must. Tests begin with Start, and the helpers wait for a
 * launch to end before anything is checked.
 */
#include "ui/input_controller.h"

#include <gtest/gtest.h>

#include "support/controller_rig.h"

namespace zelvan {
namespace {

using support::FakeView;
using support::ShellCall;
using Rows = std::vector<std::string>;

const std::string kPath = support::kHistoryPath;
constexpr Modifiers kCtrl{.control = true};
constexpr Modifiers kAlt{.alt = true};

class ControllerTest : public ::testing::Test, protected support::ControllerRig<> {
 protected:
  // Loads the given text as the history. The rebuild count is zeroed after the load, so a test
  // counts just what its own steps cause. It can be called again within one test to load another
  // history.
  void Start(const std::string& historyFile) {
    files.content[kPath] = historyFile;
    controller->LoadAndShowHistory();
    view.rebuilds = 0;
  }
  // Keeps OnKey's answer in consumed, then waits if the key began a launch; otherwise the checks
  // could run before the launch has ended. An exception passes through to the caller's
  // EXPECT_THROW, and a failed ASSERT ends this helper but not the test.
  void Press(Key key, Modifiers modifiers = {}) {
    consumed = controller->OnKey(key, modifiers);
    if (controller->Launching()) {
      ASSERT_TRUE(view.AwaitLaunch());  // the launch goes on to its end
    }
  }
  void DoubleClick() {
    controller->OnListDoubleClick();
    if (controller->Launching()) {
      ASSERT_TRUE(view.AwaitLaunch());
    }
  }

  bool consumed = false;

  // The box's next change rebuilds the rows: no write of the program's own is left pending.
  bool NextChangeRebuilds() {
    // Compared with the count before, so it works at any point of a test. If a write of the
    // program's own were still awaited, "q" would be taken for it and the count would stay. The
    // letter remains in the box afterwards.
    const int before = view.rebuilds;
    view.Type("q");
    return view.rebuilds == before + 1;
  }
};

TEST_F(ControllerTest, StartupShowsEveryEntryWithNothingSelected) {
  Start("a\r\nb\r\nc\r\n");
  EXPECT_EQ(view.FullRows(), (Rows{"a", "b", "c"}));
  EXPECT_EQ(view.selected, -1);
  EXPECT_TRUE(NextChangeRebuilds());
}

TEST_F(ControllerTest, TypingRebuildsForEveryChange) {
  Start("abc\r\nabd\r\nx\r\n");
  view.Type("a");
  EXPECT_EQ(view.FullRows(), (Rows{"abc", "abd"}));
  view.Type("bd");
  EXPECT_EQ(view.FullRows(), (Rows{"abd"}));
  // Rebuilds follow changes, not characters: "bd" arrives as one change, so two Type calls give 2.
  EXPECT_EQ(view.rebuilds, 2);
}

// With nothing selected, Up goes to the last row, index 2, then 1 and 0, and stays there. The
// fourth press copies "a" over "a", which changes nothing in the box, so it must not leave the
// controller ignoring the typed "x".
TEST_F(ControllerTest, UpWalksFromTheBottomAndStopsAtTheTop) {
  Start("a\r\nb\r\nc\r\n");
  const std::pair<int, std::string> steps[] = {{2, "c"}, {1, "b"}, {0, "a"}, {0, "a"}};
  for (const auto& [index, box] : steps) {
    Press(Key::Up);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(view.selected, index);
    EXPECT_EQ(view.box, box);
    EXPECT_TRUE(view.caretAtEnd);
  }
  EXPECT_EQ(view.rebuilds, 0);
  view.Type("x");  // the next typed character rebuilds
  EXPECT_EQ(view.rebuilds, 1);
}

TEST_F(ControllerTest, DownWalksFromTheTopAndStopsAtTheBottom) {
  Start("a\r\nb\r\n");
  // From no selection, -1, Down goes to 0, then 1, and stays at 1, the last row.
  for (int expected : {0, 1, 1}) {
    Press(Key::Down, Modifiers{.shift = true, .control = true});  // modifiers do not matter here
    EXPECT_EQ(view.selected, expected);
  }
  EXPECT_EQ(view.box, "b");
  EXPECT_EQ(view.rebuilds, 0);
}

TEST_F(ControllerTest, UpOrDownWithoutRowsEmptiesTheBoxWithoutRebuild) {
  Start("");
  Press(Key::Up);
  EXPECT_TRUE(consumed);
  EXPECT_EQ(view.box, "");
  // The box is empty already, so it is not written at all. A write without a change would leave
  // the controller waiting for one.
  EXPECT_EQ(view.boxWrites, 0);
  EXPECT_TRUE(NextChangeRebuilds());

  Start("abc\r\n");
  view.Type("zz");
  ASSERT_TRUE(view.rows->empty());
  const int rebuilds = view.rebuilds;
  Press(Key::Down);
  EXPECT_EQ(view.box, "");
  // Emptying the box here counts as the program's own write: the rows stay empty, although a
  // rebuild for the empty box would bring back "abc".
  EXPECT_EQ(view.rebuilds, rebuilds);
  EXPECT_TRUE(view.rows->empty());
  EXPECT_TRUE(NextChangeRebuilds());
}

TEST_F(ControllerTest, CopyPutsTheFullTextOfAShortenedRow) {
  const std::string longEntry(70, 'q');
  Start(longEntry + "\r\n");
  // Makes sure the row really is shortened; otherwise the check below would prove nothing.
  ASSERT_NE(view.rows->DisplayText(0), longEntry);
  Press(Key::Up);
  EXPECT_EQ(view.box, longEntry);
}

// Row 0 holds the text already in the box, so copying it raises no change. A flag raised for that
// copy would stay up and swallow the "c" typed next.
TEST_F(ControllerTest, MovingOntoARowEqualToTheBoxLeavesTheFlagDown) {
  Start("ab\r\nabc\r\n");
  view.Type("ab");
  Press(Key::Down);
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(view.box, "ab");
  const int rebuilds = view.rebuilds;
  view.Type("c");
  EXPECT_EQ(view.rebuilds, rebuilds + 1);
}

// Two names that differ only in a zero-width character, which the box shows as a mark: copying
// one over the other shows the same text and raises no change, and the next real change of the
// box rebuilds all the same.
class RowsThatShowAlikeTest : public ControllerTest {
 protected:
  void SetUp() override {
    // Stands in for a box that shows both characters as the replacement mark U+FFFD. The search
    // can go on from the same position because the mark does not contain the sequence it replaced.
    view.shown = [](std::string text) {
      for (const std::string hidden : {"\xE2\x80\x8B", "\xE2\x80\x8C"}) {
        for (auto at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at)) {
          text.replace(at, hidden.size(), "\xEF\xBF\xBD");
        }
      }
      return text;
    };
    Start("other1\r\nother2\r\n" + kSpace + "\r\n" + kNonJoiner + "\r\nother3\r\n");
    // "za" leaves just the two lookalike rows. The first Up copies the lower one, the second
    // copies the other over it; what is shown stays the same, although the real text differs.
    view.Type("za");
    Press(Key::Up);
    Press(Key::Up);
    ASSERT_EQ(view.box, kSpace);
  }

  // The literal is split because a hex escape takes in every hex digit after it, and "b" is one:
  // joined, it would be read as part of the last byte.
  const std::string kSpace =
      "za\xE2\x80\x8B"
      "b";  // a zero-width space inside
  const std::string kNonJoiner =
      "za\xE2\x80\x8C"
      "b";  // a zero-width non-joiner inside
};

// The Up after Escape tells whether the rows were rebuilt: it lands on "other3", the last of all
// five, and not on a row of the old filter.
TEST_F(RowsThatShowAlikeTest, EscapeRebuildsForTheEmptyBox) {
  Press(Key::Escape);
  EXPECT_EQ(view.FullRows(), (Rows{"other1", "other2", kSpace, kNonJoiner, "other3"}));
  view.Show();
  Press(Key::Up);
  EXPECT_EQ(view.box, "other3");
}

// No entry contains the text with "x" added, so a rebuild leaves no rows, and Up then empties the
// box.
TEST_F(RowsThatShowAlikeTest, TypingRebuildsForTheNewText) {
  view.Type("x");
  EXPECT_TRUE(view.rows->empty());
  Press(Key::Up);
  EXPECT_EQ(view.box, "");
}

TEST_F(ControllerTest, KeysInTheListActAsInTheBox) {
  Start("a\r\nb\r\n");
  view.focus = FakeView::Focus::List;
  Press(Key::Up);
  Press(Key::Up);
  EXPECT_EQ(view.selected, 0);
  // Keys leave the focus where it is, unlike a click, which moves it to the box.
  EXPECT_EQ(view.focus, FakeView::Focus::List);
  Press(Key::Enter);
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"a", ""}}));
}

TEST_F(ControllerTest, EnterRunsAndRecordsThenShowsTheFullHistory) {
  Start("calc\r\n");
  view.Type("notepad x.txt");
  Press(Key::Enter, kAlt);
  EXPECT_TRUE(consumed);
  // The command is split at its first space, and that space stays with the arguments: "notepad"
  // and " x.txt". Alt held with Enter does not stop the launch.
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"notepad", " x.txt"}}));
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.box, "");
  EXPECT_EQ(files.content[kPath], "calc\r\nnotepad x.txt\r\n");
  EXPECT_EQ(view.FullRows(), (Rows{"calc", "notepad x.txt"}));
  EXPECT_EQ(view.selected, -1);
}

TEST_F(ControllerTest, RefusedLaunchKeepsEverything) {
  Start("calc\r\n");
  view.Type("nothing");
  // The shell refuses, so nothing is recorded, and the window and the typed text stay.
  shell.result = OpenOutcome::NoProgramForType;
  Press(Key::Enter);
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.box, "nothing");
  EXPECT_EQ(files.content[kPath], "calc\r\n");
}

TEST_F(ControllerTest, RecordFailureLeavesTheRowsOfTheEmptyBox) {
  Start("calc\r\n");
  view.Type("cmd");
  files.failCreate = true;
  // The write fails after the command has run. The exception reaches the caller, yet the window is
  // hidden, the box is empty and the rows are those of the full history without "cmd".
  EXPECT_THROW(Press(Key::Enter), FileCreateError);
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.box, "");
  EXPECT_EQ(view.FullRows(), (Rows{"calc"}));
}

TEST_F(ControllerTest, EscapeEmptiesRebuildsAndHides) {
  Start("a\r\nb\r\n");
  view.Type("a");
  const int rebuilds = view.rebuilds;
  Press(Key::Escape);
  EXPECT_TRUE(consumed);
  EXPECT_EQ(view.box, "");
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.rebuilds, rebuilds + 1);
  EXPECT_EQ(view.FullRows(), (Rows{"a", "b"}));

  view.visible = true;
  Press(Key::Escape);
  EXPECT_EQ(view.rebuilds, rebuilds + 1);  // an empty box is not written again
  EXPECT_FALSE(view.visible);
}

TEST_F(ControllerTest, OtherKeysAreLeftToTheControl) {
  Start("a\r\n");
  for (Key key : {Key::Other, Key::Delete}) {
    Press(key);
    // An unconsumed key goes on to the control, so a plain Delete still edits the text and asks no
    // question.
    EXPECT_FALSE(consumed);
  }
  EXPECT_TRUE(view.prompts.empty());
}

TEST_F(ControllerTest, ClickCopiesSelectsAllAndFocusesTheBox) {
  Start("a\r\nb\r\n");
  view.ClickRow(0);
  EXPECT_EQ(view.box, "a");
  EXPECT_EQ(view.focus, FakeView::Focus::Box);
  EXPECT_TRUE(view.boxAllSelected);
  EXPECT_EQ(view.rebuilds, 0);
  EXPECT_EQ(view.selected, 0);
}

TEST_F(ControllerTest, APressCountsAsOneClickWhetherOrNotItChangesTheSelection) {
  Start("a\r\nb\r\n");
  // A press on another row: the selection change is the click; the click after it is not
  // another one.
  view.focus = FakeView::Focus::List;
  // One press arrives as pressed, then a selection change if the row differs, then clicked. The
  // change already copies the row, so the click after it must not: boxWrites stays at 1. Each
  // OnListPressed starts afresh, which is why the second press below is handled by OnListClicked.
  controller->OnListPressed();
  view.selected = 1;
  controller->OnListSelectionChanged(ChangedBy::User);
  controller->OnListClicked();
  EXPECT_EQ(view.boxWrites, 1);
  EXPECT_EQ(view.box, "b");

  // A press on the row already selected changes nothing but is a click all the same.
  view.box = "edited";
  view.focus = FakeView::Focus::List;
  controller->OnListPressed();
  controller->OnListClicked();
  EXPECT_EQ(view.box, "b");
  EXPECT_EQ(view.focus, FakeView::Focus::Box);
}

// The same notice marked ChangedBy::User would copy the row and move the focus; marked as the
// program's it does neither.
TEST_F(ControllerTest, SelectionTheProgramMakesIsNoClick) {
  Start("a\r\nb\r\n");
  view.focus = FakeView::Focus::List;
  view.selected = 0;
  controller->OnListSelectionChanged(ChangedBy::Program);
  EXPECT_EQ(view.box, "");
  EXPECT_EQ(view.focus, FakeView::Focus::List);
}

TEST_F(ControllerTest, ClickOrDoubleClickWithoutSelectionDoesNothing) {
  Start("a\r\n");
  view.focus = FakeView::Focus::List;
  controller->OnListPressed();
  controller->OnListClicked();
  DoubleClick();
  EXPECT_EQ(view.focus, FakeView::Focus::List);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(view.box, "");
}

TEST_F(ControllerTest, DoubleClickRunsTheRowsFullText) {
  const std::string longEntry = "prog " + std::string(70, 'z');
  Start(longEntry + "\r\nx\r\n");
  view.focus = FakeView::Focus::List;
  view.selected = 0;
  DoubleClick();
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"prog", " " + std::string(70, 'z')}}));
  // Running an entry that is already in the history moves it to the end instead of adding it
  // twice, and it is recorded in full, not as its shortened row.
  EXPECT_EQ(files.content[kPath], "x\r\n" + longEntry + "\r\n");
}

TEST_F(ControllerTest, CtrlDeleteWithoutSelectionAsksNothing) {
  Start("a\r\n");
  Press(Key::Delete, kCtrl);
  EXPECT_TRUE(view.prompts.empty());
  EXPECT_FALSE(consumed);
}

TEST_F(ControllerTest, OnlyCtrlAloneWithDeletePrompts) {
  Start("a\r\n");
  for (Modifiers modifiers :
       {Modifiers{}, Modifiers{.shift = true}, Modifiers{.shift = true, .control = true},
        Modifiers{.control = true, .alt = true}, Modifiers{.alt = true}}) {
    // Selected anew for each set of modifiers, so that a missing question comes from the modifiers
    // and not from a missing selection.
    view.selected = 0;
    Press(Key::Delete, modifiers);
  }
  EXPECT_TRUE(view.prompts.empty());
}

TEST_F(ControllerTest, DeleteConfirmedRemovesRewritesAndSelectsTheSameIndex) {
  Start("a\r\nb\r\nc\r\n");
  Press(Key::Up);
  Press(Key::Up);  // "b", index 1
  Press(Key::Delete, kCtrl);
  EXPECT_EQ(view.prompts,
            (Rows{"Zelvan: Do you really want to delete current command from history?"}));
  EXPECT_TRUE(consumed);  // the box's own Ctrl+Delete does not follow
  EXPECT_EQ(view.box, "");
  EXPECT_EQ(view.FullRows(), (Rows{"a", "c"}));
  // Index 1 was "b" and is now "c", the row that moved up. It is selected but not copied: the box
  // stays empty.
  EXPECT_EQ(view.selected, 1);
  EXPECT_EQ(files.content[kPath], "a\r\nc\r\n");
}

TEST_F(ControllerTest, DeleteOfTheLastRowSelectsTheNewLastRow) {
  Start("a\r\nb\r\n");
  Press(Key::Up);
  Press(Key::Delete, kCtrl);
  EXPECT_EQ(view.FullRows(), (Rows{"a"}));
  // Index 1 no longer exists once a single row is left, so the selection falls back to 0.
  EXPECT_EQ(view.selected, 0);
}

TEST_F(ControllerTest, DeleteOfTheOnlyEntryLeavesAnEmptyListAndFile) {
  Start("a\r\n");
  Press(Key::Up);
  Press(Key::Delete, kCtrl);
  EXPECT_TRUE(view.rows->empty());
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(files.content[kPath], "");
}

TEST_F(ControllerTest, DeleteAnsweredNoChangesAndWritesNothing) {
  Start("a\r\nb\r\n");
  Press(Key::Up);
  view.answerYes = false;
  const int writes = files.writes;
  Press(Key::Delete, kCtrl);
  EXPECT_EQ(view.prompts.size(), 1u);
  EXPECT_EQ(view.FullRows(), (Rows{"a", "b"}));
  EXPECT_EQ(view.box, "b");
  // The count of writes is compared, not the content, so rewriting the same text would be noticed
  // too.
  EXPECT_EQ(files.writes, writes);
}

// The question is the whole of Ctrl+Delete: after either answer the box does not apply its own
// Ctrl+Delete, which would empty a box whose text a click selected whole.
TEST_F(ControllerTest, CtrlDeleteIsConsumedWhateverTheAnswer) {
  struct Case {
    const char* name;
    bool clicked;  // the row was clicked (box text selected whole), else reached with Up
    bool yes;
    Rows rows;
    std::string box;
  };
  const Case cases[] = {
      {"Up, No", false, false, {"a", "b", "c"}, "c"},
      {"click, No", true, false, {"a", "b", "c"}, "c"},
      {"Up, Yes", false, true, {"a", "b"}, ""},
      {"click, Yes", true, true, {"a", "b"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view lives on through the loop, so the text the last case left in the box is cleared
    // before the history is loaded again.
    view.box.clear();
    Start("a\r\nb\r\nc\r\n");
    if (c.clicked) {
      view.ClickRow(2);
      ASSERT_TRUE(view.boxAllSelected);
    } else {
      Press(Key::Up);
    }
    view.answerYes = c.yes;
    const int rebuilds = view.rebuilds;
    Press(Key::Delete, kCtrl);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(view.FullRows(), c.rows);
    EXPECT_EQ(view.box, c.box);
    if (!c.yes) {
      EXPECT_EQ(view.rebuilds, rebuilds);
      EXPECT_EQ(view.selected, 2);
      EXPECT_EQ(view.boxAllSelected, c.clicked);  // still selected whole, as before the question
    }
  }
}

TEST_F(ControllerTest, DeleteOnTheSeparatorRowRemovesNothingButRewrites) {
  // The folder search finds nothing, so the rows are the separator and then the matching history
  // entry. They come later than the typing, hence the wait below.
  folders->results["C:\\*"] = {};
  Start("C:\\x\r\n");
  view.Type("C:\\");
  ASSERT_TRUE(view.AwaitFolderRows());
  ASSERT_EQ(view.FullRows(), (Rows{PathListSeparator, "C:\\x"}));
  Press(Key::Down);  // the separator row
  ASSERT_EQ(view.box, PathListSeparator);
  const int writes = files.writes;
  Press(Key::Delete, kCtrl);
  EXPECT_TRUE(consumed);  // the box keeps its text, also when a click selected it whole
  EXPECT_EQ(view.box, PathListSeparator);
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(view.FullRows(), (Rows{PathListSeparator, "C:\\x"}));
  // The file is written even though no entry equals the separator's text and none is removed.
  EXPECT_EQ(files.writes, writes + 1);
  Press(Key::Enter);  // the separator row never runs
  EXPECT_TRUE(shell.calls.empty());
}

// The entries differ in case alone; removing "calc" must leave "Calc".
TEST_F(ControllerTest, DeleteRemovesTheExactTextOnly) {
  Start("Calc\r\ncalc\r\n");
  Press(Key::Up);  // "calc"
  Press(Key::Delete, kCtrl);
  EXPECT_EQ(files.content[kPath], "Calc\r\n");
}

TEST_F(ControllerTest, FailedSaveKeepsTheRemovalOnScreen) {
  Start("a\r\nb\r\n");
  Press(Key::Up);
  files.failCreate = true;
  // The entry leaves the list before the file is written, so after the failure the screen shows
  // "a" while the file still holds both.
  EXPECT_THROW(Press(Key::Delete, kCtrl), FileCreateError);
  EXPECT_EQ(view.FullRows(), (Rows{"a"}));
  EXPECT_EQ(files.content[kPath], "a\r\nb\r\n");
}

}  // namespace
}  // namespace zelvan
