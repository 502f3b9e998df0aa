#include "app/linux/portal_hot_key.h"

#include <QDBusMessage>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/private_bus.h"
#include "support/qt_wait.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using testing::RunEventsFor;
using testing::RunEventsUntil;

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// The real conversation, on a bus of the test's own, with the fake portal on the other end.
class PortalHotKeyTest : public ::testing::Test {
 protected:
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

  // What Register answered, once the answer came.
  std::optional<bool> Register() {
    std::optional<bool> answer;
    int answers = 0;
    hotKey_.Register([&](bool bound) {
      answer = bound;
      ++answers;
    });
    RunEventsUntil([&] { return answer.has_value(); });
    RunEventsFor(100);
    EXPECT_LE(answers, 1);
    return answer;
  }

  // The user presses the shortcut: the fake portal sends Activated.
  void Press(const QString& id, const QString& token) {
    QDBusMessage press = QDBusMessage::createMethodCall(
        kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.zelvan.FakePortal"), QStringLiteral("Press"));
    press << id << token;
    const QDBusMessage reply = bus_.connection().call(press);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
  }

  testing::TempFolder folder_;
  testing::PrivateBus bus_{QStringLiteral(ZELVAN_PRIVATE_BUS_CONFIG)};
  std::vector<std::string> pressed_;
  PortalHotKey hotKey_{bus_.connection(),
                       [this](const std::string& token) { pressed_.push_back(token); }};
};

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
    testing::PrivateBus bus(QStringLiteral(ZELVAN_PRIVATE_BUS_CONFIG));
    ASSERT_TRUE(bus.StartService(QStringLiteral(ZELVAN_FAKE_PORTAL),
                                 {QString::fromLatin1(argument)}, kPortal));
    PortalHotKey hotKey(bus.connection(), [](const std::string&) {});
    std::optional<bool> answer;
    hotKey.Register([&](bool bound) { answer = bound; });
    EXPECT_TRUE(RunEventsUntil([&] { return answer.has_value(); })) << argument;
    EXPECT_EQ(answer, false) << argument;
  }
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

}  // namespace
}  // namespace zelvan
