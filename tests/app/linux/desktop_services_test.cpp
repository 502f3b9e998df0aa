// What a show and a start without a tray ask of the desktop's services: GNOME Shell leaves its
// Overview, and the notification server hears that Zelvan runs. Each service here is a stand-in
// on a private bus, answering as the real one does.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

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

  support::PrivateBus bus_{QStringLiteral(ZELVAN_PRIVATE_BUS_CONFIG)};
};

TEST_F(DesktopServicesTest, AShowLeavesTheOverviewAndAsksForTheKeyboardOnceItIsGone) {
  ASSERT_FALSE(bus_.address().isEmpty());
  QDBusConnection serving = ServiceConnection(QStringLiteral("shell"));
  FakeShell shell(serving);
  ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/gnome/Shell"), &shell,
                                     QDBusConnection::ExportAllProperties));
  ASSERT_TRUE(serving.registerService(QStringLiteral("org.gnome.Shell")));

  shell.active_ = true;
  int left = 0;
  LeaveGnomeOverview(bus_.connection(), [&left] { ++left; });
  ASSERT_TRUE(RunEventsUntil([&] { return left == 1; }, 5000));
  EXPECT_FALSE(shell.active_);

  // Without the Overview there is nothing to leave: no second activation.
  LeaveGnomeOverview(bus_.connection(), [&left] { ++left; });
  ASSERT_TRUE(RunEventsUntil([&] { return shell.sets == 2; }, 5000));
  RunEventsFor(300);
  EXPECT_EQ(left, 1);
}

TEST_F(DesktopServicesTest, WithoutAShellNothingWaitsAndNothingIsCalled) {
  ASSERT_FALSE(bus_.address().isEmpty());
  int left = 0;
  LeaveGnomeOverview(bus_.connection(), [&left] { ++left; });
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
