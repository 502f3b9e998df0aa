// Processes record commands into one history file at random moments through the POSIX store:
// the shared cases, and the lock file that stands in where flock fails.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/race_check.h"
#include "support/racing_writers_contract.h"
#include "support/temp_folder.h"

// POSIX leaves this declaration to the program; the writers get this process's environment through
// it.
extern char** environ;

namespace zelvan {
namespace {

using support::RaceFaults;
using support::ReadText;
using support::TempFolder;
using support::WriteText;

// The POSIX writers: posix_history_writer processes.
struct PosixWriters {
  using Folder = TempFolder;
  using Writer = pid_t;
  static constexpr long long kCommandsEach = 300;

  static pid_t Start(const std::string& history, const std::string& name, long long commands,
                     bool withoutFlock = false) {
    const std::string count = std::to_string(commands);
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
  static std::optional<bool> Ended(pid_t& pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void Kill(pid_t& pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // The file is replaced in one step: every look finds one.
  static std::optional<std::string> Look(const std::string& history) { return ReadText(history); }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    WriteText(path, bytes);
  }
  static std::string ReadBytes(const std::string& path) { return ReadText(path); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(RacingWriters, RacingWriters, ::testing::Types<PosixWriters>);

constexpr long long kCommandsEach = PosixWriters::kCommandsEach;

// Where flock fails with ENOLCK, the lock file made beside the history keeps three writers from
// losing each other's commands just as well.
TEST(RacingWriters, WithoutFlockThreeProcessesLoseNothing) {
  TempFolder folder;
  const std::string history = folder / "history";
  WriteText(history, "before 0\r\n");
  std::map<std::string, long long> counts;
  WatchUntilDone<PosixWriters>(
      history,
      {{"one", PosixWriters::Start(history, "one", kCommandsEach, true)},
       {"two", PosixWriters::Start(history, "two", kCommandsEach, true)},
       {"three", PosixWriters::Start(history, "three", kCommandsEach, true)}},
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
