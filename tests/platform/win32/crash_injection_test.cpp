// Ends a process that records commands into the history file at random moments
// (TerminateProcess), and checks after every end that the file holds the list before or after
// the interrupted record.

#include <windows.h>

#include <iostream>
#include <random>

#include <gtest/gtest.h>

#include "support/crash_check.h"
#include "win32_temp_folder.h"

namespace zelvan {
namespace {

using testing::CrashStates;
using testing::ParsedEntries;
using testing::ReadBytes;
using testing::Win32TempFolder;

std::string WriterPath() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string path(module);
  return path.substr(0, path.rfind('\\') + 1) + "zelvan_win32_history_writer.exe";
}

TEST(CrashInjection, TerminatedWriterNeverLosesOrTearsTheHistory) {
  Win32TempFolder folder;
  const std::string history = folder / "history";
  const std::string progress = folder / "progress";
  std::mt19937 random(1214);
  std::string current;
  long long first = 0;
  int kills = 0;
  int losses = 0;
  for (; kills < 40; ++kills) {
    DeleteFileA(progress.c_str());
    std::string command = "\"" + WriterPath() + "\" \"" + history + "\" " + std::to_string(first) +
                          " \"" + progress + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    Sleep(50 + random() % 150);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // The progress line follows the record, so the file may be up to two records ahead.
    const std::string log = ReadBytes(progress);
    const long long logged =
        log == "<missing>" ? 0 : static_cast<long long>(std::count(log.begin(), log.end(), '\n'));
    const auto states = CrashStates(current, first, logged + 2);
    const std::string text = ReadBytes(history);
    const auto entries = ParsedEntries(text == "<missing>" ? "" : text);
    long long reached = -1;
    for (long long k = logged; k <= logged + 2; ++k) {
      if (entries == states[static_cast<std::size_t>(k)]) reached = k;
    }
    if (reached < 0) {
      ++losses;
      ADD_FAILURE() << "end " << kills << " after " << logged << " records: file holds\n" << text;
      break;
    }
    current = text == "<missing>" ? "" : text;
    first += reached;
  }
  std::cout << "ends: " << kills << ", records completed: " << first << ", losses: " << losses
            << "\n";
  EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace zelvan
