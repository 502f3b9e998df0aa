#include "ui/start_up.h"

#include <gtest/gtest.h>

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
  // Start-up as a program runs it, writing down each step in `log`.
  void Start(std::function<void(std::function<void(bool)>)> registerHotKey) {
    view.controller = &controller;
    StartLauncher(controller, {[this, registerHotKey](std::function<void(bool)> answer) {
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
                               }});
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

}  // namespace
}  // namespace zelvan
