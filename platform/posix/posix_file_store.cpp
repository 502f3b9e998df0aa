#include "platform/posix/posix_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>

#include <glib.h>

#include "core/file_errors.h"

namespace zelvan {

// The lock files whose lock a store holds, by path, as device and inode.
struct PosixHeldLocks {
  std::map<std::string, std::pair<dev_t, ino_t>> files;
};

namespace {

std::string FullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char* current = g_get_current_dir();
  std::string full = std::string(current) + "/" + path;
  g_free(current);
  return full;
}

std::string FolderOf(const std::string& fullPath) {
  const auto slash = fullPath.rfind('/');
  return slash == 0 ? "/" : fullPath.substr(0, slash);
}

std::string NameOf(const std::string& fullPath) { return fullPath.substr(fullPath.rfind('/') + 1); }

// The file a chain of symbolic links ends at, so that a linked history is replaced where it
// lives and the link stays; throws on a loop.
std::string LinkTarget(const std::string& fullPath) {
  std::string path = fullPath;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  throw FileCreateError(fullPath, std::strerror(ELOOP));
}

// The lock file beside the history, and the temporary files' names: both hidden.
// A history that names a device or a pipe (a link to /dev/null turns the history off) is read
// as empty and never written, locked beside or replaced: a file of the system's is not ours.
bool IsSpecialFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::string LockPath(const std::string& target) {
  return FolderOf(target) + "/." + NameOf(target) + ".lock";
}

// The temporary files' names before their six random characters: ".history.zelvan-";
// "zelvan" keeps the clean-up away from a user's own ".history.backup". Built by appending:
// GCC 12 at -O3 wrongly warns about the same text built with +.
std::string TemporaryPrefix(const std::string& target) {
  std::string prefix(1, '.');
  prefix.append(NameOf(target)).append(".zelvan-");
  return prefix;
}

std::string TemporaryTemplate(const std::string& target) {
  return FolderOf(target) + "/" + TemporaryPrefix(target) + "XXXXXX";
}

class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int fd, std::shared_ptr<PosixHeldLocks> held, std::string lockPath)
      : fd_(fd), held_(std::move(held)), lockPath_(std::move(lockPath)) {
    struct stat info {};
    if (held_ && fstat(fd_, &info) == 0) held_->files[lockPath_] = {info.st_dev, info.st_ino};
  }
  ~PosixFileLock() override {
    if (held_) held_->files.erase(lockPath_);
    if (fd_ >= 0) close(fd_);
  }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  int fd_;
  std::shared_ptr<PosixHeldLocks> held_;
  std::string lockPath_;
};

// A descriptor closed with the last stamp that holds it.
class HeldFile {
 public:
  explicit HeldFile(int fd) : fd_(fd) {}
  ~HeldFile() { close(fd_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  int fd_;
};

int OpenLockFile(const std::string& lockPath) {
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 || errno != EACCES) return fd;
  // A lock file this user may not write still locks; when there is none, the folder's
  // refusal is the reason to report.
  const int readOnly = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (readOnly < 0) errno = EACCES;
  return readOnly;
}

// Takes the lock on `lockPath`, trying until `deadline`; -1 with errno set when it is not had.
int TakeLock(const std::string& lockPath, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const int fd = OpenLockFile(lockPath);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Someone may have removed the lock file meanwhile; a lock on a removed file locks out
      // nobody.
      struct stat held {
      }, now{};
      if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
          held.st_dev == now.st_dev) {
        return fd;
      }
      close(fd);
      continue;
    }
    const int error = errno;
    close(fd);
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      errno = error;
      return -1;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

// "<prefix>XXXXXX": what mkostemp makes of the temporary template.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return g_ascii_isalnum(c); });
}

// Closes a descriptor and removes the temporary file unless it was handed over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pathTemplate) : path_(std::move(pathTemplate)) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!kept_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

