#include "app/win32/show_request.h"

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"
#include "ui/win32/window_identity.h"

namespace zelvan {

namespace {

std::wstring WideClassName() {
  const std::string name = kWindowClassName;
  return std::wstring(name.begin(), name.end());
}

// Whether the process's program file is named zelvan.exe, in any letter case.
bool RunsZelvan(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  std::wstring image(32768, L'\0');
  DWORD length = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, image.data(), &length)) return false;
  image.resize(length);
  const std::wstring name = image.substr(image.find_last_of(L"\\/") + 1);
  return CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), L"zelvan.exe", -1,
                              TRUE) == CSTR_EQUAL;
}

// Posts Zelvan's own message with `request` to the first other copy's window.
bool PostToRunningCopy(WPARAM request) {
  const std::wstring className = WideClassName();
  for (HWND window = FindWindowExW(nullptr, nullptr, className.c_str(), nullptr); window;
       window = FindWindowExW(nullptr, window, className.c_str(), nullptr)) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId() || !RunsZelvan(processId)) continue;
    // Only a process given the right may take the foreground.
    AllowSetForegroundWindow(processId);
    if (PostMessageW(window, ShowRequestMessage(), request, 0)) return true;
  }
  return false;
}

}  // namespace

bool SendShowRequest() { return PostToRunningCopy(0); }

bool SendQuitRequest() { return PostToRunningCopy(kQuitRequest); }

}  // namespace zelvan
