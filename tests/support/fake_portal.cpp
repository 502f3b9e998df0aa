// A stand-in for the desktop portal's global shortcuts interface on a test's private session
// bus. It answers as the real portal does (the host registry included) (request objects, Response
// signals) and logs what it was asked, one line per call, to the file given with --log.
//
//   --refuse             answer BindShortcuts with response 1, as when the user says no
//   --without-shortcuts  a portal that lacks the interface altogether
//
// A test presses the shortcut with the method org.zelvan.FakePortal.Press(s id, s token) on
// the portal's object: the portal sends Activated for the last session.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Shortcut {
  QString id;
  QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

Q_DECLARE_METATYPE(Shortcut)

namespace {

class FakePortal final : public QDBusVirtualObject {
 public:
  FakePortal(QString logPath, bool refuse, bool withShortcuts)
      : logPath_(std::move(logPath)), refuse_(refuse), withShortcuts_(withShortcuts) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
      if (!withShortcuts_ || arguments.value(0).toString() != kInterface) {
        return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"));
      }
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
      return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.host.portal.Registry") &&
        member == QLatin1String("Register")) {
      Log(QStringLiteral("Register app_id=%1").arg(arguments.value(0).toString()));
      bus.send(message.createReply());
      return true;
    }
    if (message.interface() == QLatin1String("org.zelvan.FakePortal") &&
        member == QLatin1String("Press")) {
      return Press(message, bus);
    }
    if (!withShortcuts_ || message.interface() != kInterface) {
      return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
    if (member == QLatin1String("CreateSession")) {
      session_ = kPath + QStringLiteral("/session/") + Sender(message) + QLatin1Char('/') +
                 options.value(QStringLiteral("session_handle_token")).toString();
      Log(QStringLiteral("CreateSession session_handle_token=%1")
              .arg(options.value(QStringLiteral("session_handle_token")).toString()));
      return Respond(message, bus, options, 0, {{QStringLiteral("session_handle"), session_}});
    }
    if (member == QLatin1String("BindShortcuts")) {
      const QString session = arguments.value(0).value<QDBusObjectPath>().path();
      const auto shortcuts = qdbus_cast<QList<Shortcut>>(arguments.value(1));
      QList<Shortcut> bound;
      for (const Shortcut& shortcut : shortcuts) {
        Log(QStringLiteral("BindShortcuts session=%1 id=%2 preferred_trigger=%3 description=%4")
                .arg(session == session_ ? QStringLiteral("ours") : session, shortcut.id,
                     shortcut.properties.value(QStringLiteral("preferred_trigger")).toString(),
                     shortcut.properties.value(QStringLiteral("description")).toString()));
        bound.append({shortcut.id,
                      {{QStringLiteral("description"),
                        shortcut.properties.value(QStringLiteral("description"))},
                       {QStringLiteral("trigger_description"), QStringLiteral("Alt+Space")}}});
      }
      if (refuse_) return Respond(message, bus, options, 1, {});
      return Respond(message, bus, options, 0,
                     {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
    }
    return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
  }

 private:
  // The request path the real portal uses: the caller's unique name without the colon, dots
  // made underscores.
  static QString Sender(const QDBusMessage& message) {
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
  }

  bool Respond(const QDBusMessage& message, const QDBusConnection& bus, const QVariantMap& options,
               uint response, const QVariantMap& results) {
    const QString path = kPath + QStringLiteral("/request/") + Sender(message) + QLatin1Char('/') +
                         options.value(QStringLiteral("handle_token")).toString();
    bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response << results;
    bus.send(signal);
    return true;
  }

  bool Press(const QDBusMessage& message, const QDBusConnection& bus) {
    if (session_.isEmpty()) {
      return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    }
    const QString id = message.arguments().value(0).toString();
    const QString token = message.arguments().value(1).toString();
    Log(QStringLiteral("Press id=%1").arg(id));
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
    QVariantMap options;
    if (!token.isEmpty()) options.insert(QStringLiteral("activation_token"), token);
    signal << QVariant::fromValue(QDBusObjectPath(session_)) << id
           << static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch()) << options;
    bus.send(signal);
    bus.send(message.createReply());
    return true;
  }

  static bool Fail(const QDBusMessage& message, const QDBusConnection& bus, const QString& error) {
    bus.send(message.createErrorReply(error, QStringLiteral("not here")));
    return true;
  }

  void Log(const QString& line) const {
    if (logPath_.isEmpty()) return;
    QFile log(logPath_);
    if (log.open(QIODevice::Append)) log.write((line + QLatin1Char('\n')).toUtf8());
  }

  QString logPath_;
  bool refuse_;
  bool withShortcuts_;
  QString session_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<QList<Shortcut>>();
  const QStringList arguments = QCoreApplication::arguments();
  const qsizetype log = arguments.indexOf(QStringLiteral("--log"));
  FakePortal portal(log > 0 ? arguments.value(log + 1) : QString(),
                    arguments.contains(QStringLiteral("--refuse")),
                    !arguments.contains(QStringLiteral("--without-shortcuts")));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(kPath, &portal) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "fake portal: cannot take the portal's name: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  return QCoreApplication::exec();
}
