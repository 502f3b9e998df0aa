// A stand-in for the desktop portal's global shortcuts interface on a test's private session
// bus. It answers as the real portal does (the host registry included) (request objects, Response
// signals, the session's Close; errors named as the real one names them; signals sent to the
// session's owner alone) and logs what it was asked, one line per call, to the file given with
// --log.
//
//   --refuse             answer BindShortcuts with response 1, then close the session, as when
//                        the user says no
//   --bind-nothing       answer BindShortcuts with success and no shortcut, as KDE's back end
//                        5.27 does (it takes shortcuts only from an option of CreateSession that
//                        the portal 1.16 does not pass on)
//   --without-shortcuts  a portal that lacks the interface altogether
//   --without-registry   a portal without the host registry, as before 1.19
//   --malformed SHAPE    spoil one answer (a name from Malformations() below)
//   --after-grant WHAT   after granting every BindShortcuts: "close" the session, or "quit"
//                        (leave the bus and end, as a portal that dies)
//   --silent METHOD      take every call of METHOD (Register, CreateSession or BindShortcuts)
//                        and answer none, as a portal that hangs
//
// A test steers it with methods of org.zelvan.FakePortal on the portal's object:
//   Press(s id, s token)   Activated for the open session
//   Send(s shape)          a signal of a wrong shape (a name from OddSignals() below)
//   ChangeShortcuts(as)    ShortcutsChanged for the open session, with these ids bound
//   CloseSession()         the open session's Closed, as when the desktop ends it
//   Refuse(s how)          from now on refuse BindShortcuts: "answer-then-close", or
//                          "close-then-answer" (the session's Closed before the Response),
//                          "bind-nothing" (as --bind-nothing), or "" to stop refusing
//   Quit()                 gives up the portal's name and ends, as a portal that restarts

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
#include <QMap>

#include <cstdio>
#include <functional>
#include <map>
#include <utility>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
// The two orders in which a refusing portal answers and closes the session.
const QString kAnswerThenClose = QStringLiteral("answer-then-close");
const QString kCloseThenAnswer = QStringLiteral("close-then-answer");
const QString kBindNothing = QStringLiteral("bind-nothing");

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

// A shortcut list of the wrong shape, a(ss).
struct Pair {
  QString first;
  QString second;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Pair& pair) {
  argument.beginStructure();
  argument << pair.first << pair.second;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Pair& pair) {
  argument.beginStructure();
  argument >> pair.first >> pair.second;
  argument.endStructure();
  return argument;
}

using TextMap = QMap<QString, QString>;

