#include "platform/win32/win32_file_store.h"

#include <windows.h>

#include "core/file_errors.h"
#include "platform/win32/system_error_text.h"

namespace zelvan {

namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

[[noreturn]] void ThrowOpenError(const std::string& path, DWORD error) {
  throw FileOpenError(FullPathName(path), SystemErrorText(error));
}

[[noreturn]] void ThrowCreateError(const std::string& path, DWORD error) {
  throw FileCreateError(FullPathName(path), SystemErrorText(error));
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool Win32FileStore::IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string Win32FileStore::Read(const std::string& path) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ThrowOpenError(path, GetLastError());
  std::string content;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size)) content.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      ThrowOpenError(path, GetLastError());
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  return content;
}

void Win32FileStore::Write(const std::string& path, std::string_view bytes) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) ThrowCreateError(path, ERROR_ACCESS_DENIED);
    if (attributes & FILE_ATTRIBUTE_READONLY) ThrowCreateError(path, ERROR_ACCESS_DENIED);
  }

  char temporary[MAX_PATH + 1];
  if (!GetTempFileNameA(FolderOf(path).c_str(), "zlv", 0, temporary)) {
    ThrowCreateError(path, GetLastError());
  }
  FileHandle file(CreateFileA(temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    ThrowCreateError(path, error);
  }
  if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
    file.Close();
    DeleteFileA(temporary);
    throw WriteError();
  }
  file.Close();
  if (!MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    ThrowCreateError(path, error);
  }
}

}  // namespace zelvan
