// A launch's look at the file system runs away from the window's thread: these cases hold it as
// a stalled mount would and check what the window does meanwhile and afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/blocking_folder_search.h"
#include "support/controller_rig.h"
#include "support/stalling_shell.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::FakeFileStore;
using support::FakeFolderSearch;
using support::FakeView;
using support::ShellCall;
using support::StallingShell;
using Rows = std::vector<std::string>;

const std::string kPath = support::kHistoryPath;

class LaunchCheckTest : public ::testing::Test,
                        protected support::ControllerRig<support::ServicesRig<StallingShell>> {
 protected:
  explicit LaunchCheckTest(std::chrono::milliseconds deadline = std::chrono::milliseconds(200))
      : ControllerRig({.launchDeadline = deadline}) {
    files.content[kPath] = "calc\r\n";
    controller->LoadAndShowHistory();
  }
  // No check is left hanging past the test.
  ~LaunchCheckTest() override {
    shell.Release();
    EXPECT_TRUE(shell.AwaitExamined(shell.Examining()));
  }
  void Enter() { controller->OnKey(Key::Enter, {}); }
};

TEST_F(LaunchCheckTest, StalledChecksLeaveTheWindowFreeAndAreGivenUpAtTheDeadline) {
  view.Type("tool");
  Enter();  // returns while the check hangs
  ASSERT_TRUE(shell.AwaitExamining(1));
  EXPECT_TRUE(controller->Launching());
  ASSERT_TRUE(view.AwaitLaunch());  // the deadline
  EXPECT_FALSE(controller->Launching());
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.box, "tool");
  EXPECT_EQ(files.content[kPath], "calc\r\n");

  // The check that answers late launches nothing; a new Enter launches.
  shell.Release();
  ASSERT_TRUE(shell.AwaitExamined(1));
  EXPECT_FALSE(view.AwaitLaunch(std::chrono::seconds(0)));
  Enter();
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"tool", ""}}));
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(files.content[kPath], "calc\r\ntool\r\n");
}

TEST_F(LaunchCheckTest, BlankAndRefusedTextsAskNothing) {
  for (const std::string& typed :
       {std::string("   "), std::string("a-----b"), std::string("tool\0x", 6)}) {
    view.box = typed;
    Enter();
    EXPECT_FALSE(controller->Launching()) << typed;
  }
  EXPECT_EQ(shell.Examining(), 0);
}

// Past a few hung checks a launch is given up at once, without another thread.
TEST_F(LaunchCheckTest, HungChecksAreFewAndTheNextLaunchIsGivenUpAtOnce) {
  view.Type("tool");
  for (int i = 1; i <= 4; ++i) {
    Enter();
    ASSERT_TRUE(shell.AwaitExamining(i));
    ASSERT_TRUE(view.AwaitLaunch());
  }
  Enter();
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell.Examining(), 4);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(view.box, "tool");
}

// Hung checks count against the device they hang on: with every thread a stalled drive may
// hold, a launch on another drive goes at once.
TEST(LaunchCheckDeviceTest, ChecksHungOnOneDeviceHoldBackNoOtherDevice) {
  support::ControllerRig<support::ServicesRig<StallingShell, support::BlockingFolderSearch>> rig(
      {.launchDeadline = std::chrono::milliseconds(200)});
  const auto& shell = rig.shellOwner;
  shell->stallsOn = "S:";
  FakeView& view = rig.view;
  InputController& controller = *rig.controller;
  controller.LoadAndShowHistory();
  for (int i = 1; i <= 4; ++i) {
    view.Type("S:\\tool" + std::to_string(i));
    controller.OnKey(Key::Enter, {});
    ASSERT_TRUE(shell->AwaitExamining(i));
    ASSERT_TRUE(view.AwaitLaunch());  // given up at the deadline
  }
  view.box = "S:\\tool5";
  controller.OnBoxTextChanged();
  controller.OnKey(Key::Enter, {});
  ASSERT_TRUE(view.AwaitLaunch());  // at once: no fifth thread on S:
  EXPECT_EQ(shell->Examining(), 4);
  EXPECT_TRUE(view.visible);

  view.box = "C:\\tool";
  controller.OnBoxTextChanged();
  controller.OnKey(Key::Enter, {});
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell->calls, (std::vector<ShellCall>{{"C:\\tool", ""}}));
  EXPECT_FALSE(view.visible);
  shell->Release();
  EXPECT_TRUE(shell->AwaitExamined(4));
}

