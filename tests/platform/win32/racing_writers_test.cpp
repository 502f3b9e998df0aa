// Two processes record commands into one history file at random moments through the real
// store; the file must hold every command either recorded, and never be torn meanwhile.

#include <windows.h>

#include <iostream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/race_check.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

using support::RaceFaults;
using support::ReadBytes;
using support::Win32TempFolder;
using support::WriteBytes;

constexpr long long kCommandsEach = 150;

// The returned process handle belongs to the caller, who waits on it and closes it. Closing the
// thread handle here does not stop the writer.
HANDLE StartWriter(const std::string& history, const std::string& name) {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string writer(module);
  // The writer is expected beside this program: "C:\t\tests.exe" becomes
  // "C:\t\zelvan_win32_history_writer.exe", the +1 keeping the backslash.
  writer = writer.substr(0, writer.rfind('\\') + 1) + "zelvan_win32_history_writer.exe";
  // The quotes keep a path with spaces in one argument.
  std::string command =
      "\"" + writer + "\" \"" + history + "\" --race " + name + " " + std::to_string(kCommandsEach);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  CloseHandle(process.hThread);
  return process.hProcess;
}

TEST(RacingWriters, TwoProcessesLoseNothingAndNeverTearTheFile) {
  Win32TempFolder folder;
  const std::string history = folder / "history";
  // Neither writer records this line, so its count shows whether the text from before the race
  // survives.
  WriteBytes(history, "before 0\r\n");
  std::map<std::string, HANDLE> running{{"one", StartWriter(history, "one")},
                                        {"two", StartWriter(history, "two")}};
  std::map<std::string, long long> counts;
  int looks = 0;
  const ULONGLONG deadline = GetTickCount64() + 5 * 60 * 1000;
  while (!running.empty() && GetTickCount64() < deadline) {
    // A look may meet a writer replacing the file; the next look sees it.
    const std::string text = ReadBytes(history);
    // The placeholder must not reach RaceFaults, which would take it for the file's text.
    if (text != "<missing>") {
      ++looks;
      ASSERT_EQ(RaceFaults(text, counts), "") << "look " << looks;
    }
    for (auto it = running.begin(); it != running.end();) {
      // Waits up to a millisecond for each running writer, which also spaces out the looks.
      if (WaitForSingleObject(it->second, 1) == WAIT_OBJECT_0) {
        // Starts at 1, so a failed query counts as a failed writer.
        DWORD exitCode = 1;
        GetExitCodeProcess(it->second, &exitCode);
        EXPECT_EQ(exitCode, 0u) << it->first << " failed";
        CloseHandle(it->second);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
  ASSERT_TRUE(running.empty()) << "the writers did not finish";
  // Both writers have ended, so nothing replaces the file any more and a missing one is not
  // excused here. This look also takes in records made after the last one in the loop.
  EXPECT_EQ(RaceFaults(ReadBytes(history), counts), "");
  EXPECT_EQ(counts, (std::map<std::string, long long>{
                        {"before", 1}, {"one", kCommandsEach}, {"two", kCommandsEach}}));
  std::cout << "looks at the file while both wrote: " << looks << "\n";
}

}  // namespace
}  // namespace zelvan
