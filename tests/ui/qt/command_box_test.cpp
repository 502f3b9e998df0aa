// The Linux window's command box: what it shows of a text and which bytes it runs.
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

class CommandBoxTest : public ::testing::Test, protected WindowServices {
 protected:
  CommandBoxTest() : WindowServices("/h/history") {
    files.content["/h/history"] = "calc\r\n";
    window.controller().LoadAndShowHistory();
    box = window.findChild<QLineEdit*>();
  }
  // Typed or pasted: the text goes in at the caret, as the user's own edit.
  void Insert(const QString& text) { box->insert(text); }

  LauncherWindow window{Services()};
  QLineEdit* box = nullptr;
};

// Pasted format and control characters show as the rows show them, and the box runs the bytes
// that were pasted.
TEST_F(CommandBoxTest, PastedInvisibleCharactersShowAsMarksAndKeepTheirBytes) {
  struct Case {
    QString pasted;
    QString shown;
    std::string bytes;
  };
  const Case cases[] = {
      {QString::fromUtf8("invoice\u202Efdp.sh"), QString::fromUtf8("invoice\uFFFDfdp.sh"),
       "invoice\u202Efdp.sh"},
      {QString::fromUtf8("a\u200Bb\uFEFF"), QString::fromUtf8("a\uFFFDb\uFFFD"), "a\u200Bb\uFEFF"},
      {QStringLiteral("run") + QChar(0) + QStringLiteral("me"), QString::fromUtf8("run\u2400me"),
       std::string("run\0me", 6)},
      {QStringLiteral("x\ty"), QString::fromUtf8("x\u2409y"), "x\ty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    box->clear();
    Insert(c.pasted);
    EXPECT_EQ(box->text(), c.shown);
    EXPECT_EQ(window.BoxText(), c.bytes);
    EXPECT_EQ(box->cursorPosition(), c.shown.size());
  }
}

// A text holding a NUL runs nothing and is not recorded; the window stays with it.
TEST_F(CommandBoxTest, ATextWithANulRunsNothing) {
  Insert(QStringLiteral("calc") + QChar(0) + QStringLiteral(" -rf"));
  window.controller().RunCommand();
  EXPECT_FALSE(window.controller().Launching());
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(files.content["/h/history"], "calc\r\n");
  EXPECT_EQ(window.BoxText(), std::string("calc\0 -rf", 9));
}

// A row put in the box shows its marks too; an edit beside them keeps what they stand for.
TEST_F(CommandBoxTest, AnEditOfAProgramsTextKeepsWhatItsMarksStandFor) {
  window.SetBoxText("a\nb");
  EXPECT_EQ(box->text(), QString::fromUtf8("a\u240Ab"));
  EXPECT_EQ(window.BoxText(), "a\nb");
  Insert(QStringLiteral("c"));
  EXPECT_EQ(window.BoxText(), "a\nbc");
  box->backspace();
  EXPECT_EQ(window.BoxText(), "a\nb");

  window.SetBoxText("invoice\u202Efdp.exe");
  box->setCursorPosition(8);  // right after the mark
  Insert(QStringLiteral("X"));
  EXPECT_EQ(window.BoxText(), "invoice\u202EXfdp.exe");
  box->setCursorPosition(8);
  box->backspace();  // the mark itself
  EXPECT_EQ(window.BoxText(), "invoiceXfdp.exe");
}

// A character of two UTF-16 units shows as a mark of one: the caret stays before what followed.
TEST_F(CommandBoxTest, TheCaretStaysBeforeWhatFollowedAMarkOfFewerUnits) {
  window.SetBoxText("ab");
  box->setCursorPosition(1);
  Insert(QString::fromUtf8("\U000E0041"));
  EXPECT_EQ(box->text(), QString::fromUtf8("a\uFFFDb"));
  EXPECT_EQ(box->cursorPosition(), 2);
  Insert(QStringLiteral("c"));
  EXPECT_EQ(window.BoxText(), "a\U000E0041cb");
}

}  // namespace
}  // namespace zelvan
