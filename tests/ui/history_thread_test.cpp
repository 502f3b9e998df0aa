// The history read and written on a thread of its own: these cases hold its file as a stalled
// disk would, or make it fail, and check what the window does meanwhile and what is written.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/controller_rig.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::FakeFileStore;
using support::FakeFolderSearch;
using support::FakeShell;
using support::FakeView;
using Rows = std::vector<std::string>;

const std::string kPath = support::kHistoryPath;
constexpr Modifiers kCtrl{.control = true};

// The file store of a disk that stops answering while the test holds it: every call waits
// until the test lets go, as a call to a stalled mount waits in the kernel. Never asked on the
// window's thread.
class StallingFileStore final : public FileStore {
 public:
  bool IsFile(const std::string& path) override {
    Wait();
    return files.IsFile(path);
  }
  std::string Read(const std::string& path) override {
    Wait();
    return files.Read(path);
  }
  void Write(const std::string& path, std::string_view bytes) override {
    Wait();
    files.Write(path, bytes);
  }
  FileStamp Stamp(const std::string& path) override {
    Wait();
    return files.Stamp(path);
  }
  std::unique_ptr<FileLock> Lock(const std::string& path) override {
    Wait();
    return files.Lock(path);
  }
  void RemoveLeftovers(const std::string& path) override {
    Wait();
    files.RemoveLeftovers(path);
  }

  void Hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  bool AwaitWaiting() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ > 0; });
  }

  FakeFileStore files;  // touched by the test only while nothing runs on the history's thread

 private:
  void Wait() {
    if (std::this_thread::get_id() == windowThread_) {
      ADD_FAILURE() << "the history's disk was asked on the window's thread";
    }
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    --waiting_;
  }

  const std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int waiting_ = 0;
};

class HistoryThreadTest
    : public ::testing::Test,
      protected support::ControllerRig<
          support::ServicesRig<FakeShell, FakeFolderSearch, StallingFileStore>> {
 protected:
  HistoryThreadTest()
      : ControllerRig({.launchDeadline = std::chrono::milliseconds(200),
                       .historyOnItsThread = true,
                       .controllerLater = true}) {
    store.files.content[kPath] = "calc\r\nnotes\r\n";
  }
  ~HistoryThreadTest() override { store.Release(); }

  // The controller, made once the test has set up the store.
  InputController& Controller() { return controller ? *controller : MakeController(); }
  // Starts up as the program does, and takes the wake of a load that ended; the error the load
  // reports, "" for none.
  std::string StartUp() {
    std::string reported;
    try {
      Controller().LoadAndShowHistory();
    } catch (const std::exception& error) {
      reported = error.what();
    }
    view.AwaitHistory(std::chrono::milliseconds(0));
    return reported;
  }
  void Run(const std::string& command) {
    view.box = command;
    Controller().OnBoxTextChanged();
    Controller().OnKey(Key::Enter, {});
    ASSERT_TRUE(view.AwaitLaunch());
  }
  std::string Content() { return store.files.content[kPath]; }

  StallingFileStore& store = files;
};

TEST_F(HistoryThreadTest, StartUpReadsTheHistoryAndBuildsItsRows) {
  EXPECT_EQ(StartUp(), "");
  EXPECT_EQ(view.FullRows(), (Rows{"calc", "notes"}));
}

TEST_F(HistoryThreadTest, AFailedReadIsReportedAtStartUp) {
  store.files.failReads = true;
  EXPECT_EQ(StartUp(), "Cannot open file \"C:\\Zelvan\\history\". Permission denied");
  EXPECT_EQ(view.FullRows(), Rows{});
}

// A history on a stalled disk leaves start-up to go on with no rows; they come once it answers.
TEST_F(HistoryThreadTest, AHungReadLeavesStartUpToGoOnAndItsRowsComeLater) {
  store.Hold();
  EXPECT_EQ(StartUp(), "");
  EXPECT_EQ(view.FullRows(), Rows{});
  EXPECT_EQ(view.AwaitHistory(std::chrono::milliseconds(400)), std::nullopt);  // not reported
  view.Type("c");  // the window goes on working meanwhile
  store.Release();
  EXPECT_EQ(view.AwaitHistory(), "");
  EXPECT_EQ(view.FullRows(), Rows{"calc"});
}

// The record runs on the history's thread; its rows follow once it is written.
TEST_F(HistoryThreadTest, ARecordIsWrittenAndItsRowsFollow) {
  StartUp();
  Run("tool");
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.AwaitHistory(), "");
  EXPECT_EQ(Content(), "calc\r\nnotes\r\ntool\r\n");
  EXPECT_EQ(view.FullRows(), (Rows{"calc", "notes", "tool"}));
}

// A record that fails is reported once, kept, and written with the next record.
TEST_F(HistoryThreadTest, AFailedRecordIsReportedOnceAndWrittenWithTheNext) {
  StartUp();
  store.files.failCreate = true;
  Run("tool");
  EXPECT_EQ(view.AwaitHistory(), "Cannot create file \"C:\\Zelvan\\history\". Access is denied");
  EXPECT_EQ(view.AwaitHistory(std::chrono::milliseconds(400)), std::nullopt);
  EXPECT_EQ(Content(), "calc\r\nnotes\r\n");
  store.files.failCreate = false;
  Run("other");
  EXPECT_EQ(view.AwaitHistory(), "");
  EXPECT_EQ(Content(), "calc\r\nnotes\r\ntool\r\nother\r\n");
}

// A record held by a stalled disk leaves the window free and is reported once, also with more
// records waiting behind it; all are written once the disk answers.
TEST_F(HistoryThreadTest, AHungRecordIsReportedOnceAndWrittenOnceTheDiskAnswers) {
  StartUp();
  store.Hold();
  Run("tool");
  ASSERT_TRUE(store.AwaitWaiting());
  EXPECT_EQ(view.AwaitHistory(),
            "Cannot create file \"C:\\Zelvan\\history\". The disk does not answer; the change is "
            "kept and written once it does");
  view.Show();
  Run("other");
  EXPECT_EQ(view.AwaitHistory(std::chrono::milliseconds(400)), std::nullopt);
  store.Release();
  EXPECT_EQ(view.AwaitHistory(), "");
  while (Content() != "calc\r\nnotes\r\ntool\r\nother\r\n" && view.AwaitHistory()) {
  }
  EXPECT_EQ(Content(), "calc\r\nnotes\r\ntool\r\nother\r\n");
}

// Ctrl+Delete takes the entry from the list at once and writes the file on the history's thread.
TEST_F(HistoryThreadTest, ADeletionShowsAtOnceAndIsWrittenLater) {
  StartUp();
  store.Hold();
  Controller().OnKey(Key::Up, {});  // the bottom row: notes
  EXPECT_TRUE(Controller().OnKey(Key::Delete, kCtrl));
  EXPECT_EQ(view.FullRows(), Rows{"calc"});
  EXPECT_EQ(view.selected, 0);
  store.Release();
  EXPECT_EQ(view.AwaitHistory(), "");
  EXPECT_EQ(view.FullRows(), Rows{"calc"});
  EXPECT_EQ(view.selected, 0);  // the same entries: the rows stay with their selection
  EXPECT_EQ(Content(), "calc\r\n");
}

}  // namespace
}  // namespace zelvan
