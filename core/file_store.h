#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelvan {

// What tells one version of a file from another. Equal stamps mean the file has been neither
// replaced nor rewritten in between, unless its times are coarse (see FineTimes); a file that
// is not there has the empty stamp. Times are in nanoseconds.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t identity = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  // Tells this file from an earlier one the system gave the same identity (the inode's
  // generation, its birth time); empty where the system tells neither.
  std::string incarnation;
  // Only where there is no incarnation: keeps the file open while the stamp lives, so the
  // system cannot give its identity to a new file meanwhile; not part of what is compared.
  std::shared_ptr<const void> held;

  bool operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && identity == other.identity &&
           incarnation == other.incarnation && size == other.size && modified == other.modified &&
           changed == other.changed;
  }

  // False when a time lacks a part below the second: file systems that keep whole seconds
  // (or two) leave the stamp as it was after a same-sized change within that time.
  bool FineTimes() const {
    constexpr std::int64_t kSecond = 1'000'000'000;
    return modified % kSecond != 0 && changed % kSecond != 0;
  }
};

// No history grows this large (a million long commands fill a few dozen megabytes): a bigger
// file is refused with kHistoryTooLarge, never read into memory, and so never replaced; nor is
// one written, which no read would take in again.
inline constexpr std::uint64_t kHistoryFileLimit = std::uint64_t{1} << 30;

// Held while one program changes the history file; dropping it lets the next one in.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Whole-file access for the history file. Failures throw the errors of file_errors.h.
class FileStore {
 public:
  virtual ~FileStore() = default;

  // An entry exists at `path` and is not a folder.
  virtual bool IsFile(const std::string& path) = 0;

  // The whole content; throws FileOpenError.
  virtual std::string Read(const std::string& path) = 0;

  // Read, given a text no longer needed (its content is lost) whose memory may hold the
  // content: where a large block filled anew costs this system a fault per page, one it has
  // had already costs none. By default the text is freed first and Read does the work.
  virtual std::string ReadInto(const std::string& path, std::string spent) {
    std::string().swap(spent);
    return Read(path);
  }

  // Readies a block of memory that is about to be filled, as this system fills a large one
  // fastest (for a big history, its pages had at once rather than one fault each). A hint.
  virtual void PrepareBlock(void* /*data*/, std::size_t /*size*/) {}

  // Replaces the file with `bytes` as a whole: afterwards it holds either the old content or
  // the new one. Throws FileCreateError or WriteError and then leaves the file unchanged.
  virtual void Write(const std::string& path, std::string_view bytes) = 0;

  // The file's stamp as it is now.
  virtual FileStamp Stamp(const std::string& path) = 0;

  // Waits up to a second for the lock every program that changes `path` takes; throws
  // FileCreateError when it cannot be had.
  virtual std::unique_ptr<FileLock> Lock(const std::string& path) = 0;

  // Removes temporary files that writers killed mid-write left beside `path`, when the lock
  // is free at once; quietly does nothing otherwise.
  virtual void RemoveLeftovers(const std::string& path) = 0;
};

}  // namespace zelvan
