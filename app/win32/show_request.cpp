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

std::wstring ImageOf(HANDLE process) {
  std::wstring image(32768, L'\0');
  DWORD length = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process, 0, image.data(), &length)) return {};
  image.resize(length);
  return image;
}

std::wstring OwnImage() {
  std::wstring image(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, image.data(), static_cast<DWORD>(image.size()));
  image.resize(length < image.size() ? length : 0);
  return image;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the process runs Zelvan: a program file named zelvan.exe, in any letter case, or the
// very file this copy runs from, so that a renamed copy ("Zelvan (1).exe") finds its own kind.
bool RunsZelvan(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  const std::wstring image = ImageOf(process.get());
  if (image.empty()) return false;
  if (SameText(image.substr(image.find_last_of(L"\\/") + 1), L"zelvan.exe")) return true;
  const std::wstring own = OwnImage();
  return !own.empty() && SameText(image, own);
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
