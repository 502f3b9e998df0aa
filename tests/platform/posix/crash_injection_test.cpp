// Kills a process that records commands into the history file at random moments, and checks
// after every kill that the file holds the list before or after the interrupted record.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "support/crash_check.h"
#include "support/temp_folder.h"

extern char** environ;

namespace zelvan {
namespace {

using support::CrashStates;
using support::ParsedEntries;
using support::ReadText;
using support::TempFolder;

TEST(CrashInjection, KilledWriterNeverLosesOrTearsTheHistory) {
  TempFolder folder;
  const std::string path = folder / "history";
  std::mt19937 random(20261214);
  std::string current;  // the file as last verified
  long long first = 0;
  int kills = 0;
  int losses = 0;
  int midRecord = 0;
  const auto started = std::chrono::steady_clock::now();
  while (kills < 200 && std::chrono::steady_clock::now() - started < std::chrono::minutes(10)) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string firstText = std::to_string(first);
    char* argv[] = {const_cast<char*>(ZELVAN_HISTORY_WRITER), const_cast<char*>(path.c_str()),
                    const_cast<char*>(firstText.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ZELVAN_HISTORY_WRITER, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    // The kill waits for the first finished record, so that on a busy machine it still lands
    // among the writes and not in the program's start.
    std::string progress;
    char buffer[4096];
    while (progress.find('\n') == std::string::npos) {
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      progress.append(buffer, static_cast<std::size_t>(got));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ++kills;

    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
      progress.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    const long long finished =
        static_cast<long long>(std::count(progress.begin(), progress.end(), '\n'));

    const auto states = CrashStates(current, first, finished + 1);
    const std::string text = ReadText(path);
    const auto entries = ParsedEntries(text);
    const bool before = entries == states[static_cast<std::size_t>(finished)];
    const bool after = entries == states[static_cast<std::size_t>(finished + 1)];
    // Before the first record ever, there may be no file at all.
    const bool none = current.empty() && finished == 0 && entries.empty();
    if (!before && !after && !none) {
      ++losses;
      ADD_FAILURE() << "kill " << kills << " after " << finished << " records: file holds\n"
                    << text;
    }
    midRecord += after && !before ? 1 : 0;
    current = text;
    first += finished + (after && !before ? 1 : 0);
  }
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const auto name = entry.path().filename();
    leftovers += name != "history" && name != ".history.lock";
  }
  std::cout << "kills: " << kills << ", records completed: " << first << ", losses: " << losses
            << ", kills that caught a record in flight and found it complete: " << midRecord
            << ", temporary files left behind (never read): " << leftovers << "\n";
  EXPECT_GE(kills, 200);
  EXPECT_EQ(losses, 0);
  // A writer that records nothing, or kills that never land inside a write, prove nothing.
  EXPECT_GE(first, kills) << "the writer hardly recorded anything before it was killed";
  EXPECT_GT(midRecord + static_cast<int>(leftovers), 0) << "no kill landed inside a write";
}

}  // namespace
}  // namespace zelvan
