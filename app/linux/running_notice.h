#pragma once

#include <QDBusConnection>

#include <functional>

namespace zelvan {

// Tells the user through the desktop's notifications (org.freedesktop.Notifications, offered by
// GNOME, KDE, Xfce and most others) that Zelvan runs and what shows it, where no tray icon
// does; `told` hears whether a notification server took it, within a few seconds.
void TellZelvanRuns(const QDBusConnection& bus, std::function<void(bool told)> told);

}  // namespace zelvan
