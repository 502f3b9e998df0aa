#pragma once

#include "core/file_store.h"

namespace zelvan {

// The history file on a POSIX file system. A write goes to a temporary file beside the
// history file, is flushed to disk and then renamed over it, so the file is always whole.
// The folder is made on the first write; the file gets mode 0600, as it holds every command
// typed. A file whose owner has no write permission counts as read-only for everyone.
// A history that is a symbolic link is replaced at the link's target, and the lock is an
// flock on a hidden lock file beside that target.
class PosixFileStore final : public FileStore {
 public:
  bool IsFile(const std::string& path) override;
  std::string Read(const std::string& path) override;
  // Large blocks get huge pages where the kernel has them, and their pages at once.
  void PrepareBlock(void* data, std::size_t size) override;
  void Write(const std::string& path, std::string_view bytes) override;
  FileStamp Stamp(const std::string& path) override;
  std::unique_ptr<FileLock> Lock(const std::string& path) override;
  void RemoveLeftovers(const std::string& path) override;
};

}  // namespace zelvan
