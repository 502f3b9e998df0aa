#include "app/linux/gnome_overview.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariant>

#include <utility>

namespace zelvan {

void LeaveGnomeOverview(const QDBusConnection& bus, std::function<void()> left) {
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
  call << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
       << QVariant::fromValue(QDBusVariant(false));
  call.setAutoStartService(false);  // a shell that is not running is not started for this
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [left = std::move(left)](QDBusPendingCallWatcher* answered) {
                     if (!answered->isError() && left) left();
                     answered->deleteLater();
                   });
}

}  // namespace zelvan
