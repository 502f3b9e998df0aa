#include "app/linux/portal_hot_key.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/private_bus.h"
#include "support/qt_wait.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::RunEventsFor;
using support::RunEventsUntil;

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// The real conversation, on a bus of its own, with the fake portal on the other end. It keeps
// what the program hears: each answer on whether the key is bound, and each press's token.
class PortalConversation {
 public:
  explicit PortalConversation(PortalHotKey::Patience patience = {})
      : hotKey_(
            bus_.connection(), [this](const std::string& token) { pressed_.push_back(token); },
            patience) {}

  bool StartPortal(QStringList arguments = {}) {
    arguments << QStringLiteral("--log") << Log();
    return bus_.StartService(QStringLiteral(ZELVAN_FAKE_PORTAL), arguments, kPortal);
  }

  QString Log() const { return QString::fromStdString(folder_ / "portal.log"); }

  QStringList LogLines() const {
    QFile file(Log());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // How many calls the portals were asked that begin with `call`.
  qsizetype Calls(const QString& call) const {
    const QStringList lines = LogLines();
    return std::count_if(lines.cbegin(), lines.cend(),
                         [&](const QString& line) { return line.startsWith(call); });
  }

  // Starts the conversation; what the program hears is kept in bound_.
  void Listen() {
    hotKey_.Register([this](bool bound) { bound_.push_back(bound); });
  }

  std::string Described() const { return LogLines().join(QLatin1Char('\n')).toStdString(); }

  // What Register answered first, once the answer came.
  std::optional<bool> Register() {
    hotKey_.Register([this](bool bound) { bound_.push_back(bound); });
    RunEventsUntil([&] { return !bound_.empty(); });
    RunEventsFor(100);
    EXPECT_LE(bound_.size(), 1u);
    if (bound_.empty()) return std::nullopt;
    return bound_.front();
  }

  // Asks the fake portal to do something (org.zelvan.FakePortal.<method>).
  void Steer(const QString& method, const QList<QVariant>& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.zelvan.FakePortal"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus_.connection().call(call);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
  }

  // The user presses the shortcut: the fake portal sends Activated.
  void Press(const QString& id, const QString& token) {
    Steer(QStringLiteral("Press"), {id, token});
  }

  // The portal ends and another takes its name, as when the desktop's portal restarts.
  void RestartPortal(const QStringList& arguments = {}) {
    Steer(QStringLiteral("Quit"));
    QDBusConnectionInterface& names = *bus_.connection().interface();
    ASSERT_TRUE(RunEventsUntil([&] { return !names.isServiceRegistered(kPortal).value(); }));
    ASSERT_TRUE(StartPortal(arguments));
  }

  support::TempFolder folder_;
  support::PrivateBus bus_{QStringLiteral(ZELVAN_PRIVATE_BUS_CONFIG)};
  std::vector<bool> bound_;
  std::vector<std::string> pressed_;
  PortalHotKey hotKey_;
};

class PortalHotKeyTest : public ::testing::Test, public PortalConversation {};

TEST_F(PortalHotKeyTest, AsksForAltSpaceAndShowsOnEveryPressWithItsToken) {
  ASSERT_TRUE(StartPortal());
  EXPECT_EQ(Register(), true);
  EXPECT_EQ(LogLines(), (QStringList{QStringLiteral("Register app_id=zelvan"),
                                     QStringLiteral("CreateSession session_handle_token=zelvan"),
                                     QStringLiteral("BindShortcuts session=ours id=show "
                                                    "preferred_trigger=ALT+space "
                                                    "description=Show the Zelvan window")}));

  Press(QStringLiteral("show"), QStringLiteral("kwin-token-1"));
  Press(QStringLiteral("something-else"), QStringLiteral("kwin-token-2"));
  Press(QStringLiteral("show"), QString());
  ASSERT_TRUE(RunEventsUntil([&] { return pressed_.size() == 2; }));
  RunEventsFor(100);
  EXPECT_EQ(pressed_, (std::vector<std::string>{"kwin-token-1", ""}));
}

// Each way the key is not had ends in one "not bound" answer, which the program reports.
TEST_F(PortalHotKeyTest, RefusalOrNoInterfaceAnswersNotBound) {
  for (const char* argument : {"--refuse", "--without-shortcuts"}) {
    support::PrivateBus bus(QStringLiteral(ZELVAN_PRIVATE_BUS_CONFIG));
    ASSERT_TRUE(bus.StartService(QStringLiteral(ZELVAN_FAKE_PORTAL),
                                 {QString::fromLatin1(argument)}, kPortal));
    PortalHotKey hotKey(bus.connection(), [](const std::string&) {});
    std::optional<bool> answer;
    hotKey.Register([&](bool bound) { answer = bound; });
    EXPECT_TRUE(RunEventsUntil([&] { return answer.has_value(); })) << argument;
    EXPECT_EQ(answer, false) << argument;
  }
}

// As the portal 1.16 with KDE's back end 5.27 answers: success, with no shortcut bound. That is
// not bound, and the session made for nothing is closed.
TEST_F(PortalHotKeyTest, SuccessWithoutOurShortcutAnswersNotBoundAndClosesTheSession) {
  ASSERT_TRUE(StartPortal({QStringLiteral("--bind-nothing")}));
  EXPECT_EQ(Register(), false);
  EXPECT_TRUE(RunEventsUntil([&] { return Calls(QStringLiteral("Close session=ours")) == 1; }))
      << LogLines().join(QLatin1Char('\n')).toStdString();
}

// A portal older than the host registry (1.16) answers Register with an error: the shortcut is
// asked for all the same, and its presses come.
TEST_F(PortalHotKeyTest, APortalWithoutTheRegistryBindsAllTheSame) {
  ASSERT_TRUE(StartPortal({QStringLiteral("--without-registry")}));
  EXPECT_EQ(Register(), true);
  EXPECT_EQ(Calls(QStringLiteral("Register")), 0);
  EXPECT_EQ(Calls(QStringLiteral("BindShortcuts")), 1);
  Press(QStringLiteral("show"), QStringLiteral("token"));
  EXPECT_TRUE(RunEventsUntil([&] { return pressed_ == std::vector<std::string>{"token"}; }));
}

TEST_F(PortalHotKeyTest, NoPortalOnTheBusAnswersNotBound) { EXPECT_EQ(Register(), false); }

TEST_F(PortalHotKeyTest, NoBusAnswersNotBound) {
  PortalHotKey hotKey(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                    QStringLiteral("no-bus")),
                      [](const std::string&) {});
  std::optional<bool> answer;
  hotKey.Register([&](bool bound) { answer = bound; });
  EXPECT_EQ(answer, false);
}

