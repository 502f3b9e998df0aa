#include "app/win32/show_request.h"

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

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

// The name of the election's mutex: in the session's own namespace, and the user's own there
// (another user's programs in the same session, started with runas, have another).
std::wstring ElectionName() {
  std::wstring name = L"Local\\Zelvan";
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return name;
  const UniqueHandle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return name;
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    return name;
  }
  name += L".";
  name += sid;
  LocalFree(sid);
  return name;
}

bool Taken(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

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

CopyElection::CopyElection() {
  mutex_.reset(CreateMutexW(nullptr, FALSE, ElectionName().c_str()));
  // Without a mutex there is no election: this copy runs, as one always did.
  won_ = !mutex_ || Taken(WaitForSingleObject(mutex_.get(), 0));
}

CopyElection::~CopyElection() {
  if (mutex_ && won_) ReleaseMutex(mutex_.get());
}

bool CopyElection::ShowWinner(unsigned long timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!won_) {
    if (SendShowRequest()) return true;
    // The winner may end before its window is made: then this copy is the one.
    if (Taken(WaitForSingleObject(mutex_.get(), 20))) {
      won_ = true;
      return false;
    }
    if (GetTickCount64() >= deadline) return false;
  }
  return false;
}

bool SendShowRequest() { return PostToRunningCopy(0); }

bool SendQuitRequest() { return PostToRunningCopy(kQuitRequest); }

}  // namespace zelvan
