#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <string>

namespace zelvan {

// Alt+Space asked of the desktop portal's global shortcuts interface, the one way a program
// gets a global key on Wayland. The desktop may ask the user first, or bind another key; the
// answer comes later, through the portal's Response signal.
class PortalHotKey final : public QObject {
  Q_OBJECT

 public:
  // `pressed` gets the activation token that came with the press (empty when none did).
  PortalHotKey(QDBusConnection bus, std::function<void(const std::string&)> pressed);

  // Starts the conversation; `done` is called once, with whether the shortcut is bound. No
  // portal on the bus, a portal without global shortcuts, an error or a refusal all say false.
  void Register(std::function<void(bool bound)> done);

  // The program's name for the portal (its .desktop file's), the shortcut's name and the
  // trigger it is offered.
  static constexpr const char* kAppId = "zelvan";
  static constexpr const char* kShortcutId = "show";
  static constexpr const char* kPreferredTrigger = "ALT+space";

 private Q_SLOTS:
  void SessionCreated(uint response, const QVariantMap& results);
  void ShortcutsBound(uint response, const QVariantMap& results);
  void Activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                 const QVariantMap& options);

 private:
  void CheckInterface();
  void Call(const QDBusMessage& call, std::function<void(const QDBusMessage&)> then);
  void CreateSession();
  void BindShortcuts();
  // Calls the portal with a request handle; `slot` gets the request's Response signal.
  void Request(const QString& method, QList<QVariant> arguments, QVariantMap options,
               const char* slot);
  void ListenForResponse(const QString& path, const char* slot);
  void StopListening();
  void Finish(bool bound);

  QDBusConnection bus_;
  std::function<void(const std::string&)> pressed_;
  std::function<void(bool)> done_;
  QString requestPath_;  // the request whose Response is awaited
  const char* requestSlot_ = nullptr;
  QString session_;
  int requests_ = 0;
};

}  // namespace zelvan
