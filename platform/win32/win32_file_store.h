#pragma once

#include "core/file_store.h"

namespace zelvan {

// The history file with CreateFileW, its path in UTF-8. Reading lets others read but not write
// meanwhile. A write goes to a temporary file in the same folder, opened without sharing, flushed,
// and then replaces the history file in one step (MoveFileExW); when that fails the temporary file
// is deleted and the history file is unchanged. Copies of the program take turns through LockFileEx
// on a hidden lock file beside the history, which the last copy to let go of it removes.
class Win32FileStore final : public FileStore {
 public:
  bool IsFile(const std::string& path) override;
  std::string Read(const std::string& path) override;
  std::string ReadInto(const std::string& path, std::string spent) override;
  void Write(const std::string& path, std::string_view bytes) override;
  FileStamp Stamp(const std::string& path) override;
  std::unique_ptr<FileLock> Lock(const std::string& path) override;
  void RemoveLeftovers(const std::string& path) override;
};

}  // namespace zelvan
