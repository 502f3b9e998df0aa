#include "platform/win32/win32_file_store.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/file_errors.h"
#include "platform/win32/make_folders.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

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

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LockPath(const std::string& path) {
  return FolderOf(path) + "\\" + NameOf(path) + ".lock";
}

// Released, the lock file is removed unless another copy has it open (waiting for it, or
// holding it by now): no copy shares it for deletion, so the last one to let go removes it.
class Win32FileLock final : public FileLock {
 public:
  Win32FileLock(UniqueHandle file, std::wstring path)
      : file_(std::move(file)), path_(std::move(path)) {}
  ~Win32FileLock() override {
    OVERLAPPED start{};
    UnlockFileEx(file_.get(), 0, 1, 0, &start);
    file_.reset();
    DeleteFileW(path_.c_str());
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  UniqueHandle file_;
  std::wstring path_;
};

// The store's temporary file, deleted on every way out unless it has been moved into place.
class TemporaryFileName {
 public:
  explicit TemporaryFileName(const wchar_t* path) : path_(path) {}
  ~TemporaryFileName() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  TemporaryFileName(const TemporaryFileName&) = delete;
  TemporaryFileName& operator=(const TemporaryFileName&) = delete;
  const wchar_t* get() const { return path_.c_str(); }
  // The file now stands under another name: nothing is left to delete.
  void Placed() { path_.clear(); }

 private:
  std::wstring path_;
};

// Takes the lock on the history's lock file, made when `disposition` is OPEN_ALWAYS, trying for
// up to `patience` milliseconds; the lock, or none with the last error set.
std::unique_ptr<Win32FileLock> TakeLock(const std::string& path, DWORD patience,
                                        DWORD disposition = OPEN_ALWAYS) {
  const ULONGLONG deadline = GetTickCount64() + patience;
  const std::wstring lockPath = Wide(LockPath(path));
  UniqueHandle file;
  DWORD pause = 1;
  for (;;) {
    // Not shared for deletion: a lock file removed while held would let another copy lock a
    // new one beside it.
    file.reset(CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (file) break;
    // Held open without sharing (by another program), or being removed by a copy that let go
    // of it this moment: wait as for the lock itself.
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        GetTickCount64() >= deadline) {
      SetLastError(error);
      return nullptr;
    }
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 10);
  }
  pause = 1;
  for (;;) {
    OVERLAPPED start{};
    if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &start)) {
      return std::make_unique<Win32FileLock>(std::move(file), lockPath);
    }
    if (GetTickCount64() >= deadline) {
      // Removed only if no copy has it open, as at a release.
      file.reset();
      DeleteFileW(lockPath.c_str());
      SetLastError(ERROR_LOCK_VIOLATION);
      return nullptr;
    }
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 10);
  }
}

// "zlvXXXX.tmp": the names GetTempFileNameW gives the store's temporary files.
bool IsTemporaryName(std::wstring_view name) {
  if (name.size() < 8 || name.size() > 11 || name.substr(0, 3) != L"zlv" ||
      name.substr(name.size() - 4) != L".tmp") {
    return false;
  }
  return std::all_of(name.begin() + 3, name.end() - 4, [](wchar_t c) {
    return c < 0x80 && std::strchr("0123456789ABCDEFabcdef", static_cast<char>(c)) != nullptr;
  });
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
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string Win32FileStore::Read(const std::string& path) { return ReadInto(path, {}); }

std::string Win32FileStore::ReadInto(const std::string& path, std::string spent) {
  // Another copy of the program may be replacing the file for a moment.
  const ULONGLONG deadline = GetTickCount64() + 1000;
  UniqueHandle file;
  const std::wstring widePath = Wide(path);
  for (;;) {
    file.reset(CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file) break;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || GetTickCount64() >= deadline) {
      ThrowOpenError(path, error);
    }
    Sleep(5);
  }
  // Read in one pass straight into the text, sized from the file, growing it if the file grew
  // meanwhile. Emptied first, the spent text's memory serves without its bytes being copied.
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file.get(), &size) && size.QuadPart >= 0;
  std::string content = std::move(spent);
  content.clear();
  content.resize(sized ? static_cast<std::size_t>(size.QuadPart) : 1 << 16);
  std::size_t length = 0;
  for (;;) {
    DWORD got = 0;
    if (length == content.size()) {
      // Full: one byte more tells whether the file goes on.
      char next = 0;
      if (!ReadFile(file.get(), &next, 1, &got, nullptr)) ThrowOpenError(path, GetLastError());
      if (got == 0) break;
      content.resize(std::max<std::size_t>(content.size() * 2, 1 << 16));
      content[length++] = next;
      continue;
    }
    // ReadFile takes a DWORD count: a long text comes in slices.
    const auto slice = static_cast<DWORD>(std::min<std::size_t>(content.size() - length, 1u << 30));
    if (!ReadFile(file.get(), content.data() + length, slice, &got, nullptr)) {
      ThrowOpenError(path, GetLastError());
    }
    if (got == 0) break;
    length += got;
  }
  content.resize(length);
  return content;
}