// An answer of the wrong shape is one "not bound", never a crash or a wait without end; a
// session the portal made is closed again.
TEST(PortalHotKeyMalformedTest, WrongShapesAnswerNotBoundAndTheProgramRunsOn) {
  const struct {
    const char* shape;  // the fake portal's name for it
    bool sessionMade;   // the portal had made a session, which must be closed
  } cases[] = {
      {"create-code-text", false},           // CreateSession's Response (sa{sv})
      {"create-results-missing", false},     // (u)
      {"create-results-text", false},        // (ua{ss})
      {"create-handle-text", false},         // the request put elsewhere, told by an s
      {"session-handle-missing", false},     // results without session_handle
      {"session-handle-number", false},      // session_handle a u
      {"session-handle-list", false},        // session_handle an as
      {"session-handle-not-a-path", false},  // session_handle an s that is no object path
      {"bind-code-int32", true},             // BindShortcuts' Response (ia{sv})
      {"bind-results-list", true},           // (uas)
      {"bind-handle-text", true},            // the request put elsewhere, told by an s
      {"shortcuts-missing", true},           // results without shortcuts
      {"shortcuts-pairs", true},             // shortcuts an a(ss)
      {"shortcuts-text-properties", true},   // shortcuts an a(sa{ss})
      {"shortcuts-text", true},              // shortcuts an s
      {"shortcuts-ids", true},               // shortcuts an as
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    PortalConversation conversation;
    ASSERT_TRUE(conversation.StartPortal({QStringLiteral("--malformed"), QLatin1String(c.shape)}));
    EXPECT_EQ(conversation.Register(), false);
    EXPECT_EQ(conversation.bound_, std::vector<bool>{false});
    if (c.sessionMade) {
      EXPECT_TRUE(RunEventsUntil([&] { return conversation.Calls(QStringLiteral("Close")) == 1; }))
          << conversation.LogLines().join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(conversation.LogLines().value(3), QStringLiteral("Close session=ours"));
    }
  }
}

