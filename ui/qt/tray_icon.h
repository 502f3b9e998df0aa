#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>

class QIcon;
class QObject;
class QString;

namespace zelvan {

// The tray icon with its tooltip and its menu Show, Hide, a separator, Close. It shows from
// creation, menu and all, before the window exists, so that a starting copy is up sooner; the
// owner given to Offer receives what the user chose: a menu item, or Show for a double click
// on the icon. A choice made before Offer does nothing.
class TrayIcon {
 public:
  enum class Command { Show, Hide, Close };

  TrayIcon(const QIcon& icon, const QString& tip);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Gives the icon its menu and double click; `chosen` is called while `owner` lives.
  void Offer(QObject& owner, std::function<void(Command)> chosen);

  // Takes the icon out of the tray, as the program ends.
  void Hide() { icon_.hide(); }

  // The menu the icon carries (from its creation on).
  const QMenu* Menu() const { return icon_.contextMenu(); }

 private:
  // The menu first: the icon, destroyed before it, never holds a menu that is gone.
  QMenu menu_;
  QAction* show_ = nullptr;
  QAction* hide_ = nullptr;
  QAction* close_ = nullptr;
  QSystemTrayIcon icon_;
};

}  // namespace zelvan
