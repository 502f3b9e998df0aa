#include "platform/posix/posix_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include <glib.h>

#include "core/file_errors.h"
#include "core/user_texts.h"
#include "platform/posix/history_path.h"
#include "platform/posix/unique_dir.h"
#include "platform/posix/unique_fd.h"

namespace zelvan {

// The lock files whose lock a store holds, by the lock path of their history: the file that
// locks (the lock file, or the one made in its stead where flock fails), as device and inode.
struct PosixHeldLocks {
  struct Held {
    std::string file;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::map<std::string, Held> files;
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

// The reason given for a file or folder of another user's, which the program never writes.
constexpr const char* kOwnedByAnotherUser = "Owned by another user";

bool OwnedByAnother(const struct stat& info) { return info.st_uid != geteuid(); }

// Where a chain of symbolic links ends, so that a linked history is replaced where it lives and
// the link stays. A link is followed only as far as every link on the way is the user's own.
struct Followed {
  std::string target;
  bool linked = false;
  bool othersLink = false;
  bool loop = false;
};

Followed FollowLinks(const std::string& fullPath) {
  Followed followed{fullPath};
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(followed.target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return followed;
    if (OwnedByAnother(info)) {
      followed.othersLink = true;
      return followed;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(followed.target.c_str(), target.data(), target.size());
    if (length < 0) return followed;
    target.resize(static_cast<std::size_t>(length));
    followed.target = target.starts_with('/') ? target : FolderOf(followed.target) + "/" + target;
    followed.linked = true;
  }
  followed.loop = true;
  return followed;
}

// The file a history that may be a link is written at; throws when that is not the user's to
// write through.
std::string WritableTarget(const std::string& fullPath) {
  const Followed followed = FollowLinks(fullPath);
  if (followed.loop) throw FileCreateError(fullPath, std::strerror(ELOOP));
  if (followed.othersLink) throw FileCreateError(fullPath, kOwnedByAnotherUser);
  return followed.target;
}

// A folder held open while files are made in it, so that it cannot be swapped meanwhile.
struct OpenedFolder {
  UniqueFd fd;
  bool own = false;  // the user's: folders may be made in it
};

// The user's own, or the system's (root's), whose links and folders lead to any folder.
bool Trusted(const struct stat& info) { return info.st_uid == geteuid() || info.st_uid == 0; }

OpenedFolder Entered(UniqueFd fd, std::string& reason) {
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    reason = std::strerror(errno);
    return {};
  }
  if (!Trusted(info)) {
    reason = kOwnedByAnotherUser;
    return {};
  }
  return {std::move(fd), !OwnedByAnother(info)};
}

// The folder `path` names (absolute, or relative to `from`), walked one name at a time without
// following links on the kernel's side: a link or a folder of another user's stops the walk, a
// link of the user's or the system's is walked in turn, and a missing folder is made (mode
// 0700) when `create` and only inside a folder of the user's own. `hops` counts the links
// followed. On failure the handle is empty and `reason` says why.
OpenedFolder WalkTo(OpenedFolder from, std::string_view path, bool create, int& hops,
                    std::string& reason) {
  OpenedFolder at = std::move(from);
  if (path.starts_with('/')) {
    at = Entered(UniqueFd(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), reason);
  }
  while (at.fd) {
    while (path.starts_with('/')) path.remove_prefix(1);
    if (path.empty()) return at;
    const auto slash = path.find('/');
    const std::string name(path.substr(0, slash));
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash);
    if (name == ".") continue;
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(openat(at.fd.get(), name.c_str(), kFlags));
    if (!next && errno == ENOENT && create && at.own) {
      if (mkdirat(at.fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return {};
      }
      next.reset(openat(at.fd.get(), name.c_str(), kFlags));
    } else if (!next && errno == ENOENT && create) {
      reason = kOwnedByAnotherUser;
      return {};
    }
    if (next) {
      at = Entered(std::move(next), reason);
      continue;
    }
    const int error = errno;
    struct stat link {};
    if ((error != ELOOP && error != ENOTDIR) ||
        fstatat(at.fd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(link.st_mode)) {
      reason = std::strerror(error);
      return {};
    }
    if (!Trusted(link)) {
      reason = kOwnedByAnotherUser;
      return {};
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(at.fd.get(), name.c_str(), target.data(), target.size());
    if (length < 0 || ++hops > 40) {
      reason = std::strerror(length < 0 ? errno : ELOOP);
      return {};
    }
    target.resize(static_cast<std::size_t>(length));
    at = WalkTo(std::move(at), target, create, hops, reason);
  }
  return {};
}

// Opens the history's folder, making the missing folders on the way (mode 0700) when `create`.
// Below the home folder the walk starts at the home folder, which must be there and be the
// user's: the program never makes a home folder, nor writes in another user's. The folder
// itself must be the user's own, or with `systemsToo` root's as well.
UniqueFd OpenOwnFolder(const std::string& folder, const std::string& home, bool create,
                       std::string& reason, bool systemsToo = false) {
  int hops = 0;
  OpenedFolder opened;
  if (home.size() > 1 && home.starts_with('/') &&
      (folder == home || folder.starts_with(home + "/"))) {
    UniqueFd homeFd(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!homeFd) {
      reason = std::strerror(errno);
      return {};
    }
    opened = Entered(std::move(homeFd), reason);
    if (opened.fd && !opened.own) reason = kOwnedByAnotherUser;
    if (!opened.own) return {};
    std::string_view below = std::string_view(folder).substr(home.size());
    while (below.starts_with('/')) below.remove_prefix(1);  // relative to the home folder
    opened = WalkTo(std::move(opened), below, create, hops, reason);
  } else {
    opened = WalkTo({}, folder, create, hops, reason);
  }
  if (opened.fd && !opened.own && !systemsToo) {
    reason = kOwnedByAnotherUser;
    return {};
  }
  return std::move(opened.fd);
}

// A history that names a device or a pipe (a link to /dev/null turns the history off) is read
// as empty and never written, locked beside or replaced: a file of the system's is not ours.
bool IsSpecialFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The lock file beside the history, hidden as the temporary files are.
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

// The file made in the lock file's stead where flock fails: ".history.lock.held".
std::string MadeLockName(const std::string& lockName) { return lockName + ".held"; }

// A lock that was had: an flock on the lock file, or a lock file made where flock fails, which
// is removed again (unless another copy has put its own in its place meanwhile).
struct HeldLock {
  UniqueFd fd;
  // Only for a made lock file: its folder and name.
  UniqueFd madeIn;
  std::string madeName;
};

class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(HeldLock lock, std::shared_ptr<PosixHeldLocks> held, std::string lockPath)
      : lock_(std::move(lock)), held_(std::move(held)), lockPath_(std::move(lockPath)) {
    struct stat info {};
    if (held_ && fstat(lock_.fd.get(), &info) == 0) {
      const std::string file =
          lock_.madeIn ? FolderOf(lockPath_) + "/" + lock_.madeName : lockPath_;
      held_->files[lockPath_] = {file, info.st_dev, info.st_ino};
    }
  }
  ~PosixFileLock() override {
    if (held_) held_->files.erase(lockPath_);
    struct stat mine {
    }, there{};
    if (lock_.madeIn && fstat(lock_.fd.get(), &mine) == 0 &&
        fstatat(lock_.madeIn.get(), lock_.madeName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
      unlinkat(lock_.madeIn.get(), lock_.madeName.c_str(), 0);
    }
  }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  HeldLock lock_;
  std::shared_ptr<PosixHeldLocks> held_;
  std::string lockPath_;
};

// A lock file of another user's counts as one that cannot be had: the program neither makes
// nor uses one that is not its user's.
UniqueFd OpenLockFile(int folderFd, const std::string& name) {
  UniqueFd fd(openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd && errno == EACCES) {
    // A lock file this user may not write still locks; when there is none, the folder's
    // refusal is the reason to report.
    fd.reset(openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) errno = EACCES;
  }
  struct stat info {};
  if (fd && fstat(fd.get(), &info) == 0 && OwnedByAnother(info)) {
    fd.reset();
    errno = EPERM;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// A made lock file older than this whose holder cannot be asked (a copy on another machine
// sharing the folder) is taken to be left behind: a write holds the lock for far less.
constexpr std::time_t kUnknownHolderStaleSeconds = 30;
// One with no holder written: a copy writes its line at once (and to the disk, for other
// machines to read), so it was killed before it could.
constexpr std::time_t kEmptyStaleSeconds = 5;
// One whose holder still runs here is left alone longer: a copy whose write is held up by a
// stalled disk.
constexpr std::time_t kLiveHolderStaleSeconds = 600;

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat); empty
// when it cannot be told.
std::string ProcessStart(long pid) {
  const UniqueFd fd(open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  char text[1024] = {};
  const ssize_t got = read(fd.get(), text, sizeof text - 1);
  if (got <= 0) return {};
  // The name in parentheses may hold spaces and parentheses: fields are counted after its end.
  const std::string stat(text, static_cast<std::size_t>(got));
  std::size_t at = stat.rfind(')');
  for (int field = 2; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return {};
  const std::size_t end = stat.find(' ', at + 1);
  return stat.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// Whether the process started after `made` (a time of the wall clock): then it is not the one
// that made the lock file at that time, only one that has been given its number since.
bool StartedAfter(const std::string& start, const timespec& made) {
  timespec now{}, sinceBoot{};
  const long ticks = sysconf(_SC_CLK_TCK);
  if (start.empty() || ticks <= 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 ||
      clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
    return false;
  }
  const double boot = static_cast<double>(now.tv_sec - sinceBoot.tv_sec) +
                      static_cast<double>(now.tv_nsec - sinceBoot.tv_nsec) / 1e9;
  const double started = boot + std::strtod(start.c_str(), nullptr) / static_cast<double>(ticks);
  const double madeAt = static_cast<double>(made.tv_sec) + static_cast<double>(made.tv_nsec) / 1e9;
  return started > madeAt + 1;  // a second for the clock's steps and the ticks' coarseness
}

// What a made lock file says of its holder: "<pid> <host> <start>\n", as TakeMadeLock writes
// it; older copies wrote no start.
std::string HolderLine() {
  return std::to_string(getpid()) + " " + ThisHost() + " " + ProcessStart(getpid()) + "\n";
}

// Whether the made lock file `name` was left behind by a copy that is gone; `judged` gets the
// file that was judged.
bool LeftBehind(int folderFd, const std::string& name, struct stat& judged) {
  const UniqueFd fd(openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd || fstat(fd.get(), &judged) != 0 || !S_ISREG(judged.st_mode)) return false;
  char text[320] = {};
  const ssize_t got = read(fd.get(), text, sizeof text - 1);
  const std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::time_t age = std::time(nullptr) - judged.st_mtim.tv_sec;
  if (holder.empty()) return age > kEmptyStaleSeconds;
  const auto space = holder.find(' ');
  const auto end = holder.find('\n');
  if (space == std::string::npos || end == std::string::npos || end < space) {
    return age > kUnknownHolderStaleSeconds;
  }
  const std::string rest = holder.substr(space + 1, end - space - 1);
  const auto secondSpace = rest.find(' ');
  const std::string host = rest.substr(0, secondSpace);
  const std::string written = secondSpace == std::string::npos ? "" : rest.substr(secondSpace + 1);
  const long pid = std::strtol(holder.c_str(), nullptr, 10);
  if (host != ThisHost() || pid <= 0) return age > kUnknownHolderStaleSeconds;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // A live process of that number is the holder only if it is the same process: it started
  // when the holder did, or before the lock file was made where no start was written.
  const std::string start = ProcessStart(pid);
  if (!start.empty() && (written.empty() ? StartedAfter(start, judged.st_mtim) : start != written))
    return true;
  return age > kLiveHolderStaleSeconds;
}

// Where flock fails: the lock is the file `name`, made only if it is not there (O_EXCL, which
// network file systems keep, as git's lock files rely on), with the holder's process and
// machine in it. One left behind by a copy that is gone is removed, unless it has been replaced
// since it was judged. Tries until `deadline`; no descriptor, with errno set, when not had.
HeldLock TakeMadeLock(int folderFd, const std::string& name,
                      std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    UniqueFd fd(
        openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      // A holder not written is judged by age alone; on the disk, copies on other machines
      // read it while the lock is held.
      if (WriteAll(fd.get(), HolderLine())) fdatasync(fd.get());
      return {std::move(fd), UniqueFd(fcntl(folderFd, F_DUPFD_CLOEXEC, 0)), name};
    }
    if (errno != EEXIST) return {};
    struct stat judged {
    }, now{};
    if (LeftBehind(folderFd, name, judged)) {
      if (fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
          now.st_dev == judged.st_dev && now.st_ino == judged.st_ino) {
        unlinkat(folderFd, name.c_str(), 0);
      }
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return {};
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

// Takes the lock on the lock file `name` in the folder, trying until `deadline`; no descriptor,
// with errno set, when it is not had, EPERM for a lock file of another user's. Where the file
// system has no flock (ENOLCK), the lock is a file made beside it instead.
HeldLock TakeLock(int folderFd, const std::string& name,
                  std::chrono::steady_clock::time_point deadline,
                  PosixFileStore::LockFile lockFile) {
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    UniqueFd fd = OpenLockFile(folderFd, name);
    if (!fd) return {};
    const int lockError = lockFile(fd.get());
    if (lockError == 0) {
      // Someone may have removed the lock file meanwhile; a lock on a removed file locks out
      // nobody.
      struct stat held {
      }, now{};
      if (fstat(fd.get(), &held) == 0 &&
          fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
          held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
        return {std::move(fd), {}, {}};
      }
      continue;
    }
    const int error = lockError;
    fd.reset();
    if (error == ENOLCK) return TakeMadeLock(folderFd, MadeLockName(name), deadline);
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      errno = error;
      return {};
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

// A new temporary file in the folder, named by the prefix and six random letters or digits;
// closed, and removed unless it was handed over.
class TemporaryFile {
 public:
  TemporaryFile(int folderFd, const std::string& prefix) : folderFd_(folderFd) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = prefix;
      for (int i = 0; i < 6; ++i) name_ += kLetters[g_random_int_range(0, sizeof kLetters - 1)];
      fd_.reset(openat(folderFd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
      created_ = static_cast<bool>(fd_);
      if (created_ || errno != EEXIST) return;
    }
  }
  ~TemporaryFile() {
    fd_.reset();
    if (!kept_ && created_) unlinkat(folderFd_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  // A write the disk turns down may show only here.
  bool Close() { return close(fd_.release()) == 0; }
  void Keep() { kept_ = true; }

 private:
  int folderFd_;
  std::string name_;
  UniqueFd fd_;
  bool created_ = false;
  bool kept_ = false;
};

// What tells this file from any earlier one that had its inode number: a file handle, which
// carries the inode's generation, and the birth time, as far as the file system gives them;
// empty when it gives neither.
std::string Incarnation(int fd) {
  std::string incarnation;
  const std::unique_ptr<file_handle, decltype(&std::free)> handle(
      static_cast<file_handle*>(std::malloc(sizeof(file_handle) + MAX_HANDLE_SZ)), &std::free);
  int mountId = 0;
  if (handle) {
    handle->handle_bytes = MAX_HANDLE_SZ;
    if (name_to_handle_at(fd, "", handle.get(), &mountId, AT_EMPTY_PATH) == 0) {
      incarnation.append("handle ").append(std::to_string(handle->handle_type)).append(" ");
      incarnation.append(reinterpret_cast<const char*>(handle->f_handle), handle->handle_bytes);
    }
  }
  struct statx born {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &born) == 0 && (born.stx_mask & STATX_BTIME)) {
    incarnation.append(" born ")
        .append(std::to_string(born.stx_btime.tv_sec))
        .append(".")
        .append(std::to_string(born.stx_btime.tv_nsec));
  }
  return incarnation;
}

}  // namespace

FileStamp PosixFileStore::Stamp(const std::string& path) {
  UniqueFd opened(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!opened) return {};
  const int fd = opened.get();
  auto held = std::make_shared<const UniqueFd>(std::move(opened));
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
  stamp.incarnation = Incarnation(fd);
  // Only where the file system tells no incarnation is the file held open (O_PATH reads
  // nothing): while the stamp keeps it, a new file cannot be given its inode number and pass
  // for it.
  if (stamp.incarnation.empty()) stamp.held = std::move(held);
  return stamp;
}

std::unique_ptr<FileLock> PosixFileStore::Lock(const std::string& path) {
  const std::string fullPath = FullPath(path);
  const std::string target = WritableTarget(fullPath);
  if (IsSpecialFile(target)) {
    return std::make_unique<PosixFileLock>(HeldLock{}, nullptr, std::string());
  }
  std::string reason;
  const UniqueFd folder = OpenOwnFolder(FolderOf(target), home_, true, reason);
  if (!folder) throw FileCreateError(fullPath, reason);
  const std::string lockPath = LockPath(target);
  HeldLock lock = TakeLock(folder.get(), NameOf(lockPath),
                           std::chrono::steady_clock::now() + std::chrono::seconds(1), lockFile_);
  if (!lock.fd) {
    const int error = errno;
    if (error == EPERM) throw FileCreateError(fullPath, kOwnedByAnotherUser);
    // A folder or a link in the lock file's place is named, so the user can find it.
    const bool lockFileInTheWay = error == EISDIR || error == ELOOP;
    throw FileCreateError(lockFileInTheWay ? lockPath : fullPath, std::strerror(error));
  }
  return std::make_unique<PosixFileLock>(std::move(lock), held_, lockPath);
}

void PosixFileStore::RemoveLeftovers(const std::string& path) {
  const Followed followed = FollowLinks(FullPath(path));
  if (followed.loop || followed.othersLink) return;
  const std::string& target = followed.target;
  if (IsSpecialFile(target)) return;
  std::string reason;
  const UniqueFd folder = OpenOwnFolder(FolderOf(target), home_, false, reason);
  if (!folder) return;
  // A writer at work holds the lock; without the lock at once, tidy up another time.
  HeldLock held =
      TakeLock(folder.get(), NameOf(LockPath(target)), std::chrono::steady_clock::now(), lockFile_);
  if (!held.fd) return;
  const PosixFileLock lock(std::move(held), nullptr, {});

  UniqueFd listingFd(fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
  if (!listingFd) return;
  const UniqueDir listing(fdopendir(listingFd.get()));
  if (!listing) return;
  listingFd.release();  // the listing closes it
  const std::string prefix = TemporaryPrefix(target);
  const std::time_t oldest = std::time(nullptr) - 60;
  while (const dirent* entry = readdir(listing.get())) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    struct stat info {};
    if (fstatat(dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    if (info.st_mtim.tv_sec < oldest) unlinkat(dirfd(listing.get()), entry->d_name, 0);
  }
}

// Reading a big history into pages faulted in one at a time costs more than the reading.
void PosixFileStore::PrepareBlock(void* data, std::size_t size) {
  constexpr std::size_t kLarge = std::size_t{1} << 21;
  if (size < kLarge) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  void* const first = static_cast<char*>(data) + (begin - reinterpret_cast<std::uintptr_t>(data));
  // Hints: a kernel without them fills the block all the same.
  madvise(first, end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(first, end - begin, MADV_POPULATE_WRITE);
#endif
  // The block may lie in malloc's heap, which keeps the range once the block is freed: small
  // blocks there must not get huge pages, nor be gathered into them.
  madvise(first, end - begin, MADV_NOHUGEPAGE);
}

PosixFileStore::PosixFileStore() : PosixFileStore(PosixHomeFolder()) {}

PosixFileStore::PosixFileStore(std::string homeFolder)
    : home_(std::move(homeFolder)),
      held_(std::make_shared<PosixHeldLocks>()),
      lockFile_([](int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }) {
  while (home_.size() > 1 && home_.back() == '/') home_.pop_back();
}

PosixFileStore::~PosixFileStore() = default;

bool PosixFileStore::StillLocked(const std::string& target) const {
  const auto found = held_->files.find(LockPath(target));
  if (found == held_->files.end()) return true;
  struct stat now {};
  return lstat(found->second.file.c_str(), &now) == 0 && now.st_dev == found->second.device &&
         now.st_ino == found->second.inode;
}

bool PosixFileStore::IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Opens the history to read it. Links are followed only as far as they are the user's own; the
// folders on the way are walked as for a write, and the file is opened from its folder without
// following a link, so that a link put in its place after the check leads nowhere. The file
// itself must be the user's: a file of another user's is never read (a device or a pipe aside,
// which reads as empty).
UniqueFd OpenToRead(const std::string& fullPath, const std::string& home, struct stat& info) {
  for (int attempt = 0;; ++attempt) {
    const Followed followed = FollowLinks(fullPath);
    if (followed.othersLink) throw FileOpenError(fullPath, kOwnedByAnotherUser);
    if (followed.loop) throw FileOpenError(fullPath, std::strerror(ELOOP));
    std::string reason;
    const UniqueFd folder = OpenOwnFolder(FolderOf(followed.target), home, false, reason, true);
    if (!folder) throw FileOpenError(fullPath, reason);
    // Without blocking: a pipe with no writer would hold start-up for ever.
    UniqueFd fd(openat(folder.get(), NameOf(followed.target).c_str(),
                       O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == ELOOP && attempt < 3) continue;  // a link since the look: look again
    if (!fd) throw FileOpenError(fullPath, std::strerror(errno));
    if (fstat(fd.get(), &info) != 0) throw FileOpenError(fullPath, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw FileOpenError(fullPath, std::strerror(EISDIR));
    if (S_ISREG(info.st_mode) && OwnedByAnother(info)) {
      throw FileOpenError(fullPath, kOwnedByAnotherUser);
    }
    return fd;
  }
}

std::string PosixFileStore::Read(const std::string& path) {
  const std::string fullPath = FullPath(path);
  struct stat info {};
  const UniqueFd fd = OpenToRead(fullPath, home_, info);
  if (!S_ISREG(info.st_mode)) return {};
  // Refused before any memory is asked for it, and so never replaced by what a read would give.
  const auto tooLarge = [&] { return FileOpenError(fullPath, texts::kHistoryTooLarge); };
  if (static_cast<std::uint64_t>(info.st_size) > kHistoryFileLimit) throw tooLarge();
  // Read in one pass straight into the text, sized from the file (one byte more shows the end),
  // growing it if the file grew meanwhile.
  std::string content;
  content.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
  PrepareBlock(content.data(), content.capacity());
  content.resize(content.capacity());
  std::size_t length = 0;
  for (;;) {
    if (length > kHistoryFileLimit) throw tooLarge();  // it grew while it was read
    if (length == content.size()) content.resize(content.size() * 2);
    const ssize_t got = read(fd.get(), content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileOpenError(fullPath, std::strerror(errno));
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  content.resize(length);
  return content;
}

void PosixFileStore::Write(const std::string& path, std::string_view bytes) {
  const std::string fullPath = FullPath(path);
  // A file that no read would take in again is not written: the history would be lost for good.
  if (bytes.size() > kHistoryFileLimit) throw FileOpenError(fullPath, texts::kHistoryTooLarge);
  const std::string target = WritableTarget(fullPath);
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw FileCreateError(fullPath, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return;
    // Another user's history is never replaced by one of this user's.
    if (OwnedByAnother(info)) throw FileCreateError(fullPath, kOwnedByAnotherUser);
    // Decided by the file's mode, so that root too leaves a read-only history alone.
    if ((info.st_mode & S_IWUSR) == 0) throw FileCreateError(fullPath, std::strerror(EACCES));
  }

  std::string reason;
  const UniqueFd folder = OpenOwnFolder(FolderOf(target), home_, true, reason);
  if (!folder) throw FileCreateError(fullPath, reason);
  // A hidden name beside the file, on the same file system, so the rename is atomic.
  TemporaryFile temporary(folder.get(), TemporaryPrefix(target));
  if (temporary.fd() < 0) throw FileCreateError(fullPath, std::strerror(errno));

  if (!WriteAll(temporary.fd(), bytes) || fsync(temporary.fd()) != 0 || !temporary.Close()) {
    throw WriteError();
  }
  // A lock file removed while held lets another copy lock a new one: write nothing then, as
  // when the lock cannot be had.
  if (!StillLocked(target)) throw FileCreateError(fullPath, std::strerror(EWOULDBLOCK));
  const std::string name = NameOf(target);
  if (renameat(folder.get(), temporary.name().c_str(), folder.get(), name.c_str()) != 0) {
    throw FileCreateError(fullPath, std::strerror(errno));
  }
  temporary.Keep();

  // The rename itself reaches the disk with the folder.
  fsync(folder.get());
}

}  // namespace zelvan
