#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/posix/unique_fd.h"

namespace zelvan {

// This process's mount points, read from the kernel's mount table at the first question and
// again only once the kernel tells of a mount or unmount since: with thousands of mounts
// (container hosts, snaps) a read costs milliseconds. Any thread may ask; the reads take turns.
class MountTable {
 public:
  explicit MountTable(std::string tablePath = "/proc/self/mountinfo");

  // The mount point under which `path` (absolute, without links) lies; "/" when the table
  // cannot be read.
  std::string MountOf(const std::string& path);

  // How many times the table has been read.
  std::uint64_t Reads();

 private:
  void ReadIfChanged();

  const std::string tablePath_;
  std::mutex mutex_;
  UniqueFd table_;  // kept open: poll on it tells of a change
  bool read_ = false;
  std::uint64_t reads_ = 0;
  std::unordered_set<std::string> points_;
};

// Resolves `path` as the kernel would, one name at a time, each link read and followed and ".."
// taken from a path that holds no link; before each name is looked up `enter` is told the mount
// point of the folder it is looked up in, and of where the path ends. Nothing is asked of a file
// system before `enter` has named it, so a lookup that hangs hangs on the device named last.
// Stops, telling false, as soon as `enter` does; a name that does not resolve ends the walk.
// A relative path starts from the working folder.
bool WalkMounts(MountTable& mounts, const std::string& path,
                const std::function<bool(const std::string&)>& enter);

}  // namespace zelvan
