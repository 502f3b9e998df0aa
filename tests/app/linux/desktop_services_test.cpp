// What a show and a start without a tray ask of the desktop's services: GNOME Shell leaves its
// Overview, and the notification server hears that Zelvan runs. Each service here is a stand-in
// on a private bus, answering as the real one does.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/linux/gnome_overview.h"
#include "app/linux/running_notice.h"
#include "support/private_bus.h"
#include "support/qt_wait.h"

namespace zelvan {
namespace {

using support::RunEventsFor;
using support::RunEventsUntil;

// GNOME Shell's OverviewActive: set false, the Overview hides and the shell says so once it
// has (at once here).
class FakeShell final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell")
  Q_PROPERTY(bool OverviewActive READ OverviewActive WRITE SetOverviewActive)

 public:
  explicit FakeShell(QDBusConnection bus) : bus_(std::move(bus)) {}
  bool OverviewActive() const { return active_; }
  void SetOverviewActive(bool active) {
    ++sets;
    if (slow) return;  // the animation runs until Finish
    Change(active);
  }
  // The shell's own change, as when the user opens or closes the Overview.
  void Change(bool active) {
    if (active == active_) return;
    active_ = active;
    QDBusMessage changed = QDBusMessage::createSignal(
        QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.gnome.Shell")
            << QVariantMap{{QStringLiteral("OverviewActive"), active}} << QStringList();
    bus_.send(changed);
  }
  int sets = 0;
  bool active_ = false;
  bool slow = false;

 private:
  QDBusConnection bus_;
};

// A notification server: takes each notice and answers with its number.
class FakeNotifications final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  std::vector<QStringList> taken;  // application, icon, summary, body

