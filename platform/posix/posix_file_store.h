#pragma once

#include <memory>
#include <string>

#include "core/file_store.h"

namespace zelvan {

struct PosixHeldLocks;

// The history file on a POSIX file system. A write goes to a temporary file beside the
// history file, is flushed to disk and then renamed over it, so the file is always whole.
// The folder is made on the first write; the file gets mode 0600, as it holds every command
// typed. A file whose owner has no write permission counts as read-only for everyone.
// A history that is a symbolic link is replaced at the link's target, and the lock is an
// flock on a hidden lock file beside that target; where the file system has no flock (ENOLCK),
// a file ".history.lock.held" made beside it with O_EXCL and removed when let go, one left by a
// copy that is gone taken over. A write under a lock this store holds is refused when that lock
// file has been removed or replaced meanwhile.
// Nothing of another user's is written, made or used: the history, the lock file and the
// folders they live in (or are made in) must be owned by the effective user, and a link is
// followed, to read or to write, only when it and the file it leads to are that user's. The
// way to the history's folder is walked a name at a time: a link or folder of another user's
// (root's aside) on it stops the write.
// A stamp holds no file open where the file system tells files apart by generation or birth.
class PosixFileStore final : public FileStore {
 public:
  // Folders are made below the home folder only when it is there and the user's own.
  PosixFileStore();
  explicit PosixFileStore(std::string homeFolder);
  ~PosixFileStore() override;

  bool IsFile(const std::string& path) override;
  std::string Read(const std::string& path) override;
  // Large blocks get huge pages where the kernel has them, and their pages at once.
  void PrepareBlock(void* data, std::size_t size) override;
  void Write(const std::string& path, std::string_view bytes) override;
  FileStamp Stamp(const std::string& path) override;
  std::unique_ptr<FileLock> Lock(const std::string& path) override;
  void RemoveLeftovers(const std::string& path) override;

  // How the lock file is locked without waiting: 0, or the error number (EWOULDBLOCK while
  // another copy holds it). flock by default.
  using LockFile = int (*)(int fd);
  void LockWith(LockFile lockFile) { lockFile_ = lockFile; }

 private:
  // The lock file at `target`'s lock path is still the one this store holds, or it holds none.
  bool StillLocked(const std::string& target) const;

  std::string home_;
  std::shared_ptr<PosixHeldLocks> held_;
  LockFile lockFile_;
};

}  // namespace zelvan
