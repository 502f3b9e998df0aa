#include "app/linux/tray_icon_shown.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace zelvan {

namespace {

// Watches the icon's windows for their first paint, and stops watching at the first.
class FirstPaint final : public QObject {
  Q_OBJECT

 public:
  explicit FirstPaint(std::function<void()> next) : next_(std::move(next)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // After the paint: the window shows what it painted once the handler returns.
    if (event->type() == QEvent::Paint) Done();
    return QObject::eventFilter(watched, event);
  }

  void Done() {
    if (!next_) return;
    QTimer::singleShot(0, std::exchange(next_, nullptr));
    deleteLater();  // stops the watching with it
  }

 private:
  std::function<void()> next_;
};

}  // namespace

void WhenTrayIconShown(std::function<void()> next, std::chrono::milliseconds patience) {
  // Before the launcher's window exists, the only windows are the icon's own.
  const QWidgetList windows = QApplication::topLevelWidgets();
  auto* watch = new FirstPaint(std::move(next));
  for (QWidget* window : windows) window->installEventFilter(watch);
  if (windows.isEmpty()) {
    watch->Done();
  } else {
    QTimer::singleShot(patience, watch, &FirstPaint::Done);
  }
}

}  // namespace zelvan

#include "tray_icon_shown.moc"