// A shortcut list whose properties are a{ss}, not a{sv}: a(sa{ss}).
struct TextShortcut {
  QString id;
  TextMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TextShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TextShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(Pair)
Q_DECLARE_METATYPE(TextShortcut)

namespace {

QVariant Path(const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); }

QVariant BoundList(const QStringList& ids) {
  QList<Shortcut> bound;
  for (const QString& id : ids) {
    bound.append({id, {{QStringLiteral("trigger_description"), QStringLiteral("Alt+Space")}}});
  }
  return QVariant::fromValue(bound);
}

// What an answer is made of before it is sent: the request's path, the method's reply (the
// request handle) and the arguments of the request's Response signal.
struct Answer {
  QString path;
  QVariantList reply;
  QVariantList response;
};

// The request lives elsewhere than the caller's rule says, and the reply names it with a
// string, not an object path: the caller can neither follow it nor find it.
void MisplaceRequest(Answer& answer) {
  answer.path += QStringLiteral("_elsewhere");
  answer.reply = {answer.path};
}

// A wrong shape for one method's answer: the method, and what it does to the right answer.
struct Malformation {
  QString method;
  std::function<void(Answer&)> spoil;
};

void SetResult(Answer& answer, const QString& key, const QVariant& value) {
  answer.response[1] = QVariantMap{{key, value}};
}

const std::map<QString, Malformation>& Malformations() {
  static const std::map<QString, Malformation> shapes{
      {QStringLiteral("create-code-text"),
       {QStringLiteral("CreateSession"), [](Answer& a) { a.response[0] = QStringLiteral("0"); }}},
      {QStringLiteral("create-results-missing"),
       {QStringLiteral("CreateSession"), [](Answer& a) { a.response.removeLast(); }}},
      {QStringLiteral("create-results-text"),
       {QStringLiteral("CreateSession"),
        [](Answer& a) {
          a.response[1] = QVariant::fromValue(
              TextMap{{QStringLiteral("session_handle"),
                       a.response[1].toMap().value(QStringLiteral("session_handle")).toString()}});
        }}},
      {QStringLiteral("create-handle-text"), {QStringLiteral("CreateSession"), MisplaceRequest}},
      {QStringLiteral("session-handle-missing"),
       {QStringLiteral("CreateSession"), [](Answer& a) { a.response[1] = QVariantMap(); }}},
      {QStringLiteral("session-handle-number"),
       {QStringLiteral("CreateSession"),
        [](Answer& a) { SetResult(a, QStringLiteral("session_handle"), 7u); }}},
      {QStringLiteral("session-handle-list"),
       {QStringLiteral("CreateSession"),
        [](Answer& a) {
          SetResult(a, QStringLiteral("session_handle"), QStringList{QStringLiteral("/a")});
        }}},
      {QStringLiteral("session-handle-not-a-path"),
       {QStringLiteral("CreateSession"),
        [](Answer& a) {
          SetResult(a, QStringLiteral("session_handle"), QStringLiteral("not a path"));
        }}},
      {QStringLiteral("bind-code-int32"),
       {QStringLiteral("BindShortcuts"), [](Answer& a) { a.response[0] = 0; }}},
      {QStringLiteral("bind-results-list"),
       {QStringLiteral("BindShortcuts"),
        [](Answer& a) { a.response[1] = QStringList{QStringLiteral("shortcuts")}; }}},
      {QStringLiteral("bind-handle-text"), {QStringLiteral("BindShortcuts"), MisplaceRequest}},
      {QStringLiteral("shortcuts-missing"),
       {QStringLiteral("BindShortcuts"), [](Answer& a) { a.response[1] = QVariantMap(); }}},
      {QStringLiteral("shortcuts-pairs"),
       {QStringLiteral("BindShortcuts"),
        [](Answer& a) {
          SetResult(
              a, QStringLiteral("shortcuts"),
              QVariant::fromValue(QList<Pair>{{QStringLiteral("show"), QStringLiteral("x")}}));
        }}},
      {QStringLiteral("shortcuts-text-properties"),
       {QStringLiteral("BindShortcuts"),
        [](Answer& a) {
          SetResult(a, QStringLiteral("shortcuts"),
                    QVariant::fromValue(QList<TextShortcut>{
                        {QStringLiteral("show"),
                         {{QStringLiteral("trigger_description"), QStringLiteral("Alt+Space")}}}}));
        }}},
      {QStringLiteral("shortcuts-text"),
       {QStringLiteral("BindShortcuts"),
        [](Answer& a) { SetResult(a, QStringLiteral("shortcuts"), QStringLiteral("show")); }}},
      {QStringLiteral("shortcuts-ids"),
       {QStringLiteral("BindShortcuts"),
        [](Answer& a) {
          SetResult(a, QStringLiteral("shortcuts"), QStringList{QStringLiteral("show")});
        }}},
  };
  return shapes;
}

// A signal of a wrong shape: its member and arguments, made for the open session.
struct OddSignal {
  QString member;
  std::function<QVariantList(const QString& session)> arguments;
};

const std::map<QString, OddSignal>& OddSignals() {
  static const auto now = [] {
    return QVariant::fromValue(static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch()));
  };
  static const auto token = [](const QVariant& value) {
    return QVariantMap{{QStringLiteral("activation_token"), value}};
  };
  static const QString show = QStringLiteral("show");
  static const std::map<QString, OddSignal> shapes{
      {QStringLiteral("activated-session-text"),
       {QStringLiteral("Activated"),
        [](const QString& s) {
          return QVariantList{s, show, now(), token(QStringLiteral("odd"))};
        }}},
      {QStringLiteral("activated-time-uint32"),
       {QStringLiteral("Activated"),
        [](const QString& s) {
          return QVariantList{Path(s), show, 1u, token(QStringLiteral("odd"))};
        }}},
      {QStringLiteral("activated-options-missing"),
       {QStringLiteral("Activated"),
        [](const QString& s) {
          return QVariantList{Path(s), show, now()};
        }}},
      {QStringLiteral("activated-options-text"),
       {QStringLiteral("Activated"),
        [](const QString& s) {
          return QVariantList{Path(s), show, now(),
                              QVariant::fromValue(TextMap{
                                  {QStringLiteral("activation_token"), QStringLiteral("odd")}})};
        }}},
      {QStringLiteral("activated-token-number"),
       {QStringLiteral("Activated"),
        [](const QString& s) {
          return QVariantList{Path(s), show, now(), token(7u)};
        }}},
      {QStringLiteral("changed-shortcuts-pairs"),
       {QStringLiteral("ShortcutsChanged"),
        [](const QString& s) {
          return QVariantList{
              Path(s),
              QVariant::fromValue(QList<Pair>{{QStringLiteral("other"), QStringLiteral("x")}})};
        }}},
      {QStringLiteral("changed-session-text"),
       {QStringLiteral("ShortcutsChanged"),
        [](const QString& s) {
          return QVariantList{s, BoundList({QStringLiteral("other")})};
        }}},
      {QStringLiteral("changed-shortcuts-missing"),
       {QStringLiteral("ShortcutsChanged"),
        [](const QString& s) { return QVariantList{Path(s)}; }}},
  };
  return shapes;
}

