/*
 * Gives tests a scratch folder on disk and whole-file access to bytes. The constructor claims a
 * new directory, operator/ builds paths under it, and the destructor clears the tree; copying is
 * disabled, as two owners would remove the same folder. WriteBytes and ReadBytes take any path and
 * translate no line ends.
 */
#pragma once

#include <windows.h>

#include <string>

namespace zelvan::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class Win32TempFolder {
 public:
  Win32TempFolder() {
    char base[MAX_PATH + 1];
    GetTempPathA(sizeof base, base);
    // CreateDirectoryA fails on a name already taken, so the number goes up until a directory is
    // really created by this object.
    for (unsigned n = GetTickCount();; ++n) {
      path_ = std::string(base) + "zelvan-test-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(n);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~Win32TempFolder() { RemoveTree(path_); }
  Win32TempFolder(const Win32TempFolder&) = delete;
  Win32TempFolder& operator=(const Win32TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        // Following "." would recurse into the same folder without end, and ".." would climb out
        // of it.
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        // A read-only entry cannot be deleted, so its attributes are reset first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(search, &data));
      FindClose(search);
    }
    // Works only on an empty folder, hence after the loop and after the search handle is closed.
    RemoveDirectoryA(folder.c_str());
  }

  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

inline std::string ReadBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // Tells a file that cannot be opened from an empty one, which gives "".
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(file);
  return content;
}

}  // namespace zelvan::testing
