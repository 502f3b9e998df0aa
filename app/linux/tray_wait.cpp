/*
 * Finds out whether a tray can take the icon by asking Qt and then the session bus, and repeats
 * the question on a timer until the answer is yes or the deadline passes.
 */
#include "app/linux/tray_wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

namespace zelvan {

namespace {

// How often the tray is looked for while it is waited for: a few cheap questions a second.
constexpr int kLookEveryMs = 100;

bool StatusNotifierHostThere() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  // The connection is checked first because interface() can be null without one. Asking for the
  // owner first also keeps the call below from making the bus start a watcher.
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher)) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(
      watcher, QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
  // This blocks the calling thread for up to 500 ms; a late or failed reply counts as no host.
  const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 500);
  return reply.isValid() && reply.value().variant().toBool();
}

}  // namespace

bool TrayWait::TrayThere() {
  return QSystemTrayIcon::isSystemTrayAvailable() || StatusNotifierHostThere();
}

void TrayWait::WhenKnown(std::function<void()> known) const {
  if (TrayThere() || deadline_.hasExpired()) {
    known();
    return;
  }
  auto* look = new QTimer;
  look->setInterval(kLookEveryMs);
  // The timer has no parent and deletes itself. The lambda holds copies of the deadline and
  // `known`, so the TrayWait may be gone before it fires.
  QObject::connect(look, &QTimer::timeout, look,
                   [look, deadline = deadline_, known = std::move(known)] {
                     if (!TrayThere() && !deadline.hasExpired()) return;
                     look->stop();
                     look->deleteLater();
                     known();
                   });
  look->start();
}

}  // namespace zelvan
