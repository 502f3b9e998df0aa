/*
 * Shows the tray icon at once and later, through Offer, turns menu choices and icon clicks into
 * one callback that takes a Command. A second Offer would append the menu items again and add
 * another click handler.
 */
#include "ui/qt/tray_icon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QString>

#include <utility>

#include "core/user_texts.h"

namespace zelvan {

namespace {

// Whether Qt shows the tray icon through a StatusNotifierItem host (KDE, AppIndicator).
bool StatusNotifierTray() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  // isConnected comes first, as interface() is null without a bus connection.
  return bus.isConnected() &&
         bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& icon, const QString& tip) : icon_(icon) {
  icon_.setToolTip(tip);
  icon_.show();
}

// `owner` is the context object of these connections, so Qt cuts them when it is destroyed and
// `chosen` is not called after that.
void TrayIcon::Offer(QObject& owner, std::function<void(Command)> chosen) {
  QObject::connect(menu_.addAction(QString::fromUtf8(texts::kShowItem)), &QAction::triggered,
                   &owner, [chosen] { chosen(Command::Show); });
  QObject::connect(menu_.addAction(QString::fromUtf8(texts::kHideItem)), &QAction::triggered,
                   &owner, [chosen] { chosen(Command::Hide); });
  menu_.addSeparator();
  QObject::connect(menu_.addAction(QString::fromUtf8(texts::kCloseItem)), &QAction::triggered,
                   &owner, [chosen] { chosen(Command::Close); });

  icon_.setContextMenu(&menu_);
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &owner,
                   [chosen = std::move(chosen)](QSystemTrayIcon::ActivationReason reason) {
                     // Hosts that speak StatusNotifierItem report single clicks only.
                     if (reason == QSystemTrayIcon::DoubleClick ||
                         (reason == QSystemTrayIcon::Trigger && StatusNotifierTray())) {
                       // The host is looked up at each single click, so one that starts later
                       // still counts; on other trays a single click does nothing.
                       chosen(Command::Show);
                     }
                   });
}

}  // namespace zelvan
