#include "platform/win32/history_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/wide_text.h"
#include "win32_temp_folder.h"

namespace zelvan {
namespace {

constexpr const wchar_t* kExpectVariable = L"ZELVAN_EXPECT_HISTORY";

std::wstring ModulePath() {
  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  return module;
}

TEST(Win32HistoryFilePath, IsHistoryBesideTheExecutable) {
  const std::wstring module = ModulePath();
  EXPECT_EQ(Win32HistoryFilePath(), Utf8(module.substr(0, module.rfind(L'\\'))) + "\\history");
  // Run by the case below from a folder of its own: the path it was told to expect.
  wchar_t expected[MAX_PATH * 4];
  const DWORD length = GetEnvironmentVariableW(kExpectVariable, expected, std::size(expected));
  if (length > 0 && length < std::size(expected)) {
    EXPECT_EQ(Win32HistoryFilePath(), Utf8(expected));
  }
}

// The executable in a folder whose name no single code page holds: the history beside it is
// named whole, in UTF-8.
TEST(Win32HistoryFilePath, FolderNamedInSeveralScriptsIsNamedWhole) {
  if (GetEnvironmentVariableW(kExpectVariable, nullptr, 0) > 0) GTEST_SKIP() << "the copy";
  testing::Win32TempFolder temp;
  const std::string folder = temp / "Отчёт łódź Ωmega 報告 🎉";
  ASSERT_TRUE(testing::MakeFolder(folder));
  const std::wstring copy = Wide(folder + "\\tests.exe");
  ASSERT_TRUE(CopyFileW(ModulePath().c_str(), copy.c_str(), TRUE));
  ASSERT_TRUE(SetEnvironmentVariableW(kExpectVariable, Wide(folder + "\\history").c_str()));
  std::wstring commandLine =
      L"\"" + copy + L"\" --gtest_filter=Win32HistoryFilePath.IsHistoryBesideTheExecutable";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kExpectVariable, nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace zelvan
