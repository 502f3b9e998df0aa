/*
 * Climbs from the wanted folder to the nearest one that exists, then makes the missing ones on the
 * way back down.
 */
#include "platform/win32/make_folders.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFoldersWide(const std::wstring& folder) {
  if (folder.empty() || IsFolder(folder)) return true;
  // "C:\a\b" recurses to "C:\a", which goes no higher because a colon stands before its slash.
  const auto slash = folder.find_last_of(L"\\/");
  // A drive's root ("C:") or a share's name is never made.
  if (slash != std::wstring::npos && slash > 0 && folder[slash - 1] != L':' &&
      !MakeFoldersWide(folder.substr(0, slash))) {
    return false;
  }
  // Looked at again on failure, since another process may have made the folder meanwhile.
  return CreateDirectoryW(folder.c_str(), nullptr) || IsFolder(folder);
}

}  // namespace

bool MakeFolders(const std::string& folder) { return MakeFoldersWide(Wide(folder)); }

}  // namespace zelvan
