#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/folder_search.h"
#include "platform/posix/mount_table.h"
#include "platform/posix/utf8_text_rules.h"

namespace zelvan {

// Lists one folder with readdir. Names match without regard to case, "*" and "?" typed by the
// user act as wildcards, "." and ".." never appear, hidden entries do. Entries come sorted by
// name, ignoring case. Links are followed: a link to a folder is a folder, a broken link is
// neither folder nor file. The entry's own type is trusted where it says folder or regular
// file; for the rest the file system is asked, once, during the search.
//
// The last folder listed is kept, so that each letter typed in it filters the names kept
// rather than reading the folder again; it is read again once the folder is another one at the
// same path or has changed (its modification or change time), and kept no more after Forget.
// A folder changed a moment ago (a tenth of a second where its times have parts of a second,
// two seconds where they have none) is read at every search, as its times cannot yet tell a
// change made in the same tick.
// A folder of a pseudo file system (/proc, /sys) is read at every search. Searches may run on
// several threads at once; the search owns all it uses.
class PosixFolderSearch final : public FolderSearch {
 public:
  // The wall clock, which tells when a folder's times have settled.
  using Clock = timespec (*)();
  explicit PosixFolderSearch(Clock now = nullptr);

  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token stop) override;
  // The matches share the listing's entries, and their kinds are resolved.
  std::optional<FolderMatches> SearchLatest(const std::string& pattern,
                                            const std::function<std::string()>& newest,
                                            std::stop_token stop) override;
  void Forget() override;
  bool KeepsListings() const override { return true; }
  // The mount point under which the folder's path lies as text, from the mount table: the file
  // system is not touched.
  std::string DeviceOf(const std::string& folder) const override;
  // The mount points the path's resolution asks, its links followed (see WalkMounts).
  bool WalkDevices(const std::string& path,
                   const std::function<bool(const std::string&)>& enter) const override;

  // The search has resolved each entry's kind for the very path the listing builds.
  bool IsFolder(const std::string&, const FolderEntry& found) override {
    return found.kind == EntryKind::Folder;
  }
  bool IsFile(const std::string&, const FolderEntry& found) override {
    return found.kind == EntryKind::File;
  }

  struct Listing;

 private:
  const Utf8TextRules text_;
  const Clock now_;
  mutable MountTable mounts_;
  std::mutex mutex_;
  std::shared_ptr<const Listing> kept_;
  std::uint64_t forgets_ = 0;  // a read begun before a Forget keeps nothing
};

}  // namespace zelvan