// A shell that opens on any thread, whose "open" hangs as a spawn does while the program's file
// will not open, until the test releases it.
class StallingOpenShell final : public Shell {
 public:
  OpenOutcome Open(const std::string& file, const std::string& parameters) override {
    return OpenExamined(file, parameters, Examine(file));
  }
  bool Exists(const std::string&) const override { return false; }
  FileFacts Examine(const std::string& file) const override {
    FileFacts facts;
    facts.examined = true;
    facts.program = file;
    return facts;
  }
  bool OpensOnAnyThread() const override { return true; }
  OpenOutcome OpenExamined(const std::string& file, const std::string& parameters,
                           const FileFacts&) override {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == windowThread_) {
      ADD_FAILURE() << "opened on the window's thread";
    }
    ++opening_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    calls_.push_back({file, parameters});
    changed_.notify_all();
    return OpenOutcome::Started;
  }

  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool AwaitOpening(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return opening_ >= count; });
  }
  bool AwaitOpened(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return calls_.size() >= count; });
  }
  std::vector<ShellCall> Calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  const std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  int opening_ = 0;
  std::vector<ShellCall> calls_;
};

class LaunchOpenedOffThreadTest
    : public ::testing::Test,
      protected support::ControllerRig<support::ServicesRig<StallingOpenShell>> {
 protected:
  explicit LaunchOpenedOffThreadTest(
      std::chrono::milliseconds deadline = std::chrono::milliseconds(200))
      : ControllerRig({.launchDeadline = deadline}) {
    files.content[kPath] = "calc\r\n";
    controller->LoadAndShowHistory();
  }
  ~LaunchOpenedOffThreadTest() override { shell.Release(); }
};

// The "open" itself may hang (a program whose file will not open): it runs off the window's
// thread and is given up at the deadline like a check; one that comes through late changes
// nothing the user sees.
TEST_F(LaunchOpenedOffThreadTest, AHungOpenLeavesTheWindowFreeAndIsGivenUpAtTheDeadline) {
  view.Type("tool");
  controller->OnKey(Key::Enter, {});
  ASSERT_TRUE(shell.AwaitOpening(1));
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_FALSE(controller->Launching());
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.box, "tool");
  shell.Release();
  ASSERT_TRUE(shell.AwaitOpened(1));
  EXPECT_FALSE(view.AwaitLaunch(std::chrono::seconds(0)));
  EXPECT_EQ(files.content[kPath], "calc\r\n");
}

class LongLaunchOpenedOffThreadTest : public LaunchOpenedOffThreadTest {
 protected:
  LongLaunchOpenedOffThreadTest() : LaunchOpenedOffThreadTest(std::chrono::seconds(60)) {}
};

// Once handed to the shell the launch counts, also when the box changed meanwhile: the program
// has started, so the window hides and the command is recorded.
TEST_F(LongLaunchOpenedOffThreadTest, ALaunchHandedToTheShellCountsWhateverTheBoxHolds) {
  view.Type("tool x");
  controller->OnKey(Key::Enter, {});
  ASSERT_TRUE(shell.AwaitOpening(1));
  view.Type("y");
  shell.Release();
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell.Calls(), (std::vector<ShellCall>{{"tool", " x"}}));
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.box, "");
  EXPECT_EQ(files.content[kPath], "calc\r\ntool x\r\n");
}

// Enter on another text while the shell starts the older launch starts nothing: the older one
// is not dropped half-way, and its answer hides the window and records it.
TEST_F(LongLaunchOpenedOffThreadTest, EnterWhileTheShellStartsTheOlderLaunchStartsNothing) {
  view.Type("tool");
  controller->OnKey(Key::Enter, {});
  ASSERT_TRUE(shell.AwaitOpening(1));
  view.box = "other";
  controller->OnBoxTextChanged();
  controller->OnKey(Key::Enter, {});
  shell.Release();
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell.Calls(), (std::vector<ShellCall>{{"tool", ""}}));
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(files.content[kPath], "calc\r\ntool\r\n");
}