// A signal of the wrong shape is ignored: it neither shows the window nor loses the key, and
// the next press still shows it. A press whose token is not a string shows without one.
TEST_F(PortalHotKeyTest, SignalsOfWrongShapesAreIgnored) {
  ASSERT_TRUE(StartPortal());
  ASSERT_EQ(Register(), true);
  const struct {
    const char* shape;
    std::vector<std::string> shows;  // what the odd signal shows, before the good press
  } cases[] = {
      {"activated-session-text", {}},     // Activated (ssta{sv})
      {"activated-time-uint32", {}},      // (osua{sv})
      {"activated-options-missing", {}},  // (ost)
      {"activated-options-text", {}},     // (osta{ss})
      {"activated-token-number", {""}},   // activation_token a u
      {"changed-shortcuts-pairs", {}},    // ShortcutsChanged (oa(ss))
      {"changed-session-text", {}},       // (sa(sa{sv}))
      {"changed-shortcuts-missing", {}},  // (o)
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    Steer(QStringLiteral("Send"), {QString::fromLatin1(c.shape)});
    Press(QStringLiteral("show"), QString::fromLatin1(c.shape));
    expected.insert(expected.end(), c.shows.begin(), c.shows.end());
    expected.push_back(c.shape);
    EXPECT_TRUE(RunEventsUntil([&] { return pressed_.size() >= expected.size(); }));
    EXPECT_EQ(pressed_, expected);
  }
  EXPECT_EQ(bound_, std::vector<bool>{true});
}

