#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace zelvan {

// Alt+Space asked of the desktop portal's global shortcuts interface, the one way a program
// gets a global key on Wayland. The desktop may ask the user first, or bind another key; the
// answer comes later, through the portal's Response signal. Every message from the portal is
// read only after its D-Bus signature is checked: one of another shape counts as no answer
// (a reply) or is ignored (a signal).
class PortalHotKey final : public QObject {
  Q_OBJECT

 public:
  // How long the portal is waited for, and how often a lost shortcut is bound again.
  struct Patience {
    // A call the portal does not answer within this, or a session it does not make, fails.
    int answerMs = 10000;
    // A portal that leaves the bus and is not back within this has failed.
    int returnMs = 5000;
    // More bindings again than this within the window means the portal takes each one away
    // at once: the program stops asking.
    int rebinds = 3;
    int rebindWindowMs = 60000;
  };

  // `pressed` gets the activation token that came with the press (empty when none did).
  PortalHotKey(QDBusConnection bus, std::function<void(const std::string&)> pressed,
               Patience patience);
  PortalHotKey(QDBusConnection bus, std::function<void(const std::string&)> pressed)
      : PortalHotKey(std::move(bus), std::move(pressed), Patience()) {}

  // Starts the conversation. `changed` hears whether the shortcut is bound: first the answer
  // (no portal on the bus, a portal without global shortcuts, an error, a refusal, a reply of
  // the wrong shape or none in time all say false), then each change. When the portal's
  // session closes or the portal restarts, the shortcut is bound again: `changed` hears nothing
  // when that works, false when it fails, when the portal leaves and does not come back in
  // time, or when it takes the shortcut away again and again. A portal that comes after a
  // failure is asked again.
  void Register(std::function<void(bool bound)> changed);

  // The program's name for the portal (its .desktop file's), the shortcut's name and the
  // trigger it is offered.
  static constexpr const char* kAppId = "zelvan";
  static constexpr const char* kShortcutId = "show";
  static constexpr const char* kPreferredTrigger = "ALT+space";

 private Q_SLOTS:
  void Responded(const QDBusMessage& response);
  void Activated(const QDBusMessage& signal);
  void ShortcutsChanged(const QDBusMessage& signal);
  void SessionClosed(const QDBusMessage& signal);
  void PortalOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

 private:
  // Where the conversation stands; a request's Response is awaited while the session is made
  // and while the shortcut is bound.
  enum class Step { Idle, Starting, CreatingSession, Binding, Bound };

  void Bind();
  // Binds again after a loss, unless the portal has taken the shortcut away too often of late.
  void BindAgain();
  void CheckInterface();
  void CreateSession();
  void SessionCreated(const QVariantMap& results);
  void BindShortcuts();
  void ShortcutsBound(const QVariantMap& results);
  // Calls the portal; `then` gets the reply unless a later attempt has begun since.
  void Call(const QDBusMessage& call, std::function<void(const QDBusMessage&)> then);
  // Calls the portal with a request handle; Responded gets the request's Response.
  void Request(const QString& method, QList<QVariant> arguments, QVariantMap options, Step step);
  void ListenForResponse(const QString& path);
  void StopListening();
  void FollowSession(const QString& session);
  void ForgetSession();
  void Abandon();
  void Fail();
  void Tell(bool bound);

  QDBusConnection bus_;
  std::function<void(const std::string&)> pressed_;
  Patience patience_;
  std::function<void(bool)> changed_;
  std::optional<bool> told_;  // what `changed_` heard last
  Step step_ = Step::Idle;
  int attempt_ = 0;  // replies to an earlier attempt are dropped
  int requests_ = 0;
  int sessions_ = 0;
  QString requestPath_;  // the request whose Response is awaited
  QString session_;      // the portal's session, once made
  QTimer sessionLate_;   // the session the portal has not made yet
  QTimer portalGone_;    // the portal that left while the shortcut was asked for or bound
  std::deque<std::chrono::steady_clock::time_point> rebinds_;  // within the window
};

}  // namespace zelvan
