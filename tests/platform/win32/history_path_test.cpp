/*
 * Checks where the history file is placed, both on the real system and with made-up facts.
 * Win32HistoryFilePath starts from the running executable, so one test copies this program into
 * another folder and runs the copy there. An environment variable carries the expected path to the
 * copy and also marks it as the copy. ChooseHistoryPath is tested without the disk, through
 * FakePlace.
 */
#include "platform/win32/history_path.h"

#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

constexpr const wchar_t* kExpectVariable = L"ZELVAN_EXPECT_HISTORY";

// GetModuleFileNameW returns the length without the terminator, and the resize cuts the large
// buffer down to it. A failed call returns 0 and gives an empty path.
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
  // The length is 0 when the variable is not set, and at least the buffer's size when the value
  // does not fit. Only a length between the two means that expected holds a path.
  const DWORD length = GetEnvironmentVariableW(kExpectVariable, expected, std::size(expected));
  if (length > 0 && length < std::size(expected)) {
    EXPECT_EQ(Win32HistoryFilePath(), Utf8(expected));
  }
}

// The executable in a folder whose name no single code page holds: the history beside it is
// named whole, in UTF-8.
TEST(Win32HistoryFilePath, FolderNamedInSeveralScriptsIsNamedWhole) {
  // The copy inherits the variable, so this stops it from making and starting a copy of its own.
  if (GetEnvironmentVariableW(kExpectVariable, nullptr, 0) > 0) GTEST_SKIP() << "the copy";
  support::Win32TempFolder temp;
  const std::string folder = temp / "Отчёт łódź Ωmega 報告 🎉";
  ASSERT_TRUE(support::MakeFolder(folder));
  const std::wstring copy = Wide(folder + "\\tests.exe");
  ASSERT_TRUE(CopyFileW(ModulePath().c_str(), copy.c_str(), TRUE));
  // Must come before CreateProcessW: with no environment block given, the copy gets this process's
  // variables as they are at that moment.
  ASSERT_TRUE(SetEnvironmentVariableW(kExpectVariable, Wide(folder + "\\history").c_str()));
  // Not const, as CreateProcessW may write into the command line it is given.
  std::wstring commandLine =
      L"\"" + copy + L"\" --gtest_filter=Win32HistoryFilePath.IsHistoryBesideTheExecutable";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process);
  // Cleared before the check on started, since a failed ASSERT leaves the test here and later
  // tests in this process would take themselves for the copy.
  SetEnvironmentVariableW(kExpectVariable, nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts at 1 so that a failed query does not pass for success. The copy's own failed checks
  // reach this test only through its exit code.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
}

// Answers from the two sets and notes each folder asked about; asked is mutable because the
// interface's question is const.
class FakePlace final : public HistoryPlaceFacts {
 public:
  bool Exists(const std::string& path) const override { return existing.count(path) != 0; }
  bool CanWriteIn(const std::string& folder) const override {
    asked.insert(folder);
    return writable.count(folder) != 0;
  }
  std::set<std::string> existing;
  std::set<std::string> writable;
  mutable std::set<std::string> asked;
};

TEST(ChooseHistoryPath, BesideTheProgramWhereAHistoryIsOrTheFolderCanBeWrittenElseLocalAppData) {
  const std::string program = "C:\\Program Files\\Zelvan";
  const std::string local = "C:\\Users\\me\\AppData\\Local";
  const std::string beside = program + "\\history";
  const std::string own = local + "\\Zelvan\\history";
  struct Case {
    const char* name;
    bool historyThere;
    bool folderWritable;
    std::string localAppData;
    std::string expected;
  };
  // An existing history decides first, even in a read-only folder, then a writable folder, then
  // LOCALAPPDATA. With that empty too, the path falls back to the program's folder although it
  // can't be written.
  const Case cases[] = {
      {"writable folder, no history yet", false, true, local, beside},
      {"a history there, folder read-only", true, false, local, beside},
      {"a history there, folder writable", true, true, local, beside},
      {"read-only folder without a history", false, false, local, own},
      {"no LOCALAPPDATA", false, false, "", beside},
  };
  for (const Case& c : cases) {
    FakePlace facts;
    if (c.historyThere) facts.existing.insert(beside);
    if (c.folderWritable) facts.writable.insert(program);
    EXPECT_EQ(ChooseHistoryPath(program, c.localAppData, facts), c.expected) << c.name;
    // The program's folder is the only one tried for writing.
    for (const auto& folder : facts.asked) EXPECT_EQ(folder, program) << c.name;
  }
}

TEST(Win32HistoryFilePath, TheWritingTestLeavesNoFileBesideTheProgram) {
  const std::wstring module = ModulePath();
  const std::string folder = Utf8(module.substr(0, module.rfind(L'\\')));
  support::Win32TempFolder local;
  // Points the fallback at an empty folder of the test's own, so the last check can tell whether a
  // Zelvan folder was made there.
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", Wide(local.path()).c_str()));
  EXPECT_EQ(Win32HistoryFilePath(), folder + "\\history");  // the tests' folder can be written
  SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
  WIN32_FIND_DATAW data;
  const UniqueFindHandle search(
      FindFirstFileW(Wide(folder + "\\zelvan-write-test-*").c_str(), &data));
  // FindFirstFileW gives this value when no name fits the pattern, so no trial file was left.
  EXPECT_EQ(search.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesW(Wide(local.path() + "\\Zelvan").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace zelvan
