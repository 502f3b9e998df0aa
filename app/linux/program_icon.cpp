#include "app/linux/program_icon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace zelvan {

namespace {

constexpr std::array kDrawnSizes{16, 24, 32, 48, 64, 72, 96, 128};

int DrawingFor(const QSize& size) {
  const int side = std::max(size.width(), size.height());
  for (int drawn : kDrawnSizes) {
    if (drawn >= side) return drawn;
  }
  return kDrawnSizes.back();
}

// The size the image for `size` has: the drawing's, scaled down to fit when it is larger.
QSize FittedSize(const QSize& size) {
  const QSize drawn(DrawingFor(size), DrawingFor(size));
  if (drawn.width() <= size.width() && drawn.height() <= size.height()) return drawn;
  return drawn.scaled(size, Qt::KeepAspectRatio);
}

// Every mode and state looks the same: the icon is only ever shown enabled.
class ProgramIconEngine final : public QIconEngine {
 public:
  QIconEngine* clone() const override { return new ProgramIconEngine; }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int drawn : kDrawnSizes) sizes.append(QSize(drawn, drawn));
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return FittedSize(size);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    return QPixmap::fromImage(ProgramIconImage(size));
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap image = pixmap(rect.size() * ratio, mode, state);
    image.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, image);
  }
};

}  // namespace

QIcon ProgramIcon() { return QIcon(new ProgramIconEngine); }

QImage ProgramIconImage(const QSize& size) {
  if (size.isEmpty()) return {};
  // Read as PNG without asking the image plugins about the file, which would load them all.
  QImageReader reader(QStringLiteral(":/icons/zelvan-%1.png").arg(DrawingFor(size)), "png");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  const QSize fitted = FittedSize(size);
  if (image.size() != fitted) {
    // Premultiplied, as a pixmap holds it, so that smoothing draws no colour from clear pixels.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

}  // namespace zelvan
