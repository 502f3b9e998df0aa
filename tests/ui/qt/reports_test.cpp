// The Linux window's reports: one message box at a time.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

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
  WindowServices services("/h/history");
  LauncherWindow window{services.Services()};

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
