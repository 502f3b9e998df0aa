/*
 * Gives a Windows test its own scratch folder, and helpers that write and read whole files byte
 * for byte. Paths stay UTF-8 in the interface and are widened just before each system call; the
 * destructor walks the tree and deletes it from the bottom up.
 */
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace zelvan::support {

// A fresh folder under the system's temporary folder, removed with everything in it. Paths
// are UTF-8, as the program keeps them.
class Win32TempFolder {
 public:
  Win32TempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    // CreateDirectoryW fails on a name that exists, so success means the folder is new. If the
    // name ending in 500 is taken, 501 is tried next.
    for (unsigned n = GetTickCount();; ++n) {
      path_ = Utf8(base) + "zelvan-test-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(n);
      if (CreateDirectoryW(Wide(path_).c_str(), nullptr)) break;
    }
  }
  ~Win32TempFolder() { RemoveTree(Wide(path_)); }
  Win32TempFolder(const Win32TempFolder&) = delete;
  Win32TempFolder& operator=(const Win32TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (search) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        // A read-only attribute would make the deletion below fail, so it is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search.get(), &data));
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  const UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A file that another handle has open for writing can still be read if that handle shares reading.
// A failed open gives "<missing>", which a test can tell from the "" of an empty file.
inline std::string ReadBytes(const std::string& path) {
  const UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  if (!file) return "<missing>";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  // A successful read of 0 bytes marks the end. A file of 5000 bytes arrives as 4096 and then 904,
  // so just the bytes received are appended.
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  return content;
}

// False also when the folder already exists; the parent must be there beforehand.
inline bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

}  // namespace zelvan::support