 public Q_SLOTS:
  uint Notify(const QString& application, uint, const QString& icon, const QString& summary,
              const QString& body, const QStringList&, const QVariantMap&, int) {
    taken.push_back({application, icon, summary, body});
    return static_cast<uint>(taken.size());
  }
};

class DesktopServicesTest : public ::testing::Test {
 protected:
  // The service's own connection to the bus, apart from the program's.
  QDBusConnection ServiceConnection(const QString& name) {
    return QDBusConnection::connectToBus(bus_.address(), QStringLiteral("service-") + name);
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("service-shell"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service-notifications"));
  }

  // A stand-in for GNOME Shell on the bus, for the test's length.
  FakeShell& ServeShell() {
    EXPECT_FALSE(bus_.address().isEmpty());
    shellConnection_.emplace(ServiceConnection(QStringLiteral("shell")));
    shell_ = std::make_unique<FakeShell>(*shellConnection_);
    EXPECT_TRUE(shellConnection_->registerObject(QStringLiteral("/org/gnome/Shell"), shell_.get(),
                                                 QDBusConnection::ExportAllProperties));
    EXPECT_TRUE(shellConnection_->registerService(QStringLiteral("org.gnome.Shell")));
    return *shell_;
  }

  support::PrivateBus bus_{QStringLiteral(ZELVAN_PRIVATE_BUS_CONFIG)};
  std::optional<QDBusConnection> shellConnection_;
  std::unique_ptr<FakeShell> shell_;
  QObject window_;  // stands in for the window, whose events the leaving watches
  GnomeOverview& overview_ = *new GnomeOverview(bus_.connection(), window_);
};

TEST_F(DesktopServicesTest, AShowLeavesTheOverviewAndAsksForTheKeyboardOnceItIsGone) {
  FakeShell& shell = ServeShell();
  shell.active_ = true;
  int left = 0;
  overview_.LeaveForShow([&left] { ++left; });
  ASSERT_TRUE(RunEventsUntil([&] { return left == 1; }, 5000));
  EXPECT_FALSE(shell.active_);

  // Without the Overview there is nothing to leave: the shell is only asked.
  overview_.LeaveForShow([&left] { ++left; });
  RunEventsFor(300);
  EXPECT_EQ(shell.sets, 1);
  EXPECT_EQ(left, 1);
}

// The user shows Zelvan, clicks another window, then opens the Overview and closes it: the
// keyboard stays with the window they chose.
TEST_F(DesktopServicesTest, AShowWithTheOverviewClosedLeavesNothingToTakeTheKeyboardLater) {
  FakeShell& shell = ServeShell();
  int left = 0;
  overview_.LeaveForShow([&left] { ++left; });
  RunEventsFor(300);
  shell.Change(true);
  shell.Change(false);
  RunEventsFor(300);
  EXPECT_EQ(left, 0);
}

// Ten fast presses in the Overview: it is left, the keyboard taken back once, and the user's
// own next visit to the Overview is theirs.
TEST_F(DesktopServicesTest, ManyShowsInTheOverviewTakeTheKeyboardOnce) {
  FakeShell& shell = ServeShell();
  shell.active_ = true;
  shell.slow = true;
  int left = 0;
  for (int press = 0; press < 10; ++press) overview_.LeaveForShow([&left] { ++left; });
  ASSERT_TRUE(RunEventsUntil([&] { return shell.sets > 0; }, 5000));
  RunEventsFor(300);  // every show's answer in
  shell.Change(false);
  ASSERT_TRUE(RunEventsUntil([&] { return left == 1; }, 5000));
  shell.Change(true);
  shell.Change(false);
  RunEventsFor(300);
  EXPECT_EQ(left, 1);
}

// The window loses the keyboard to the user, or hides, before the Overview has gone: nothing is
// taken back when it goes.
TEST_F(DesktopServicesTest, LosingTheKeyboardOrHidingEndsTheWaitForTheOverview) {
  FakeShell& shell = ServeShell();
  shell.slow = true;
  for (const QEvent::Type lost : {QEvent::WindowDeactivate, QEvent::Hide}) {
    SCOPED_TRACE(lost);
    shell.active_ = true;
    const int sets = shell.sets;
    int left = 0;
    overview_.LeaveForShow([&left] { ++left; });
    ASSERT_TRUE(RunEventsUntil([&] { return shell.sets == sets + 1; }, 5000));
    QEvent event(lost);
    QCoreApplication::sendEvent(&window_, &event);
    shell.Change(false);
    RunEventsFor(300);
    EXPECT_EQ(left, 0);
  }
}

TEST_F(DesktopServicesTest, WithoutAShellNothingWaitsAndNothingIsCalled) {
  ASSERT_FALSE(bus_.address().isEmpty());
  int left = 0;
  overview_.LeaveForShow([&left] { ++left; });
  RunEventsFor(300);
  EXPECT_EQ(left, 0);
}

TEST_F(DesktopServicesTest, TheNoticeSaysZelvanRunsAndWhatShowsIt) {
  ASSERT_FALSE(bus_.address().isEmpty());
  QDBusConnection serving = ServiceConnection(QStringLiteral("notifications"));
  FakeNotifications server;
  ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                     QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));

  std::optional<bool> told;
  TellZelvanRuns(bus_.connection(), [&told](bool answer) { told = answer; });
  ASSERT_TRUE(RunEventsUntil([&] { return told.has_value(); }, 10000));
  EXPECT_TRUE(*told);
  ASSERT_EQ(server.taken.size(), 1u);
  EXPECT_EQ(server.taken[0][0], QStringLiteral("Zelvan"));
  EXPECT_EQ(server.taken[0][1], QStringLiteral("zelvan"));
  EXPECT_EQ(server.taken[0][2], QStringLiteral("Zelvan runs"));
  EXPECT_TRUE(server.taken[0][3].contains(QStringLiteral("Alt+Space")));
  EXPECT_TRUE(server.taken[0][3].contains(QStringLiteral("zelvan --quit")));
}

// Where no server takes it, the start shows the window instead: the answer must come.
TEST_F(DesktopServicesTest, WithoutANotificationServerTheAnswerIsNo) {
  ASSERT_FALSE(bus_.address().isEmpty());
  std::optional<bool> told;
  TellZelvanRuns(bus_.connection(), [&told](bool answer) { told = answer; });
  ASSERT_TRUE(RunEventsUntil([&] { return told.has_value(); }, 10000));
  EXPECT_FALSE(*told);

  told.reset();
  TellZelvanRuns(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                               QStringLiteral("no-bus")),
                 [&told](bool answer) { told = answer; });
  EXPECT_EQ(told, false);
}

}  // namespace
}  // namespace zelvan

#include "desktop_services_test.moc"