FileStamp PosixFileStore::Stamp(const std::string& path) {
  // Opened only to be held (O_PATH reads nothing): while the stamp keeps it, a new file
  // cannot be given its inode number and pass for it.
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return {};
  auto held = std::make_shared<const HeldFile>(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return {};
  const auto nanoseconds = [](const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.identity = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = nanoseconds(info.st_mtim);
  stamp.changed = nanoseconds(info.st_ctim);
  stamp.held = std::move(held);
  return stamp;
}

std::unique_ptr<FileLock> PosixFileStore::Lock(const std::string& path) {
  const std::string fullPath = FullPath(path);
  const std::string target = LinkTarget(fullPath);
  if (IsSpecialFile(target)) return std::make_unique<PosixFileLock>(-1, nullptr, std::string());
  if (g_mkdir_with_parents(FolderOf(target).c_str(), 0700) != 0) {
    throw FileCreateError(fullPath, std::strerror(errno));
  }
  const std::string lockPath = LockPath(target);
  const int fd = TakeLock(lockPath, std::chrono::steady_clock::now() + std::chrono::seconds(1));
  if (fd < 0) {
    const int error = errno;
    // A folder or a link in the lock file's place is named, so the user can find it.
    const bool lockFileInTheWay = error == EISDIR || error == ELOOP;
    throw FileCreateError(lockFileInTheWay ? lockPath : fullPath, std::strerror(error));
  }
  return std::make_unique<PosixFileLock>(fd, held_, lockPath);
}

void PosixFileStore::RemoveLeftovers(const std::string& path) {
  std::string target;
  try {
    target = LinkTarget(FullPath(path));
  } catch (const FileError&) {
    return;
  }
  if (IsSpecialFile(target)) return;
  const std::string folder = FolderOf(target);
  struct stat folderInfo {};
  if (stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) return;
  // A writer at work holds the lock; without the lock at once, tidy up another time.
  const int lockFd = TakeLock(LockPath(target), std::chrono::steady_clock::now());
  if (lockFd < 0) return;
  PosixFileLock lock(lockFd, nullptr, {});

  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  const std::string prefix = TemporaryPrefix(target);
  const std::time_t oldest = std::time(nullptr) - 60;
  while (const dirent* entry = readdir(listing)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    struct stat info {};
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    if (info.st_mtim.tv_sec < oldest) unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

// Reading a big history into pages faulted in one at a time costs more than the reading.
void PosixFileStore::PrepareBlock(void* data, std::size_t size) {
  constexpr std::size_t kLarge = std::size_t{1} << 21;
  if (size < kLarge) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  void* const first = reinterpret_cast<void*>(begin);
  // Hints: a kernel without them fills the block all the same.
  madvise(first, end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(first, end - begin, MADV_POPULATE_WRITE);
#endif
  // The block may lie in malloc's heap, which keeps the range once the block is freed: small
  // blocks there must not get huge pages, nor be gathered into them.
  madvise(first, end - begin, MADV_NOHUGEPAGE);
}

PosixFileStore::PosixFileStore() : held_(std::make_shared<PosixHeldLocks>()) {}

PosixFileStore::~PosixFileStore() = default;

bool PosixFileStore::StillLocked(const std::string& target) const {
  const auto found = held_->files.find(LockPath(target));
  if (found == held_->files.end()) return true;
  struct stat now {};
  return stat(found->first.c_str(), &now) == 0 && now.st_dev == found->second.first &&
         now.st_ino == found->second.second;
}

bool PosixFileStore::IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string PosixFileStore::Read(const std::string& path) {
  // Without blocking: a pipe with no writer would hold start-up for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileOpenError(FullPath(path), std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw FileOpenError(FullPath(path), std::strerror(EISDIR));
  }
  if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    close(fd);
    return {};
  }
  // Read in one pass straight into the text, sized from the file (one byte more shows the end),
  // growing it if the file grew meanwhile.
  std::string content;
  content.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
  PrepareBlock(content.data(), content.capacity());
  content.resize(content.capacity());
  std::size_t length = 0;
  for (;;) {
    if (length == content.size()) content.resize(content.size() * 2);
    const ssize_t got = read(fd, content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      throw FileOpenError(FullPath(path), std::strerror(error));
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  content.resize(length);
  return content;
}

void PosixFileStore::Write(const std::string& path, std::string_view bytes) {
  const std::string fullPath = FullPath(path);
  const std::string target = LinkTarget(fullPath);
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw FileCreateError(fullPath, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return;
    // Decided by the file's mode, so that root too leaves a read-only history alone.
    if ((info.st_mode & S_IWUSR) == 0) throw FileCreateError(fullPath, std::strerror(EACCES));
  }

  const std::string folder = FolderOf(target);
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    throw FileCreateError(fullPath, std::strerror(errno));
  }
  // A hidden name beside the file, on the same file system, so the rename is atomic.
  TemporaryFile temporary(TemporaryTemplate(target));
  if (temporary.fd() < 0) throw FileCreateError(fullPath, std::strerror(errno));

  if (!WriteAll(temporary.fd(), bytes) || fsync(temporary.fd()) != 0 || !temporary.Close()) {
    throw WriteError();
  }
  // A lock file removed while held lets another copy lock a new one: write nothing then, as
  // when the lock cannot be had.
  if (!StillLocked(target)) throw FileCreateError(fullPath, std::strerror(EWOULDBLOCK));
  if (rename(temporary.path().c_str(), target.c_str()) != 0) {
    throw FileCreateError(fullPath, std::strerror(errno));
  }
  temporary.Keep();

  // The rename itself reaches the disk with the folder.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

}  // namespace zelvan
