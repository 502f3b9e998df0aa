#include "app/linux/portal_hot_key.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QMetaType>

#include <algorithm>
#include <utility>

#include "core/user_texts.h"

namespace zelvan {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The shapes read from the portal: a request's handle, its Response (code and results), a
// press, a change of the bound shortcuts, and the shortcut list those and BindShortcuts carry.
const QLatin1String kHandleSignature("o");
const QLatin1String kResponseSignature("ua{sv}");
const QLatin1String kActivatedSignature("osta{sv}");
const QLatin1String kShortcutsChangedSignature("oa(sa{sv})");
const QLatin1String kShortcutListSignature("a(sa{sv})");

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

// The portal's own rule for where a request lives: the caller's unique name without its
// colon, dots made underscores, then the token the caller chose.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// D-Bus's rule for an object path: "/" alone, or "/" before each of one or more non-empty
// runs of ASCII letters, digits and underscores.
bool IsObjectPath(const QString& text) {
  if (text == QLatin1String("/")) return true;
  if (!text.startsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('/'))) return false;
  QChar previous;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool word = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                      (u >= u'0' && u <= u'9') || u == u'_';
    if (!word && (u != u'/' || previous == QLatin1Char('/'))) return false;
    previous = c;
  }
  return true;
}

// The session handle of CreateSession's results: a string by the interface's word, an object
// path from some portals; empty when it is missing, of another type or no object path.
QString SessionHandle(const QVariantMap& results) {
  const QVariant handle = results.value(QStringLiteral("session_handle"));
  QString path;
  if (handle.metaType() == QMetaType::fromType<QString>()) path = handle.toString();
  if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    path = handle.value<QDBusObjectPath>().path();
  }
  return IsObjectPath(path) ? path : QString();
}

// A shortcut list as D-Bus gave it, or nothing when it is not an a(sa{sv}): unpacking one of
// another shape as that would read past what libdbus holds.
std::optional<QList<PortalShortcut>> Shortcuts(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto argument = value.value<QDBusArgument>();
  if (argument.currentSignature() != kShortcutListSignature) return std::nullopt;
  QList<PortalShortcut> shortcuts;
  argument >> shortcuts;
  return shortcuts;
}

bool HasOurs(const QList<PortalShortcut>& shortcuts) {
  return std::any_of(shortcuts.cbegin(), shortcuts.cend(), [](const PortalShortcut& s) {
    return s.id == QLatin1String(PortalHotKey::kShortcutId);
  });
}

}  // namespace

}  // namespace zelvan

Q_DECLARE_METATYPE(zelvan::PortalShortcut)

namespace zelvan {

PortalHotKey::PortalHotKey(QDBusConnection bus, std::function<void(const std::string&)> pressed,
                           Patience patience)
    : bus_(std::move(bus)), pressed_(std::move(pressed)), patience_(patience) {
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  sessionLate_.setSingleShot(true);
  connect(&sessionLate_, &QTimer::timeout, this, [this] {
    if (step_ == Step::CreatingSession) Fail();
  });
  portalGone_.setSingleShot(true);
  connect(&portalGone_, &QTimer::timeout, this, &PortalHotKey::Fail);
}

void PortalHotKey::Register(std::function<void(bool)> changed) {
  changed_ = std::move(changed);
  if (!bus_.isConnected()) return Tell(false);
  // A session ends with the portal that made it: one that restarts knows nothing of ours.
  auto* watcher =
      new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &PortalHotKey::PortalOwnerChanged);
  // Slots that take the whole message get every shape, to check before reading it.
  bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
               SLOT(Activated(QDBusMessage)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
               SLOT(ShortcutsChanged(QDBusMessage)));
  Bind();
}

void PortalHotKey::Bind() {
  Abandon();
  step_ = Step::Starting;
  // Newer portals learn a program's name (that of its .desktop file) this way, before any
  // other call; older ones lack the interface, which changes nothing.
  QDBusMessage registry = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
      QStringLiteral("Register"));
  registry << QString::fromLatin1(kAppId) << QVariantMap();
  Call(registry, [this](const QDBusMessage& reply) {
    // An error is a portal without the registry; no answer at all is a portal that hangs.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
      return Fail();
    }
    CheckInterface();
  });
}

