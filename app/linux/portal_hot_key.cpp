#include "app/linux/portal_hot_key.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <utility>

namespace zelvan {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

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

// The session handle is a string by the interface's word; some portals send an object path.
QString HandleText(const QVariant& value) {
  if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  return value.toString();
}

}  // namespace

}  // namespace zelvan

Q_DECLARE_METATYPE(zelvan::PortalShortcut)

namespace zelvan {

PortalHotKey::PortalHotKey(QDBusConnection bus, std::function<void(const std::string&)> pressed)
    : bus_(std::move(bus)), pressed_(std::move(pressed)) {
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
}

void PortalHotKey::Register(std::function<void(bool)> done) {
  done_ = std::move(done);
  if (!bus_.isConnected()) return Finish(false);
  // Newer portals learn a program's name (that of its .desktop file) this way, before any
  // other call; older ones lack the interface, which changes nothing.
  QDBusMessage registry = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
      QStringLiteral("Register"));
  registry << QString::fromLatin1(kAppId) << QVariantMap();
  Call(registry, [this](const QDBusMessage&) { CheckInterface(); });
}

void PortalHotKey::CheckInterface() {
  // A portal without the interface (or none at all) answers this with an error.
  QDBusMessage version = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  version << kInterface << QStringLiteral("version");
  Call(version, [this](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return Finish(false);
    CreateSession();
  });
}

void PortalHotKey::Call(const QDBusMessage& call, std::function<void(const QDBusMessage&)> then) {
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [then = std::move(then)](QDBusPendingCallWatcher* reply) {
            reply->deleteLater();
            then(reply->reply());
          });
}

void PortalHotKey::CreateSession() {
  Request(QStringLiteral("CreateSession"), {},
          {{QStringLiteral("session_handle_token"), QStringLiteral("zelvan")}},
          SLOT(SessionCreated(uint, QVariantMap)));
}

void PortalHotKey::SessionCreated(uint response, const QVariantMap& results) {
  StopListening();
  session_ = HandleText(results.value(QStringLiteral("session_handle")));
  if (response != 0 || session_.isEmpty()) return Finish(false);
  bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
               SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  BindShortcuts();
}

void PortalHotKey::BindShortcuts() {
  const QList<PortalShortcut> shortcuts{
      {QString::fromLatin1(kShortcutId),
       {{QStringLiteral("description"), QStringLiteral("Show the Zelvan window")},
        {QStringLiteral("preferred_trigger"), QString::fromLatin1(kPreferredTrigger)}}}};
  Request(
      QStringLiteral("BindShortcuts"),
      {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
      {}, SLOT(ShortcutsBound(uint, QVariantMap)));
}

void PortalHotKey::ShortcutsBound(uint response, const QVariantMap& results) {
  StopListening();
  if (response != 0) return Finish(false);
  QList<PortalShortcut> bound;
  const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
  if (shortcuts.canConvert<QDBusArgument>()) {
    shortcuts.value<QDBusArgument>() >> bound;
  }
  const bool ours = std::any_of(bound.cbegin(), bound.cend(), [](const PortalShortcut& s) {
    return s.id == QLatin1String(kShortcutId);
  });
  Finish(ours);
}

void PortalHotKey::Activated(const QDBusObjectPath& session, const QString& shortcutId,
                             qulonglong /*timestamp*/, const QVariantMap& options) {
  if (session.path() != session_ || shortcutId != QLatin1String(kShortcutId)) return;
  pressed_(options.value(QStringLiteral("activation_token")).toString().toStdString());
}

void PortalHotKey::Request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                           const char* slot) {
  // The Response signal may come before the call's reply: listen on the path the portal will
  // use before asking.
  const QString token = QStringLiteral("zelvan%1").arg(++requests_);
  options.insert(QStringLiteral("handle_token"), token);
  ListenForResponse(RequestPath(bus_, token), slot);

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  arguments.append(options);
  call.setArguments(arguments);
  Call(call, [this, slot](const QDBusMessage& reply) {
    if (requestSlot_ != slot) return;  // answered already
    if (reply.type() == QDBusMessage::ErrorMessage) {
      StopListening();
      return Finish(false);
    }
    // An older portal may put the request elsewhere; follow it there.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != requestPath_) {
      StopListening();
      ListenForResponse(handle, slot);
    }
  });
}

void PortalHotKey::ListenForResponse(const QString& path, const char* slot) {
  requestPath_ = path;
  requestSlot_ = slot;
  bus_.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this, slot);
}

void PortalHotKey::StopListening() {
  if (!requestSlot_) return;
  bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                  requestSlot_);
  requestSlot_ = nullptr;
}

void PortalHotKey::Finish(bool bound) {
  if (auto done = std::exchange(done_, nullptr)) done(bound);
}

}  // namespace zelvan