class FakePortal final : public QDBusVirtualObject {
  Q_OBJECT

 public:
  FakePortal(QString logPath, QString refusal, bool withShortcuts, bool withRegistry,
             QString malformed, QString afterGrant, QString silent)
      : logPath_(std::move(logPath)),
        refusal_(std::move(refusal)),
        withShortcuts_(withShortcuts),
        withRegistry_(withRegistry),
        malformed_(std::move(malformed)),
        afterGrant_(std::move(afterGrant)),
        silent_(std::move(silent)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (message.interface() == kSessionInterface && member == QLatin1String("Close")) {
      Log(QStringLiteral("Close session=%1")
              .arg(message.path() == session_ ? QStringLiteral("ours") : message.path()));
      if (message.path() == session_) open_ = false;
      bus.send(message.createReply());
      return true;
    }
    if (message.path() != kPath) {
      return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    }
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
      if (!withShortcuts_ || arguments.value(0).toString() != kInterface) {
        return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
      }
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
      return true;
    }
    if (withRegistry_ &&
        message.interface() == QLatin1String("org.freedesktop.host.portal.Registry") &&
        member == QLatin1String("Register")) {
      Log(QStringLiteral("Register app_id=%1").arg(arguments.value(0).toString()));
      if (silent_ == member) return true;
      bus.send(message.createReply());
      return true;
    }
    if (message.interface() == QLatin1String("org.zelvan.FakePortal")) {
      return Steer(message, bus);
    }
    if (!withShortcuts_ || message.interface() != kInterface) {
      return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
    if (member == QLatin1String("CreateSession")) {
      session_ = kPath + QStringLiteral("/session/") + Sender(message) + QLatin1Char('/') +
                 options.value(QStringLiteral("session_handle_token")).toString();
      owner_ = message.service();
      open_ = true;
      Log(QStringLiteral("CreateSession session_handle_token=%1")
              .arg(options.value(QStringLiteral("session_handle_token")).toString()));
      if (silent_ == member) return true;
      return Respond(message, bus, options, 0, {{QStringLiteral("session_handle"), session_}});
    }
    if (member == QLatin1String("BindShortcuts")) {
      const QString session = arguments.value(0).value<QDBusObjectPath>().path();
      const auto shortcuts = qdbus_cast<QList<Shortcut>>(arguments.value(1));
      QStringList bound;
      for (const Shortcut& shortcut : shortcuts) {
        Log(QStringLiteral("BindShortcuts session=%1 id=%2 preferred_trigger=%3 description=%4")
                .arg(session == session_ ? QStringLiteral("ours") : session, shortcut.id,
                     shortcut.properties.value(QStringLiteral("preferred_trigger")).toString(),
                     shortcut.properties.value(QStringLiteral("description")).toString()));
        bound.append(shortcut.id);
      }
      if (silent_ == member) return true;
      if (refusal_ == kBindNothing) {
        return Respond(message, bus, options, 0, {{QStringLiteral("shortcuts"), BoundList({})}});
      }
      if (refusal_ == kCloseThenAnswer) CloseSession(bus);
      if (!refusal_.isEmpty()) {
        Respond(message, bus, options, 1, {});
        if (refusal_ == kAnswerThenClose) CloseSession(bus);
        return true;
      }
      Respond(message, bus, options, 0, {{QStringLiteral("shortcuts"), BoundList(bound)}});
      if (afterGrant_ == QLatin1String("close")) CloseSession(bus);
      if (afterGrant_ == QLatin1String("quit")) Quit(bus);
      return true;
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
    Answer answer{path, {Path(path)}, {response, results}};
    const auto malformation = Malformations().find(malformed_);
    if (malformation != Malformations().end() && malformation->second.method == message.member()) {
      malformation->second.spoil(answer);
    }
    bus.send(message.createReply(answer.reply));
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        message.service(), answer.path, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    signal.setArguments(answer.response);
    bus.send(signal);
    return true;
  }

  bool Steer(const QDBusMessage& message, const QDBusConnection& bus) {
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (member == QLatin1String("Refuse")) {
      refusal_ = arguments.value(0).toString();
      bus.send(message.createReply());
      return true;
    }
    if (member == QLatin1String("Quit")) {
      bus.send(message.createReply());
      Quit(bus);
      return true;
    }
    if (!open_) return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    if (member == QLatin1String("Press")) {
      const QString id = arguments.value(0).toString();
      const QString token = arguments.value(1).toString();
      Log(QStringLiteral("Press id=%1").arg(id));
      QVariantMap options;
      if (!token.isEmpty()) options.insert(QStringLiteral("activation_token"), token);
      Emit(bus, kPath, kInterface, QStringLiteral("Activated"),
           {Path(session_), id,
            QVariant::fromValue(static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch())),
            options});
    } else if (member == QLatin1String("Send")) {
      const auto odd = OddSignals().find(arguments.value(0).toString());
      if (odd == OddSignals().end()) {
        return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
      }
      Emit(bus, kPath, kInterface, odd->second.member, odd->second.arguments(session_));
    } else if (member == QLatin1String("ChangeShortcuts")) {
      Emit(bus, kPath, kInterface, QStringLiteral("ShortcutsChanged"),
           {Path(session_), BoundList(arguments.value(0).toStringList())});
    } else if (member == QLatin1String("CloseSession")) {
      CloseSession(bus);
    } else {
      return Fail(message, bus, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }
    bus.send(message.createReply());
    return true;
  }

  bool CloseSession(const QDBusConnection& bus) {
    open_ = false;
    Emit(bus, session_, kSessionInterface, QStringLiteral("Closed"), {QVariantMap()});
    return true;
  }

  // The name goes before the process does: the next portal can take it at once.
  static void Quit(const QDBusConnection& bus) {
    QDBusConnection(bus).unregisterService(kService);
    QCoreApplication::quit();
  }

  void Emit(const QDBusConnection& bus, const QString& path, const QString& interface,
            const QString& member, const QVariantList& arguments) const {
    QDBusMessage signal = QDBusMessage::createTargetedSignal(owner_, path, interface, member);
    signal.setArguments(arguments);
    bus.send(signal);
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
  QString refusal_;  // empty while BindShortcuts is granted
  bool withShortcuts_;
  bool withRegistry_;
  QString malformed_;
  QString afterGrant_;  // what follows each grant: "close", "quit" or nothing
  QString silent_;      // the method left unanswered
  QString session_;     // the last session made
  QString owner_;       // who made it: the portal sends its signals there alone
  bool open_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<QList<Shortcut>>();
  qDBusRegisterMetaType<Pair>();
  qDBusRegisterMetaType<QList<Pair>>();
  qDBusRegisterMetaType<TextMap>();
  qDBusRegisterMetaType<TextShortcut>();
  qDBusRegisterMetaType<QList<TextShortcut>>();
  const QStringList arguments = QCoreApplication::arguments();
  const auto option = [&](const QString& name) {
    const qsizetype at = arguments.indexOf(name);
    return at > 0 ? arguments.value(at + 1) : QString();
  };
  const QString malformed = option(QStringLiteral("--malformed"));
  if (!malformed.isEmpty() && Malformations().count(malformed) == 0) {
    std::fprintf(stderr, "fake portal: no such shape: %s\n", qPrintable(malformed));
    return 2;
  }
  QString refusal;
  if (arguments.contains(QStringLiteral("--refuse"))) refusal = kAnswerThenClose;
  if (arguments.contains(QStringLiteral("--bind-nothing"))) refusal = kBindNothing;
  FakePortal portal(option(QStringLiteral("--log")), refusal,
                    !arguments.contains(QStringLiteral("--without-shortcuts")),
                    !arguments.contains(QStringLiteral("--without-registry")), malformed,
                    option(QStringLiteral("--after-grant")), option(QStringLiteral("--silent")));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
      !bus.registerService(kService)) {
    std::fprintf(stderr, "fake portal: cannot take the portal's name: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  return QCoreApplication::exec();
}

#include "fake_portal.moc"