void PortalHotKey::BindAgain() {
  const auto now = std::chrono::steady_clock::now();
  while (!rebinds_.empty() &&
         now - rebinds_.front() >= std::chrono::milliseconds(patience_.rebindWindowMs)) {
    rebinds_.pop_front();
  }
  // A portal that ends every session it grants would be asked without end.
  if (rebinds_.size() >= static_cast<std::size_t>(patience_.rebinds)) return Fail();
  rebinds_.push_back(now);
  Bind();
}

void PortalHotKey::CheckInterface() {
  // A portal without the interface (or none at all) answers this with an error.
  QDBusMessage version = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  version << kInterface << QStringLiteral("version");
  Call(version, [this](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return Fail();
    CreateSession();
  });
}

void PortalHotKey::Call(const QDBusMessage& call, std::function<void(const QDBusMessage&)> then) {
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, patience_.answerMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, attempt = attempt_, then = std::move(then)](QDBusPendingCallWatcher* reply) {
            reply->deleteLater();
            if (attempt == attempt_) then(reply->reply());
          });
}

void PortalHotKey::CreateSession() {
  // Each session has a name of its own, so that a late Closed of one cannot end the next.
  const QString token =
      ++sessions_ == 1 ? QStringLiteral("zelvan") : QStringLiteral("zelvan%1").arg(sessions_);
  Request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
          Step::CreatingSession);
}

void PortalHotKey::SessionCreated(const QVariantMap& results) {
  const QString session = SessionHandle(results);
  if (session.isEmpty()) return Fail();
  FollowSession(session);
  BindShortcuts();
}

