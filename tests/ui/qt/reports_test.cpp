// The Linux window's reports: one message box at a time.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "core/history.h"
#include "core/path_syntax.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/fakes.h"
#include "ui/qt/launcher_window.h"

namespace zelvan {
namespace {

using support::FakeFileStore;
using support::FakeFolderSearch;
using support::FakeShell;

int OpenBoxes() {
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
  }
  return open;
}

void CloseBoxes() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) box->done(0);
  }
}

// A report asked for while one is up (a portal that takes the key again and again, an error in
// a handler that runs under the box's own event loop) is not stacked over it.
TEST(LauncherWindowReports, NoReportOpensWhileOneIsUp) {
  Utf8TextRules text;
  std::shared_ptr<const PosixPathSyntax> paths = std::make_shared<PosixPathSyntax>();
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  auto folders = std::make_shared<FakeFolderSearch>();
  FakeFileStore files;
  History history{files, text, "/h/history"};
  LauncherWindow window{ControllerServices{history, shell, folders, paths, text}};

  int boxesWhileUp = 0;
  bool askedWhileUp = true;
  QTimer::singleShot(0, &window, [&] {
    // Counted and closed from the event loop of whichever box is up last.
    QTimer::singleShot(0, &window, [&] {
      boxesWhileUp = OpenBoxes();
      CloseBoxes();
      QTimer::singleShot(0, &window, [] { CloseBoxes(); });
    });
    window.ShowError(QStringLiteral("second"));
    askedWhileUp = window.AskYesNo("question", "Zelvan");
  });
  window.ShowNotice(QStringLiteral("first"));
  EXPECT_EQ(boxesWhileUp, 1);
  EXPECT_FALSE(askedWhileUp);
  EXPECT_EQ(OpenBoxes(), 0);
}

}  // namespace
}  // namespace zelvan