class LongLaunchCheckTest : public LaunchCheckTest {
 protected:
  LongLaunchCheckTest() : LaunchCheckTest(std::chrono::seconds(60)) {}
};

// While a launch is checked the window takes keys: a second Enter starts no second launch, and
// a changed box is no longer asking for the checked one.
TEST_F(LongLaunchCheckTest, EnterAgainStartsNothingAndAChangedBoxDropsTheLaunch) {
  view.Type("tool");
  Enter();
  ASSERT_TRUE(shell.AwaitExamining(1));
  Enter();
  const int rebuilds = view.rebuilds;
  view.Type("x");
  EXPECT_EQ(view.rebuilds, rebuilds + 1);
  shell.Release();
  ASSERT_TRUE(shell.AwaitExamined(1));
  EXPECT_FALSE(view.AwaitLaunch(std::chrono::seconds(0)));
  EXPECT_EQ(shell.Examining(), 1);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.box, "toolx");
}

// Enter on another text while a launch is checked launches that text, never the older one.
TEST_F(LongLaunchCheckTest, EnterOnAnotherTextDropsTheOlderLaunch) {
  view.Type("tool");
  Enter();
  ASSERT_TRUE(shell.AwaitExamining(1));
  view.box = "other";
  controller->OnBoxTextChanged();
  Enter();
  ASSERT_TRUE(shell.AwaitExamining(2));
  shell.Release();
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"other", ""}}));
  ASSERT_TRUE(shell.AwaitExamined(2));
  EXPECT_FALSE(view.AwaitLaunch(std::chrono::seconds(0)));
  EXPECT_EQ(files.content[kPath], "calc\r\nother\r\n");
}

TEST_F(LongLaunchCheckTest, ChecksThatAnswerInTimeLaunch) {
  shell.Release();
  view.Type("tool x");
  Enter();
  ASSERT_TRUE(view.AwaitLaunch());
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"tool", " x"}}));
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.box, "");
  EXPECT_EQ(view.FullRows(), (Rows{"calc", "tool x"}));
}

// Waits, with a deadline, until nothing holds the object any more.
template <typename T>
bool AwaitLetGo(const std::weak_ptr<T>& held) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!held.expired()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The program may end while a check hangs on a stalled disk: the check keeps the shell and the
// path syntax it asks, so that waking after the window and everything else are gone it touches
// nothing gone, and lets go of them once it is done.
TEST(LaunchCheckAtExitTest, ACheckThatWakesAfterTheWindowIsGoneTouchesNothingGone) {
  std::shared_ptr<StallingShell> shell;
  std::shared_ptr<const PosixPathSyntax> paths;
  {
    support::ControllerRig<support::ServicesRig<StallingShell, FakeFolderSearch, FakeFileStore,
                                                AsciiTextRules, PosixPathSyntax>>
        rig({.launchDeadline = std::chrono::seconds(60), .historyPath = "/home/user/history"});
    shell = rig.shellOwner;
    paths = rig.paths;
    FakeView& view = rig.view;
    InputController& controller = *rig.controller;
    controller.LoadAndShowHistory();
    view.Type("/stalled/tool x");
    controller.OnKey(Key::Enter, {});
    ASSERT_TRUE(shell->AwaitExamining(1));
    view.controller = nullptr;
  }
  const std::weak_ptr<const PathSyntax> pathsLeft = paths;
  paths.reset();
  EXPECT_FALSE(pathsLeft.expired()) << "the hung check holds no path syntax";
  if (shell.use_count() == 1) {
    // Nothing else would be left to release the check with.
    shell->Release();
    ASSERT_TRUE(shell->AwaitExamined(1));
    FAIL() << "the hung check holds no shell";
  }
  const std::weak_ptr<StallingShell> shellLeft = shell;
  StallingShell& stalled = *shell;
  shell.reset();
  stalled.Release();
  EXPECT_TRUE(AwaitLetGo(shellLeft));
  EXPECT_TRUE(AwaitLetGo(pathsLeft));
}

}  // namespace
}  // namespace zelvan
