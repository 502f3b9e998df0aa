#include "app/linux/tray_icon_shown.h"

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "support/qt_wait.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;
using support::RunEventsUntil;

// Stands in for the tray icon's window: says whether it has been painted.
class IconWindow final : public QWidget {
  Q_OBJECT

 public:
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override { painted = true; }
};

TEST(WhenTrayIconShown, WaitsForTheIconsFirstPaint) {
  auto icon = std::make_unique<IconWindow>();
  icon->resize(22, 22);
  icon->show();
  bool ran = false;
  bool paintedBefore = false;
  WhenTrayIconShown(
      [&] {
        ran = true;
        paintedBefore = icon->painted;
      },
      60s);
  EXPECT_FALSE(ran);
  ASSERT_TRUE(RunEventsUntil([&] { return ran; }));
  EXPECT_TRUE(paintedBefore);
}

TEST(WhenTrayIconShown, WithoutAnIconWindowRunsFromTheEventLoop) {
  bool ran = false;
  WhenTrayIconShown([&] { ran = true; }, 60s);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(RunEventsUntil([&] { return ran; }));
}

TEST(WhenTrayIconShown, AnIconNeverPaintedIsWaitedForNoLongerThanThePatience) {
  IconWindow icon;  // never shown, as in a tray that never embeds it
  int runs = 0;
  WhenTrayIconShown([&] { ++runs; }, 50ms);
  EXPECT_TRUE(RunEventsUntil([&] { return runs > 0; }));
  // A paint after the patience does not run it again.
  icon.resize(22, 22);
  icon.show();
  EXPECT_TRUE(RunEventsUntil([&] { return icon.painted; }));
  support::RunEventsFor(100);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace zelvan

int main(int argc, char** argv) {
  // The windows are drawn off screen, with no display needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "tray_icon_shown_test.moc"
