#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

#include "app/linux/overview_leaving.h"

namespace zelvan {

// Leaves GNOME Shell's Overview for a show where it is open: a window that shows there stays
// unseen behind it and the keys typed go to its search. The shell activates no window while
// the Overview holds the keyboard, so the show's `left` runs once the shell says it is gone,
// that the window may ask for the keyboard again; not where the Overview was closed at the
// show, nor once the window has lost the keyboard or hidden, nor when no word comes within a
// few seconds. Nothing waits meanwhile.
class GnomeOverview final : public QObject {
  Q_OBJECT

 public:
  // Owned by `window`, whose losing the keyboard or hiding it watches.
  GnomeOverview(QDBusConnection bus, QObject& window);

  void LeaveForShow(std::function<void()> left);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void Changed(const QString& interface, const QVariantMap& changed, const QStringList&);

 private:
  void Leave(bool listen, std::function<void()> left);
  void StopListening();

  QDBusConnection bus_;
  OverviewLeaving leaving_;
  std::function<void()> left_;
  QTimer patience_;
};

}  // namespace zelvan
