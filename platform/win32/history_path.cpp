/*
 * Gathers the program's folder and the local application data folder in UTF-16, then hands both in
 * UTF-8 to a choice that reaches the system only through HistoryPlaceFacts. The choice itself
 * therefore makes no system call and can be run with other facts.
 */
#include "platform/win32/history_path.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

std::wstring ProgramPath() {
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // A path cut short returns the buffer's full size, so only a smaller length is a whole path. A
    // failure's 0 ends the loop too, with an empty string.
    if (length < module.size()) {
      module.resize(length);
      return module;
    }
    module.resize(module.size() * 2);
  }
}

std::wstring Environment(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // When the buffer is too small, the length returned counts the closing null, so the next call
    // fits unless the variable grew meanwhile. An unset variable gives 0 and so an empty string.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

class SystemFacts final : public HistoryPlaceFacts {
 public:
  bool Exists(const std::string& path) const override {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // A hidden file made and gone at once: its handle's close deletes it, also after a crash.
  bool CanWriteIn(const std::string& folder) const override {
    // The process id keeps copies running at the same time from probing with one name, and
    // CREATE_NEW fails rather than open a file already there.
    const std::wstring probe =
        Wide(folder) + L"\\zelvan-write-test-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const UniqueHandle file(CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(file);
  }
};

}  // namespace

std::string ChooseHistoryPath(const std::string& programFolder, const std::string& localAppData,
                              const HistoryPlaceFacts& facts) {
  const std::string beside = programFolder + "\\history";
  // The order matters: the write probe, which briefly makes a file, runs only when the first two
  // tests have not settled it.
  if (localAppData.empty() || facts.Exists(beside) || facts.CanWriteIn(programFolder)) {
    return beside;
  }
  return localAppData + "\\Zelvan\\history";
}

std::string Win32HistoryFilePath() {
  const std::wstring program = ProgramPath();
  const std::wstring folder = program.substr(0, program.rfind(L'\\'));
  std::wstring localAppData = Environment(L"LOCALAPPDATA");
  while (!localAppData.empty() && localAppData.back() == L'\\') localAppData.pop_back();
  return ChooseHistoryPath(Utf8(folder), Utf8(localAppData), SystemFacts());
}

}  // namespace zelvan
