// Processes record commands into one history file at random moments through the Windows
// store: the cases every store shares.

#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/racing_writers_contract.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

// The Windows writers: zelvan_win32_history_writer processes beside this test.
struct Win32Writers {
  using Folder = support::Win32TempFolder;
  using Writer = HANDLE;
  static constexpr long long kCommandsEach = 150;

  static HANDLE Start(const std::string& history, const std::string& name, long long count) {
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string writer(module);
    writer = writer.substr(0, writer.rfind('\\') + 1) + "zelvan_win32_history_writer.exe";
    std::string command =
        "\"" + writer + "\" \"" + history + "\" --race " + name + " " + std::to_string(count);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(process.hThread);
    return process.hProcess;
  }
  static std::optional<bool> Ended(HANDLE& process) {
    if (WaitForSingleObject(process, 1) != WAIT_OBJECT_0) return std::nullopt;
    DWORD exitCode = 1;
    GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
    return exitCode == 0;
  }
  static void Kill(HANDLE& process) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }
  // A look may meet a writer between taking the old file away and putting the new one.
  static std::optional<std::string> Look(const std::string& history) {
    std::string text = support::ReadBytes(history);
    if (text == "<missing>") return std::nullopt;
    return text;
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    support::WriteBytes(path, bytes);
  }
  static std::string ReadBytes(const std::string& path) { return support::ReadBytes(path); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(RacingWriters, RacingWriters, ::testing::Types<Win32Writers>);

}  // namespace
}  // namespace zelvan
