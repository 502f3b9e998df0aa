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

// The menu is the icon's before the icon shows: a tray host may read it only once, when the
// icon comes (Xfce's panel does), and would show its own menu for one set later.
TrayIcon::TrayIcon(const QIcon& icon, const QString& tip) : icon_(icon) {
  icon_.setToolTip(tip);
  show_ = menu_.addAction(QString::fromUtf8(texts::kShowItem));
  hide_ = menu_.addAction(QString::fromUtf8(texts::kHideItem));
  menu_.addSeparator();
  close_ = menu_.addAction(QString::fromUtf8(texts::kCloseItem));
  icon_.setContextMenu(&menu_);
  icon_.show();
}

void TrayIcon::Offer(QObject& owner, std::function<void(Command)> chosen) {
  QObject::connect(show_, &QAction::triggered, &owner, [chosen] { chosen(Command::Show); });
  QObject::connect(hide_, &QAction::triggered, &owner, [chosen] { chosen(Command::Hide); });
  QObject::connect(close_, &QAction::triggered, &owner, [chosen] { chosen(Command::Close); });
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &owner,
                   [chosen = std::move(chosen)](QSystemTrayIcon::ActivationReason reason) {
                     // Hosts that speak StatusNotifierItem report single clicks only.
                     if (reason == QSystemTrayIcon::DoubleClick ||
                         (reason == QSystemTrayIcon::Trigger && StatusNotifierTray())) {
                       chosen(Command::Show);
                     }
                   });
}

}  // namespace zelvan
