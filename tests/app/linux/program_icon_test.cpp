/*
 * Compares the icon images the program hands out, pixel by pixel, with the drawings in its Qt
 * resources or with copies shrunk here.
 */
#include "app/linux/program_icon.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

QImage Drawing(int size) { return QImage(QStringLiteral(":/icons/zelvan-%1.png").arg(size)); }

// The expected image must be made with the same pixel format and smooth scaling as the program's,
// or the comparison fails.
QImage Shrunk(int drawing, int size) {
  return Drawing(drawing)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST(ProgramIcon, OffersEveryDrawnSizeAsItsOwnDrawing) {
  const QList<QSize> sizes = ProgramIcon().availableSizes();
  ASSERT_EQ(sizes.size(), 8);
  for (const QSize& size : sizes) {
    const QImage drawing = Drawing(size.width());
    ASSERT_FALSE(drawing.isNull()) << size.width();
    EXPECT_EQ(ProgramIconImage(size), drawing) << size.width();
  }
}

TEST(ProgramIcon, OtherSizesShrinkTheNextLargerDrawingAndNothingIsEnlarged) {
  EXPECT_EQ(ProgramIconImage(QSize(22, 22)), Shrunk(24, 22));
  // The longer side, 30, picks the drawing of 32, and the shorter, 20, sets the size of the square
  // result.
  EXPECT_EQ(ProgramIconImage(QSize(30, 20)), Shrunk(32, 20));
  EXPECT_EQ(ProgramIconImage(QSize(256, 256)), Drawing(128));
  EXPECT_TRUE(ProgramIconImage(QSize(0, 0)).isNull());
}

}  // namespace
}  // namespace zelvan
