// The Linux tray icon: its menu is there from the moment the icon shows.
#include "ui/qt/tray_icon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvan {
namespace {

// A tray host that reads the menu once, when the icon registers (Xfce's panel), must find it:
// the icon carries Show, Hide, a separator and Close before the window offers to act on them.
TEST(TrayIcon, CarriesItsMenuFromItsCreation) {
  QPixmap picture(16, 16);
  picture.fill(Qt::blue);
  const TrayIcon icon(QIcon(picture), QStringLiteral("Zelvan"));
  const QMenu* menu = icon.Menu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> items;
  for (const QAction* action : menu->actions()) {
    items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Show", "Hide", "-", "Close"}));
}

}  // namespace
}  // namespace zelvan
