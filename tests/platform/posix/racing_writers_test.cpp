// Two processes record commands into one history file at random moments through the real
// store; the file must hold every command either recorded, and never be torn meanwhile.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/race_check.h"
#include "support/temp_folder.h"

extern char** environ;

namespace zelvan {
namespace {

using support::RaceFaults;
using support::ReadText;
using support::TempFolder;
using support::WriteText;

constexpr long long kCommandsEach = 300;

pid_t StartWriter(const std::string& history, const std::string& name, bool withoutFlock = false) {
  const std::string count = std::to_string(kCommandsEach);
  char* argv[] = {const_cast<char*>(ZELVAN_HISTORY_WRITER),
                  const_cast<char*>(history.c_str()),
                  const_cast<char*>("--race"),
                  const_cast<char*>(name.c_str()),
                  const_cast<char*>(count.c_str()),
                  withoutFlock ? const_cast<char*>("--without-flock") : nullptr,
                  nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, ZELVAN_HISTORY_WRITER, nullptr, nullptr, argv, environ), 0);
  return pid;
}

// Waits for the writers, looking at the file meanwhile; the number of looks.
int WatchUntilDone(const std::string& history, std::map<std::string, pid_t> running,
                   std::map<std::string, long long>& counts) {
  int looks = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
    const std::string faults = RaceFaults(ReadText(history), counts);
    ++looks;
    EXPECT_EQ(faults, "") << "look " << looks;
    if (!faults.empty()) break;
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (waitpid(it->second, &status, WNOHANG) == it->second) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << it->first << " failed";
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& [name, pid] : running) {
    ADD_FAILURE() << name << " did not finish";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return looks;
}

TEST(RacingWriters, TwoProcessesLoseNothingAndNeverTearTheFile) {
  TempFolder folder;
  const std::string history = folder / "history";
  WriteText(history, "before 0\r\n");
  std::map<std::string, long long> counts;
  const int looks = WatchUntilDone(
      history, {{"one", StartWriter(history, "one")}, {"two", StartWriter(history, "two")}},
      counts);
  EXPECT_EQ(RaceFaults(ReadText(history), counts), "");
  EXPECT_EQ(counts, (std::map<std::string, long long>{
                        {"before", 1}, {"one", kCommandsEach}, {"two", kCommandsEach}}));
  std::cout << "looks at the file while both wrote: " << looks << "\n";
}

// Where flock fails with ENOLCK, the lock file made beside the history keeps three writers from
// losing each other's commands just as well.
TEST(RacingWriters, WithoutFlockThreeProcessesLoseNothing) {
  TempFolder folder;
  const std::string history = folder / "history";
  WriteText(history, "before 0\r\n");
  std::map<std::string, long long> counts;
  WatchUntilDone(history,
                 {{"one", StartWriter(history, "one", true)},
                  {"two", StartWriter(history, "two", true)},
                  {"three", StartWriter(history, "three", true)}},
                 counts);
  EXPECT_EQ(RaceFaults(ReadText(history), counts), "");
  EXPECT_EQ(counts, (std::map<std::string, long long>{{"before", 1},
                                                      {"one", kCommandsEach},
                                                      {"two", kCommandsEach},
                                                      {"three", kCommandsEach}}));
  // The lock file goes with its last holder.
  EXPECT_FALSE(std::filesystem::exists(folder / ".history.lock.held"));
}

}  // namespace
}  // namespace zelvan