// The desktop's settings take the shortcut away and give it back: the program hears both.
TEST_F(PortalHotKeyTest, ShortcutsChangedTellsWhetherTheKeyIsStillBound) {
  ASSERT_TRUE(StartPortal());
  ASSERT_EQ(Register(), true);
  Steer(QStringLiteral("ChangeShortcuts"), {QStringList{QStringLiteral("other")}});
  EXPECT_TRUE(RunEventsUntil([&] { return bound_.size() == 2; }));
  Steer(QStringLiteral("ChangeShortcuts"),
        {QStringList{QStringLiteral("other"), QStringLiteral("show")}});
  EXPECT_TRUE(RunEventsUntil([&] { return bound_.size() == 3; }));
  Press(QStringLiteral("show"), QStringLiteral("after"));
  EXPECT_TRUE(RunEventsUntil([&] { return !pressed_.empty(); }));
  EXPECT_EQ(bound_, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(pressed_, std::vector<std::string>{"after"});
}

// When the session closes or the portal restarts, the shortcut is bound again, once: quietly
// when that works, with one "not bound" when it does not. The refusing portal closes the new
// session too, before or after its answer, which must not start another round.
TEST(PortalHotKeyRebindTest, ClosedSessionOrRestartedPortalBindsAgainOnce) {
  enum class Loss { kSessionClosed, kPortalRestarted };
  const struct {
    const char* name;
    Loss loss;
    const char* refusal;  // how the portal refuses the second bind; empty when it grants it
  } cases[] = {
      {"session closed", Loss::kSessionClosed, ""},
      {"session closed, bind refused", Loss::kSessionClosed, "answer-then-close"},
      {"session closed, bind refused closing first", Loss::kSessionClosed, "close-then-answer"},
      {"portal restarted", Loss::kPortalRestarted, ""},
      {"portal restarted, bind refused", Loss::kPortalRestarted, "answer-then-close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool refused = *c.refusal != '\0';
    // A restarted portal is a new process to start: room for a loaded machine.
    PortalConversation conversation({.returnMs = 30000});
    ASSERT_TRUE(conversation.StartPortal());
    ASSERT_EQ(conversation.Register(), true);
    if (c.loss == Loss::kSessionClosed) {
      conversation.Steer(QStringLiteral("Refuse"), {QString::fromLatin1(c.refusal)});
      conversation.Steer(QStringLiteral("CloseSession"));
    } else {
      conversation.RestartPortal(refused ? QStringList{QStringLiteral("--refuse")} : QStringList{});
    }
    EXPECT_TRUE(RunEventsUntil([&] {
      return conversation.Calls(QStringLiteral("BindShortcuts session=ours")) == 2;
    })) << conversation.LogLines().join(QLatin1Char('\n')).toStdString();
    if (refused) {
      EXPECT_TRUE(RunEventsUntil([&] { return conversation.bound_.size() == 2; }));
      RunEventsFor(500);  // long enough for another round, were there one
      EXPECT_EQ(conversation.bound_, (std::vector<bool>{true, false}));
      EXPECT_EQ(conversation.Calls(QStringLiteral("BindShortcuts")), 2);
    } else {
      conversation.Press(QStringLiteral("show"), QStringLiteral("after"));
      EXPECT_TRUE(RunEventsUntil([&] { return !conversation.pressed_.empty(); }));
      EXPECT_EQ(conversation.pressed_, std::vector<std::string>{"after"});
      EXPECT_EQ(conversation.bound_, std::vector<bool>{true});
    }
    EXPECT_EQ(conversation.Calls(QStringLiteral("CreateSession")), 2);
  }
}

// A program started before the desktop's portal gets the key once the portal is there.
TEST_F(PortalHotKeyTest, PortalThatComesLaterBindsTheKey) {
  EXPECT_EQ(Register(), false);
  ASSERT_TRUE(StartPortal());
  EXPECT_TRUE(RunEventsUntil([&] { return bound_.size() == 2; }));
  EXPECT_EQ(bound_, (std::vector<bool>{false, true}));
  Press(QStringLiteral("show"), QStringLiteral("late"));
  EXPECT_TRUE(RunEventsUntil([&] { return !pressed_.empty(); }));
  EXPECT_EQ(pressed_, std::vector<std::string>{"late"});
}

// A portal that ends every session it grants is asked again a few times, not without end: then
// the program hears "not bound" once, and stops asking.
TEST(PortalHotKeyRebindTest, PortalEndingEverySessionItGrantsIsAskedAFewTimes) {
  PortalConversation conversation;
  ASSERT_TRUE(conversation.StartPortal({QStringLiteral("--after-grant"), QStringLiteral("close")}));
  conversation.Listen();
  EXPECT_TRUE(RunEventsUntil([&] { return conversation.bound_.size() == 2; }))
      << conversation.Described();
  RunEventsFor(1000);  // long enough for many more rounds, were there any
  EXPECT_EQ(conversation.bound_, (std::vector<bool>{true, false}));
  EXPECT_EQ(conversation.Calls(QStringLiteral("BindShortcuts")),
            1 + PortalHotKey::Patience().rebinds)
      << conversation.Described();
}

// A portal that leaves the bus, while the shortcut is bound or while it is asked for, and does
// not come back in time: the program hears "not bound" once. When a portal comes later, the
// shortcut is bound again.
TEST(PortalHotKeyGoneTest, PortalThatLeavesAndStaysAwayIsAFailureUntilOneComes) {
  const struct {
    const char* name;
    QStringList arguments;
    std::vector<bool> before;  // what the program heard before the portal left
  } cases[] = {
      {"dies after granting", {QStringLiteral("--after-grant"), QStringLiteral("quit")}, {true}},
      {"dies while asked", {QStringLiteral("--silent"), QStringLiteral("BindShortcuts")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortalConversation conversation({.returnMs = 1000});
    ASSERT_TRUE(conversation.StartPortal(c.arguments));
    conversation.Listen();
    ASSERT_TRUE(
        RunEventsUntil([&] { return conversation.Calls(QStringLiteral("BindShortcuts")) == 1; }));
    if (c.before.empty()) conversation.Steer(QStringLiteral("Quit"));
    QDBusConnectionInterface& names = *conversation.bus_.connection().interface();
    ASSERT_TRUE(RunEventsUntil([&] { return !names.isServiceRegistered(kPortal).value(); }));
    EXPECT_TRUE(RunEventsUntil([&] { return conversation.bound_.size() == c.before.size() + 1; }))
        << conversation.Described();
    RunEventsFor(300);
    std::vector<bool> heard = c.before;
    heard.push_back(false);
    EXPECT_EQ(conversation.bound_, heard);

    ASSERT_TRUE(conversation.StartPortal());
    EXPECT_TRUE(RunEventsUntil([&] { return conversation.bound_.size() == heard.size() + 1; }))
        << conversation.Described();
    heard.push_back(true);
    EXPECT_EQ(conversation.bound_, heard);
    conversation.Press(QStringLiteral("show"), QStringLiteral("back"));
    EXPECT_TRUE(RunEventsUntil([&] { return !conversation.pressed_.empty(); }));
  }
}

// A portal that takes a call and never answers it: the program hears "not bound" once, when
// the call's time is up, not after D-Bus's own 25 seconds or never.
TEST(PortalHotKeyGoneTest, CallNeverAnsweredIsNotBound) {
  for (const char* method : {"Register", "CreateSession", "BindShortcuts"}) {
    SCOPED_TRACE(method);
    PortalConversation conversation({.answerMs = 1000});
    ASSERT_TRUE(conversation.StartPortal({QStringLiteral("--silent"), QLatin1String(method)}));
    conversation.Listen();
    EXPECT_TRUE(RunEventsUntil([&] { return !conversation.bound_.empty(); }, 8000))
        << conversation.Described();
    RunEventsFor(300);
    EXPECT_EQ(conversation.bound_, std::vector<bool>{false});
    EXPECT_EQ(conversation.Calls(QLatin1String(method)), 1);
  }
}

}  // namespace
}  // namespace zelvan
