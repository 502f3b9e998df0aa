// Ends a process that records commands into the history file at random moments
// (TerminateProcess), and checks after every end that the file holds the list before or after
// the interrupted record.

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <random>

#include <gtest/gtest.h>

#include "platform/win32/unique_handle.h"
#include "support/crash_check.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

using support::CrashStates;
using support::ParsedEntries;
using support::ReadBytes;
using support::Win32TempFolder;

// The exit code TerminateProcess gives the writer, so that an end of its own shows.
constexpr UINT kEndedByTest = 77;

std::string WriterPath() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string path(module);
  return path.substr(0, path.rfind('\\') + 1) + "zelvan_win32_history_writer.exe";
}

// The store's temporary files ("zlv*.tmp") in the folder: a write that was cut off leaves one.
int TemporaryFiles(const Win32TempFolder& folder) {
  int count = 0;
  WIN32_FIND_DATAA data;
  const UniqueFindHandle search(FindFirstFileA((folder / "zlv*.tmp").c_str(), &data));
  if (!search) return 0;
  do {
    ++count;
  } while (FindNextFileA(search.get(), &data));
  return count;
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
  int endsAfterARecord = 0;
  int endsAhead = 0;    // the file one or two records ahead of the progress log
  int endsInWrite = 0;  // a temporary file left behind
  int temporaries = 0;
  for (; kills < 40; ++kills) {
    DeleteFileA(progress.c_str());
    std::string command = "\"" + WriterPath() + "\" \"" + history + "\" " + std::to_string(first) +
                          " \"" + progress + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // The random moment counts from the writer's first finished record (a line in its progress
    // log), not from its start, which takes a busy machine much longer than a record.
    bool ranItself = false;
    const ULONGLONG startedAt = GetTickCount64();
    const auto recorded = [&] {
      WIN32_FILE_ATTRIBUTE_DATA data;
      return GetFileAttributesExA(progress.c_str(), GetFileExInfoStandard, &data) &&
             (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
    };
    while (!recorded() && GetTickCount64() - startedAt < 60000) {
      if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) {
        ranItself = true;
        break;
      }
    }
    if (!ranItself) Sleep(random() % 60);
    const bool terminated = TerminateProcess(process.hProcess, kEndedByTest) != 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!terminated || exitCode != kEndedByTest) {
      ADD_FAILURE() << "end " << kills << ": the writer ended by itself, exit code " << exitCode;
      break;
    }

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
    const int left = TemporaryFiles(folder);
    endsAfterARecord += reached > 0 ? 1 : 0;
    endsAhead += reached > logged ? 1 : 0;
    endsInWrite += left > temporaries ? 1 : 0;
    temporaries = left;
    current = text == "<missing>" ? "" : text;
    first += reached;
  }
  std::cout << "ends: " << kills << ", records completed: " << first
            << ", ends after at least one record: " << endsAfterARecord
            << ", ends with the file ahead of the progress log: " << endsAhead
            << ", ends inside a write (temporary file left behind): " << endsInWrite
            << ", losses: " << losses << "\n";
  EXPECT_EQ(losses, 0);
  // Ends that all land before the first record, or never inside one, would prove nothing.
  EXPECT_GE(first, kills / 2);
  EXPECT_GE(endsAfterARecord, kills / 4);
  EXPECT_GE(endsAhead + endsInWrite, 1);
}

}  // namespace
}  // namespace zelvan