void PortalHotKey::BindShortcuts() {
  const QList<PortalShortcut> shortcuts{
      {QString::fromLatin1(kShortcutId),
       {{QStringLiteral("description"), QString::fromUtf8(texts::kShortcutDescription)},
        {QStringLiteral("preferred_trigger"), QString::fromLatin1(kPreferredTrigger)}}}};
  Request(
      QStringLiteral("BindShortcuts"),
      {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
      {}, Step::Binding);
}

void PortalHotKey::ShortcutsBound(const QVariantMap& results) {
  const auto shortcuts = Shortcuts(results.value(QStringLiteral("shortcuts")));
  if (!shortcuts || !HasOurs(*shortcuts)) return Fail();
  step_ = Step::Bound;
  Tell(true);
}

void PortalHotKey::Responded(const QDBusMessage& response) {
  if (response.path() != requestPath_) return;  // a request given up on
  sessionLate_.stop();
  StopListening();
  const QList<QVariant> arguments = response.arguments();
  if (response.signature() != kResponseSignature || arguments.at(0).toUInt() != 0) return Fail();
  const auto results = qdbus_cast<QVariantMap>(arguments.at(1));
  if (step_ == Step::CreatingSession) return SessionCreated(results);
  if (step_ == Step::Binding) return ShortcutsBound(results);
}

void PortalHotKey::Activated(const QDBusMessage& signal) {
  if (signal.signature() != kActivatedSignature || session_.isEmpty()) return;
  const QList<QVariant> arguments = signal.arguments();
  if (arguments.at(0).value<QDBusObjectPath>().path() != session_ ||
      arguments.at(1).toString() != QLatin1String(kShortcutId)) {
    return;
  }
  // A token that is not a string is none; the press still counts.
  const QVariant token =
      qdbus_cast<QVariantMap>(arguments.at(3)).value(QStringLiteral("activation_token"));
  pressed_(token.metaType() == QMetaType::fromType<QString>() ? token.toString().toStdString()
                                                              : std::string());
}

void PortalHotKey::ShortcutsChanged(const QDBusMessage& signal) {
  if (signal.signature() != kShortcutsChangedSignature || step_ != Step::Bound) return;
  const QList<QVariant> arguments = signal.arguments();
  if (arguments.at(0).value<QDBusObjectPath>().path() != session_) return;
  // The desktop's settings may have taken the shortcut away, or given it back.
  if (const auto shortcuts = Shortcuts(arguments.at(1))) Tell(HasOurs(*shortcuts));
}

void PortalHotKey::SessionClosed(const QDBusMessage& signal) {
  // Its details are not read: that it came is the news, whatever its shape.
  if (session_.isEmpty() || signal.path() != session_) return;
  // A bound session that ends is made again; one that ends while it is being bound is the
  // portal's answer, and asking again would ask the user again.
  if (step_ == Step::Bound) {
    ForgetSession();  // closed already: not to be closed again if the program gives up
    return BindAgain();
  }
  Fail();
}

void PortalHotKey::PortalOwnerChanged(const QString& /*service*/, const QString& oldOwner,
                                      const QString& newOwner) {
  if (!oldOwner.isEmpty()) {
    // The session went with the portal; a portal that stays away has failed.
    const bool asked = step_ != Step::Idle;
    Abandon();
    if (asked && newOwner.isEmpty()) portalGone_.start(patience_.returnMs);
  }
  if (!newOwner.isEmpty()) {
    portalGone_.stop();
    BindAgain();
  }
}

void PortalHotKey::Request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                           Step step) {
  // The Response signal may come before the call's reply: listen on the path the portal will
  // use before asking.
  const QString token = QStringLiteral("zelvan%1").arg(++requests_);
  options.insert(QStringLiteral("handle_token"), token);
  step_ = step;
  ListenForResponse(RequestPath(bus_, token));
  // Making a session asks the user nothing: its Response comes at once or never. A bind's may
  // wait on the user's answer.
  if (step == Step::CreatingSession) sessionLate_.start(patience_.answerMs);

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  arguments.append(options);
  call.setArguments(arguments);
  Call(call, [this, step](const QDBusMessage& reply) {
    if (step_ != step) return;  // answered already
    if (reply.type() == QDBusMessage::ErrorMessage || reply.signature() != kHandleSignature) {
      return Fail();
    }
    // An older portal may put the request elsewhere; follow it there.
    const QString handle = reply.arguments().at(0).value<QDBusObjectPath>().path();
    if (handle != requestPath_) ListenForResponse(handle);
  });
}

void PortalHotKey::ListenForResponse(const QString& path) {
  StopListening();
  requestPath_ = path;
  bus_.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
               SLOT(Responded(QDBusMessage)));
}

void PortalHotKey::StopListening() {
  if (requestPath_.isEmpty()) return;
  bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(Responded(QDBusMessage)));
  requestPath_.clear();
}

void PortalHotKey::FollowSession(const QString& session) {
  session_ = session;
  bus_.connect(kService, session_, kSessionInterface, QStringLiteral("Closed"), this,
               SLOT(SessionClosed(QDBusMessage)));
}

void PortalHotKey::ForgetSession() {
  if (session_.isEmpty()) return;
  bus_.disconnect(kService, session_, kSessionInterface, QStringLiteral("Closed"), this,
                  SLOT(SessionClosed(QDBusMessage)));
  session_.clear();
}

// Drops the attempt under way: its replies and its Response change nothing from now on.
void PortalHotKey::Abandon() {
  ++attempt_;
  sessionLate_.stop();
  StopListening();
  ForgetSession();
  step_ = Step::Idle;
}

void PortalHotKey::Fail() {
  // A session the portal made for nothing is closed rather than left open.
  if (!session_.isEmpty()) {
    bus_.send(QDBusMessage::createMethodCall(kService, session_, kSessionInterface,
                                             QStringLiteral("Close")));
  }
  Abandon();
  Tell(false);
}

// Called last wherever it is called: the program may answer with a modal report, whose event
// loop delivers the portal's next messages before this returns.
void PortalHotKey::Tell(bool bound) {
  if (told_ == bound) return;
  told_ = bound;
  if (changed_) changed_(bound);
}

}  // namespace zelvan
