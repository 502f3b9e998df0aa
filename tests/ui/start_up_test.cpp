#include "ui/start_up.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/path_syntax.h"
#include "support/fake_view.h"
#include "support/fakes.h"
#include "ui/input_controller.h"

namespace zelvan {
namespace {

using testing::AsciiTextRules;
using testing::FakeFileStore;
using testing::FakeFolderSearch;
using testing::FakeShell;
using testing::FakeView;

class StartUpTest : public ::testing::Test {
 protected:
  // Start-up as a program runs it, writing down each step in `log`. With `tray` unset the
  // program leaves the steps for a desktop without tray icons empty.
  void Start(std::function<void(std::function<void(bool)>)> registerHotKey,
             std::optional<bool> tray = std::nullopt) {
    view.controller = &controller;
    StartUpSteps steps{[this, registerHotKey](std::function<void(bool)> answer) {
                         log.push_back("ask for the hot key");
                         registerHotKey(std::move(answer));
                       },
                       [this] { log.push_back("hot key failure"); },
                       [this](const std::function<void()>& step) {
                         try {
                           step();
                           log.push_back("rows " + std::to_string(view.rows->size()));
                         } catch (const std::exception& error) {
                           log.push_back(std::string("report: ") + error.what());
                         }
                       }};
    if (tray) {
      steps.trayIconShown = [shown = *tray] { return shown; };
      steps.tellWayIn = [this] { log.push_back("way in"); };
      steps.showWindow = [this] { log.push_back("show"); };
    }
    StartLauncher(controller, steps);
  }

  FakeShell shell;
  std::shared_ptr<FakeFolderSearch> folders = std::make_shared<FakeFolderSearch>();
  FakeFileStore files;
  AsciiTextRules text;
  WindowsPathSyntax paths;
  History history{files, text, "C:\\Zelvan\\history"};
  FakeView view;
  InputController controller{view, ControllerServices{history, shell, folders, paths, text}};
  std::vector<std::string> log;
};

TEST_F(StartUpTest, AsksForTheKeyThenShowsTheHistory) {
  files.content["C:\\Zelvan\\history"] = "a\r\nb\r\n";
  Start([](std::function<void(bool)> answer) { answer(true); });
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "rows 2"}));
}

TEST_F(StartUpTest, AKeyRefusedAtOnceOrLaterIsReported) {
  Start([](std::function<void(bool)> answer) { answer(false); });
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "hot key failure", "rows 0"}));

  log.clear();
  std::function<void(bool)> later;
  Start([&later](std::function<void(bool)> answer) { later = std::move(answer); });
  later(false);
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "rows 0", "hot key failure"}));
}

TEST_F(StartUpTest, AFailedReadIsReportedAndStartUpGoesOn) {
  files.content["C:\\Zelvan\\history"] = "a\r\n";
  files.failReads = true;
  Start([](std::function<void(bool)> answer) { answer(true); });
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].rfind("report: Cannot open file", 0), 0u) << log[1];
  EXPECT_TRUE(view.rows->size() == 0);
}

TEST_F(StartUpTest, WithoutTrayIconOrHotKeyTheWindowIsShownOnceAfterTheFirstRows) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool tray;
    std::vector<bool> atOnce;  // answers given while the key is asked for
    std::vector<bool> later;   // answers given after start-up
    Log expected;
  };
  const Case cases[] = {
      {"tray, key had", true, {true}, {}, {"ask for the hot key", "rows 0"}},
      {"tray, key refused",
       true,
       {false},
       {},
       {"ask for the hot key", "hot key failure", "way in", "rows 0"}},
      {"no tray, key had", false, {true}, {}, {"ask for the hot key", "rows 0"}},
      {"no tray, key refused at once",
       false,
       {false},
       {},
       {"ask for the hot key", "hot key failure", "way in", "rows 0", "show"}},
      {"no tray, key refused later",
       false,
       {},
       {false},
       {"ask for the hot key", "rows 0", "hot key failure", "way in", "show"}},
      {"no tray, refused twice: the report, the way in and the show once",
       false,
       {},
       {false, true, false},
       {"ask for the hot key", "rows 0", "hot key failure", "way in", "show"}},
      {"tray, given and taken again and again: one report a run",
       true,
       {false, true, false},
       {true, false, true, false, false},
       {"ask for the hot key", "hot key failure", "way in", "rows 0"}},
      {"no tray, key had first and lost later",
       false,
       {true},
       {false},
       {"ask for the hot key", "rows 0", "hot key failure", "way in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    std::function<void(bool)> answer;
    Start(
        [&](std::function<void(bool)> given) {
          answer = std::move(given);
          for (bool had : c.atOnce) answer(had);
        },
        c.tray);
    for (bool had : c.later) answer(had);
    EXPECT_EQ(log, c.expected);
  }
}

}  // namespace
}  // namespace zelvan
