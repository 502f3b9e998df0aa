// What screen readers are told of the Linux window's command box.
#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/posix/utf8_text_rules.h"
#include "support/controller_rig.h"
#include "ui/qt/launcher_window.h"

namespace zelvan {
namespace {

using support::FakeFileStore;
using support::FakeFolderSearch;
using support::FakeShell;

// The window over fakes of the system, with Linux's text rules and paths.
using WindowServices = support::ServicesRig<FakeShell, FakeFolderSearch, FakeFileStore,
                                            Utf8TextRules, PosixPathSyntax>;

class CommandBoxAccessibleTest : public ::testing::Test, protected WindowServices {
 protected:
  CommandBoxAccessibleTest() : WindowServices("/h/history") {
    files.content["/h/history"] = "calc\r\n";
    window.controller().LoadAndShowHistory();
    box = window.findChild<QLineEdit*>();
    reader = QAccessible::queryAccessibleInterface(box);
  }
  QAccessibleTextInterface* Text() const { return reader ? reader->textInterface() : nullptr; }

  LauncherWindow window{Services()};
  QLineEdit* box = nullptr;
  QAccessibleInterface* reader = nullptr;
};

// The box is an editable text inside the combo box named "Command".
TEST_F(CommandBoxAccessibleTest, TheBoxIsEditableTextInTheComboBox) {
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->role(), QAccessible::EditableText);
  EXPECT_TRUE(reader->state().editable);
  EXPECT_TRUE(reader->state().selectableText);
  EXPECT_NE(reader->editableTextInterface(), nullptr);
  ASSERT_NE(reader->parent(), nullptr);
  EXPECT_EQ(reader->parent()->role(), QAccessible::ComboBox);
  box->setText(QStringLiteral("zelvan_probe a"));
  EXPECT_EQ(reader->text(QAccessible::Value), QStringLiteral("zelvan_probe a"));
}

// A reader joins the runs of attributes from the first letter on, one run after the other: the
// runs cover the text to its last letter, with the text selected or not, the caret anywhere.
TEST_F(CommandBoxAccessibleTest, AttributeRunsCoverTheWholeText) {
  ASSERT_NE(Text(), nullptr);
  const QString row = QStringLiteral("zelvan_probe ") + QString(70, QLatin1Char('x'));
  const struct {
    const char* name;
    void (*place)(QLineEdit&);
  } cases[] = {
      {"all selected", [](QLineEdit& box) { box.selectAll(); }},
      {"caret at the end", [](QLineEdit& box) { box.end(false); }},
      {"caret at the start", [](QLineEdit& box) { box.home(false); }},
      {"caret inside", [](QLineEdit& box) { box.setCursorPosition(5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box->setText(row);
    c.place(*box);
    const int count = Text()->characterCount();
    ASSERT_EQ(count, row.size());
    int covered = 0;
    while (covered < count) {
      int start = -1;
      int end = -1;
      EXPECT_TRUE(Text()->attributes(covered, &start, &end).isEmpty());
      ASSERT_LE(start, covered);
      ASSERT_GT(end, covered) << "an empty run at " << covered;
      covered = end;
    }
    EXPECT_EQ(covered, count);
    EXPECT_EQ(Text()->text(0, covered), row);
  }
}

// Past the last letter, and in an empty box, there is no run.
TEST_F(CommandBoxAccessibleTest, NoRunPastTheText) {
  ASSERT_NE(Text(), nullptr);
  const std::vector<std::pair<QString, int>> cases = {
      {QStringLiteral("calc"), 4}, {QStringLiteral("calc"), 9}, {QString(), 0}};
  for (const auto& [shown, offset] : cases) {
    SCOPED_TRACE(offset);
    box->setText(shown);
    int start = -1;
    int end = -1;
    EXPECT_TRUE(Text()->attributes(offset, &start, &end).isEmpty());
    EXPECT_EQ(start, offset);
    EXPECT_EQ(end, offset);
  }
}

// The selection is given from its first letter to after its last, whichever way it was made.
TEST_F(CommandBoxAccessibleTest, SelectionAndCaret) {
  ASSERT_NE(Text(), nullptr);
  box->setText(QStringLiteral("zelvan_probe b"));
  box->selectAll();
  ASSERT_EQ(Text()->selectionCount(), 1);
  int start = -1;
  int end = -1;
  Text()->selection(0, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 14);
  EXPECT_EQ(Text()->cursorPosition(), 14);

  box->setSelection(9, -4);  // selected leftwards: the caret at the start
  Text()->selection(0, &start, &end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(Text()->cursorPosition(), 5);

  Text()->setSelection(0, 2, 6);
  EXPECT_EQ(box->selectedText(), QStringLiteral("lvan"));
  Text()->removeSelection(0);
  EXPECT_EQ(Text()->selectionCount(), 0);
  Text()->selection(0, &start, &end);
  EXPECT_EQ(start, end);
}

// The line is the whole text, wherever it is asked for.
TEST_F(CommandBoxAccessibleTest, LineAtAnyOffsetIsTheWholeText) {
  ASSERT_NE(Text(), nullptr);
  box->setText(QStringLiteral("zelvan_probe b"));
  box->selectAll();
  for (const int offset : {0, 7, 13, 14, -2}) {
    SCOPED_TRACE(offset);
    int start = -1;
    int end = -1;
    EXPECT_EQ(Text()->textAtOffset(offset, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("zelvan_probe b"));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 14);
  }
}

}  // namespace
}  // namespace zelvan