void Win32FileStore::Write(const std::string& path, std::string_view bytes) {
  const std::wstring widePath = Wide(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) ThrowCreateError(path, ERROR_ACCESS_DENIED);
    if (attributes & FILE_ATTRIBUTE_READONLY) ThrowCreateError(path, ERROR_ACCESS_DENIED);
  }

  wchar_t made[MAX_PATH + 1];
  if (!GetTempFileNameW(Wide(FolderOf(path)).c_str(), L"zlv", 0, made)) {
    ThrowCreateError(path, GetLastError());
  }
  TemporaryFileName temporary(made);
  {
    UniqueHandle file(CreateFileW(temporary.get(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ThrowCreateError(path, GetLastError());
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) throw WriteError();
  }
  // Another copy of the program may be reading the history for a moment.
  const ULONGLONG deadline = GetTickCount64() + 1000;
  while (!MoveFileExW(temporary.get(), widePath.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        GetTickCount64() >= deadline) {
      ThrowCreateError(path, error);
    }
    Sleep(5);
  }
  temporary.Placed();
}

FileStamp Win32FileStore::Stamp(const std::string& path) {
  UniqueHandle file(CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {};
  }
  const auto join = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  // In nanoseconds since 1970, as stamps count: FAT's whole seconds then read as coarse.
  // Counted without a sign, so a time past 2262 wraps rather than overflows.
  const auto nanoseconds = [&](const FILETIME& time) {
    constexpr std::uint64_t kTicksTo1970 = 116'444'736'000'000'000;
    return static_cast<std::int64_t>(
        (join(time.dwHighDateTime, time.dwLowDateTime) - kTicksTo1970) * 100);
  };
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.identity = join(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.size = join(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.modified = nanoseconds(info.ftLastWriteTime);
  stamp.changed = nanoseconds(info.ftCreationTime);
  return stamp;
}

std::unique_ptr<FileLock> Win32FileStore::Lock(const std::string& path) {
  // The first write makes the history's folder (one in the user's application data).
  MakeFolders(FolderOf(path));
  std::unique_ptr<Win32FileLock> lock = TakeLock(path, 1000);
  // Named, so that the user can find what stands in the way.
  if (!lock) ThrowCreateError(LockPath(path), GetLastError());
  return lock;
}

void Win32FileStore::RemoveLeftovers(const std::string& path) {
  const std::wstring folder = Wide(FolderOf(path));
  const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
  if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
      (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return;
  }
  // A writer at work holds the lock; without the lock at once, tidy up another time. No lock
  // file is made here: nothing is made before the first write. Without one no writer is at
  // work, and one that starts now makes no temporary file a minute old. A lock file that a
  // killed copy left goes with this lock.
  const std::unique_ptr<Win32FileLock> lock = TakeLock(path, 0, OPEN_EXISTING);
  if (!lock && GetLastError() != ERROR_FILE_NOT_FOUND) return;

  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr std::uint64_t kMinute = 60ull * 10'000'000;  // in 100 ns steps
  WIN32_FIND_DATAW data;
  const UniqueFindHandle search(FindFirstFileW((folder + L"\\zlv*.tmp").c_str(), &data));
  if (!search) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTemporaryName(data.cFileName) ||
        ticks(data.ftLastWriteTime) + kMinute > ticks(now)) {
      continue;
    }
    DeleteFileW((folder + L"\\" + data.cFileName).c_str());
  } while (FindNextFileW(search.get(), &data));
}

}  // namespace zelvan
