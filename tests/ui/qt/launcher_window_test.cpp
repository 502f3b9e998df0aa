// The Linux window's pixels at the scale Qt runs it at (QT_SCALE_FACTOR, set per run of this
// test): outlines of one thickness in whole device pixels, the whole "x", and the newest row
// on the list's bottom edge.
#include "ui/qt/launcher_window.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_file_store.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/controller_rig.h"
#include "support/temp_folder.h"
#include "ui/window_layout.h"

namespace zelvan {
namespace {

const QRgb kBlue = qRgb(layout::kBlueRed, layout::kBlueGreen, layout::kBlueBlue);
const QRgb kBlack = qRgb(0, 0, 0);

// The window over a history of `entries` numbered rows, shown, with its pixels.
class ShownWindow {
 public:
  explicit ShownWindow(int entries) {
    {
      std::ofstream file(folder_ / "history", std::ios::binary);
      for (int i = 0; i < entries; ++i) file << "entry " << i << "\r\n";
    }
    window_ = std::make_unique<LauncherWindow>(services_.Services());
    window_->controller().LoadAndShowHistory();
    window_->BringUp();
  }

  LauncherWindow& window() { return *window_; }
  QListView& list() { return *window_->findChild<QListView*>(); }
  QImage Pixels() { return window_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  double Ratio() const { return window_->devicePixelRatioF(); }

 private:
  support::TempFolder folder_;
  // The system's own services; the shell is never asked.
  support::ServicesRig<PosixShell, PosixFolderSearch, PosixFileStore, Utf8TextRules,
                       PosixPathSyntax>
      services_{folder_ / "history"};
  std::unique_ptr<LauncherWindow> window_;
};

// The runs of black pixels met along a line of the image, as their lengths.
std::vector<int> BlackRuns(const QImage& image, QPoint from, QPoint step, int count) {
  std::vector<int> runs;
  int run = 0;
  for (int i = 0; i < count; ++i) {
    const QPoint at = from + step * i;
    if (image.pixel(at) == kBlack) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

// A device pixel's edge for a design length: scaled to the screen, then to device pixels.
int Device(int designLength, int dpi, double ratio) {
  return static_cast<int>(std::lround(layout::Scale(designLength, dpi) * ratio));
}

TEST(LauncherWindowPixels, OutlinesAreOneThicknessWithClosedCorners) {
  ShownWindow shown(3);
  const QImage image = shown.Pixels();
  const double ratio = shown.Ratio();
  const int dpi = static_cast<int>(std::lround(shown.window().logicalDpiY()));
  const int line = std::max(1, static_cast<int>(std::lround(ratio * dpi / layout::kDesignDpi)));
  SCOPED_TRACE(::testing::Message() << "device pixel ratio " << ratio << ", line " << line);
  const int width = image.width();
  const int height = image.height();
  // Across the list: the window's outline, the list's two sides, the outline again.
  const int listMiddle = Device(16 + 95, dpi, ratio);
  EXPECT_EQ(BlackRuns(image, {0, listMiddle}, {1, 0}, width),
            (std::vector<int>{line, line, line, line}));
  // Across the box likewise; down the middle: outline, list top and bottom, box top and bottom,
  // the outline's bottom.
  const int boxMiddle = Device(210 + 11, dpi, ratio);
  EXPECT_EQ(BlackRuns(image, {0, boxMiddle}, {1, 0}, width),
            (std::vector<int>{line, line, line, line}));
  EXPECT_EQ(BlackRuns(image, {width / 3, 0}, {0, 1}, height), (std::vector<int>(6, line)));
  // Every corner of every outline is black, a whole line by a whole line.
  for (const layout::Rect& shape :
       {layout::kDragSurface, layout::kSuggestionList, layout::kCommandBox}) {
    const int left = Device(shape.left, dpi, ratio);
    const int top = Device(shape.top, dpi, ratio);
    const int right = static_cast<int>(
        std::lround((layout::Scale(shape.left, dpi) + layout::Scale(shape.width, dpi)) * ratio));
    const int bottom = static_cast<int>(
        std::lround((layout::Scale(shape.top, dpi) + layout::Scale(shape.height, dpi)) * ratio));
    for (const QPoint corner : {QPoint(left, top), QPoint(right - line, top),
                                QPoint(left, bottom - line), QPoint(right - line, bottom - line)}) {
      for (int dy = 0; dy < line; ++dy) {
        for (int dx = 0; dx < line; ++dx) {
          EXPECT_EQ(image.pixel(corner + QPoint(dx, dy)), kBlack)
              << "corner " << corner.x() << "," << corner.y() << " of the outline at " << shape.left
              << "," << shape.top;
        }
      }
    }
  }
  // The outline runs along the window's right edge.
  EXPECT_EQ(image.pixel(width - 1, listMiddle), kBlack);
}

// The ink of the "x" in the window is the whole ink of an "x" drawn alone in its font.
TEST(LauncherWindowPixels, TheCloseMarkIsWhole) {
  ShownWindow shown(0);
  const QImage image = shown.Pixels();
  const auto* mark = shown.window().findChild<QLabel*>();
  ASSERT_NE(mark, nullptr);
  const auto inkWidth = [](const QImage& pixels, QRect area) {
    int left = area.right() + 1;
    int right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb pixel = pixels.pixel(x, y);
        if (pixel != kBlue && pixel != kBlack) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return right - left + 1;
  };
  // Left of the mark to the window's right edge, above the list; the outline is no ink.
  const double ratio = shown.Ratio();
  const int span = static_cast<int>(40 * ratio);
  const QRect corner(image.width() - span, 0, span, static_cast<int>(mark->height() * ratio));
  QImage alone(corner.size() * 2, QImage::Format_RGB32);
  alone.setDevicePixelRatio(ratio);
  alone.fill(kBlue);
  {
    QPainter painter(&alone);
    painter.setFont(mark->font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(QPointF(0, 0), QSizeF(alone.size()) / ratio), Qt::AlignCenter,
                     mark->text());
  }
  const int whole = inkWidth(alone, alone.rect());
  EXPECT_GT(whole, 0);
  EXPECT_EQ(inkWidth(image, corner), whole);
}

// Scrolled to the newest row, as the window shows a history, that row sits on the list's
// bottom edge.
TEST(LauncherWindowPixels, TheNewestRowSitsOnTheListsBottomEdge) {
  ShownWindow shown(40);
  QListView& list = shown.list();
  const QModelIndex newest = list.model()->index(39, 0);
  ASSERT_TRUE(newest.isValid());
  EXPECT_EQ(list.visualRect(newest).bottom(), list.viewport()->height() - 1);
  EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
}

}  // namespace
}  // namespace zelvan
