#include "platform/win32/make_folders.h"

#include <windows.h>

namespace zelvan {

namespace {

// The file calls name paths in the system's ANSI code page.
std::wstring WidePath(const std::string& path) {
  const int size =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
  return wide;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFoldersWide(const std::wstring& folder) {
  if (folder.empty() || IsFolder(folder)) return true;
  const auto slash = folder.find_last_of(L"\\/");
  // A drive's root ("C:") or a share's name is never made.
  if (slash != std::wstring::npos && slash > 0 && folder[slash - 1] != L':' &&
      !MakeFoldersWide(folder.substr(0, slash))) {
    return false;
  }
  return CreateDirectoryW(folder.c_str(), nullptr) || IsFolder(folder);
}

}  // namespace

bool MakeFolders(const std::string& folder) { return MakeFoldersWide(WidePath(folder)); }

}  // namespace zelvan
