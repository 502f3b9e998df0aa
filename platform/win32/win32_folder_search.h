#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/folder_search.h"

namespace zelvan {

// FindFirstFileW / FindNextFileW with every attribute, names in UTF-8; GetFileAttributesW for
// the folder test and FindFirstFileW for the file test.
//
// The last folder listed is kept, so that each letter typed in it filters the names kept rather
// than listing the folder again. Only a plain name start is filtered so (no wildcard, not ending
// in a dot or a space), by the system's own upper case of the long and the short name, as the
// system's search matches; any other name part goes to FindFirstFileW. The listing is read
// again once the folder is another one at the same path or its last-write or change time has
// changed; a folder changed in the last seconds, or on a file system other than NTFS or ReFS
// (FAT does not date its folders' changes), is listed at every search. Forget drops it.
class Win32FolderSearch final : public FolderSearch {
 public:
  // The wall clock in 100 ns steps since 1601, which tells when a folder's times have settled.
  using Clock = std::int64_t (*)();
  explicit Win32FolderSearch(Clock now = nullptr);

  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token stop) override;
  // The matches' kinds are those the listing's attributes give.
  std::optional<FolderMatches> SearchLatest(const std::string& pattern,
                                            const std::function<std::string()>& newest,
                                            std::stop_token stop) override;
  void Forget() override;
  bool KeepsListings() const override { return true; }
  bool IsFolder(const std::string& path, const FolderEntry& found) override;
  bool IsFile(const std::string& path, const FolderEntry& found) override;

  struct Listing;

 private:
  static std::int64_t SystemTime();
  const Clock now_;
  std::mutex mutex_;
  std::shared_ptr<const Listing> kept_;
  std::uint64_t forgets_ = 0;  // a read begun before a Forget keeps nothing
};

}  // namespace zelvan
