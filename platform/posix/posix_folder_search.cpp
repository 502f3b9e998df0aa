#include "platform/posix/posix_folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/posix/stoppable_sort.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/wildcard_match.h"

namespace zelvan {

// One folder's entries sorted by their upper-cased names, and which version of the folder they
// come from. Links and entries of no known type are resolved at each search, since what they
// lead to may change without the folder changing.
struct PosixFolderSearch::Listing {
  std::string folder;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  // Kind Other: to be resolved. Apart from the rest, so that rows may share them.
  std::shared_ptr<const std::vector<FolderEntry>> entries;
  std::string keys;
  std::vector<std::size_t> keyStarts{0};

  std::string_view Key(std::size_t i) const {
    return std::string_view(keys).substr(keyStarts[i], keyStarts[i + 1] - keyStarts[i]);
  }
  bool Matches(const std::string& path, const struct stat& info) const {
    const auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return path == folder && info.st_dev == device && info.st_ino == inode &&
           same(info.st_mtim, modified) && same(info.st_ctim, changed);
  }
};

namespace {

EntryKind TypeKind(unsigned char type) {
  if (type == DT_DIR) return EntryKind::Folder;
  if (type == DT_REG) return EntryKind::File;
  return EntryKind::Other;
}

EntryKind ResolvedKind(int folderFd, const FolderEntry& entry) {
  if (entry.kind != EntryKind::Other) return entry.kind;
  struct stat info {};
  if (fstatat(folderFd, entry.name.c_str(), &info, 0) != 0) return EntryKind::Other;
  return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::File;
}

timespec RealTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::int64_t Nanoseconds(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

// A folder changed within the clock's last steps may change again with the same times, so a
// listing of it is not kept. Times with a part below the second come from a file system that
// keeps them finely, stamped from a clock ticking every few milliseconds: a tenth of a second
// covers those; two seconds cover the coarsest file systems' times. The change time counts too,
// as the modification time can be set back.
bool Settled(const struct stat& info, const timespec& now) {
  const bool fine = info.st_mtim.tv_nsec != 0 && info.st_ctim.tv_nsec != 0;
  if (!fine) return info.st_mtim.tv_sec + 2 < now.tv_sec && info.st_ctim.tv_sec + 2 < now.tv_sec;
  constexpr std::int64_t kFineSettle = 100'000'000;
  return Nanoseconds(info.st_mtim) + kFineSettle < Nanoseconds(now) &&
         Nanoseconds(info.st_ctim) + kFineSettle < Nanoseconds(now);
}

// The kernel's own file systems (/proc, /sys and the like) change their folders without
// changing their times.
bool IsPseudoFileSystem(int folderFd) {
  struct statfs info {};
  if (fstatfs(folderFd, &info) != 0) return true;
  switch (info.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
      return true;
    default:
      return false;
  }
}

constexpr std::size_t kEntriesBlock = std::size_t{256} * 1024;

// Names and their upper-cased keys go into two buffers; the sort moves indices only.
std::shared_ptr<PosixFolderSearch::Listing> ReadListing(int folderFd, const TextRules& text,
                                                        const std::stop_token& stop) {
  // Read whole blocks of entries at a time: a million names in a few dozen calls. The
  // descriptor is a copy, so the caller's stays open for the later stat calls.
  const UniqueFd copy(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!copy) return nullptr;
  std::vector<FolderEntry> found;
  std::string keys;
  std::vector<std::size_t> keyStarts{0};
  std::vector<char> block(kEntriesBlock);
  for (;;) {
    if (stop.stop_requested()) return nullptr;
    const ssize_t size = getdents64(copy.get(), block.data(), block.size());
    if (size < 0) return nullptr;
    if (size == 0) break;
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.data() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      text.AppendUpper(name, keys);
      keyStarts.push_back(keys.size());
      found.push_back({std::string(name), TypeKind(entry->d_type)});
    }
  }
  const auto keyOf = [&](std::size_t i) {
    return std::string_view(keys).substr(keyStarts[i], keyStarts[i + 1] - keyStarts[i]);
  };
  std::vector<std::uint32_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  const auto nameOf = [&](std::size_t i) { return std::string_view(found[i].name); };
  // By key, then by name; a million names take a while.
  if (!SortByKeyThenName(order, keyOf, nameOf, stop)) return nullptr;

  auto listing = std::make_shared<PosixFolderSearch::Listing>();
  listing->keys.reserve(keys.size());
  listing->keyStarts.reserve(found.size() + 1);
  for (std::uint32_t i : order) {
    listing->keys += keyOf(i);
    listing->keyStarts.push_back(listing->keys.size());
  }
  // The entries are put in order where they are, a cycle of moves at a time: a second vector
  // of a million entries would cost as much memory again.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    FolderEntry held = std::move(found[start]);
    std::size_t to = start;
    while (order[to] != start) {
      const std::size_t from = order[to];
      found[to] = std::move(found[from]);
      order[to] = static_cast<std::uint32_t>(to);
      to = from;
    }
    found[to] = std::move(held);
    order[to] = static_cast<std::uint32_t>(to);
  }
  listing->entries = std::make_shared<const std::vector<FolderEntry>>(std::move(found));
  return listing;
}

// Whether a name pattern is a plain head and then stars only, which every name that begins
// with the head matches.
bool MatchesAllWithHead(std::string_view pattern, std::size_t headSize) {
  return pattern.find_first_not_of('*', headSize) == std::string_view::npos;
}

}  // namespace

PosixFolderSearch::PosixFolderSearch(Clock now) : now_(now ? now : RealTime) {}

std::optional<std::vector<FolderEntry>> PosixFolderSearch::Search(const std::string& pattern,
                                                                  std::stop_token stop) {
  const auto matches = SearchLatest(
      pattern, [&pattern] { return pattern; }, std::move(stop));
  if (!matches) return std::nullopt;
  std::vector<FolderEntry> entries;
  entries.reserve(matches->found.size());
  for (std::size_t i = 0; i < matches->found.size(); ++i)
    entries.push_back({(*matches->entries)[matches->found[i]].name, matches->kinds[i]});
  return entries;
}

std::optional<FolderMatches> PosixFolderSearch::SearchLatest(
    const std::string& pattern, const std::function<std::string()>& newest, std::stop_token stop) {
  const auto slash = pattern.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string folder = pattern.substr(0, slash + 1);

  UniqueFd folderFd;
  std::shared_ptr<const Listing> listing;
  std::string latest;
  for (int attempt = 0;; ++attempt) {
    folderFd.reset(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folderFd || fstat(folderFd.get(), &info) != 0) return std::nullopt;

    listing.reset();
    std::uint64_t forgets = 0;
    {
      const std::lock_guard lock(mutex_);
      if (kept_ && kept_->Matches(folder, info)) listing = kept_;
      forgets = forgets_;
    }
    if (!listing) {
      auto read = ReadListing(folderFd.get(), text_, stop);
      if (!read) return std::nullopt;  // not readable, or no longer wanted
      read->folder = folder;
      read->device = info.st_dev;
      read->inode = info.st_ino;
      read->modified = info.st_mtim;
      read->changed = info.st_ctim;
      listing = read;
      if (Settled(info, now_()) && !IsPseudoFileSystem(folderFd.get()) && !stop.stop_requested()) {
        const std::lock_guard lock(mutex_);
        if (forgets == forgets_) kept_ = listing;
      }
    }

    // The text as it is now: one typed while the folder was listed filters the listing instead.
    latest = newest();
    // A folder renamed while it was read would give its rows under a name that is no longer
    // its own: the path must still name the folder read, else it is read again.
    struct stat named {};
    if (stat(folder.c_str(), &named) != 0) return std::nullopt;
    if (named.st_dev == info.st_dev && named.st_ino == info.st_ino) break;
    if (attempt == 2) return std::nullopt;
  }
  if (latest.compare(0, folder.size(), folder) != 0 ||
      latest.find('/', folder.size()) != std::string::npos)
    return std::nullopt;
  const std::string namePattern = text_.Upper(std::string_view(latest).substr(folder.size()));
  // The keys are sorted, so those that begin with the pattern's plain head lie together.
  const std::string_view head =
      std::string_view(namePattern).substr(0, namePattern.find_first_of("*?"));
  const bool all = MatchesAllWithHead(namePattern, head.size());
  const auto first = [&](auto beyond) {
    std::size_t low = 0;
    std::size_t high = listing->entries->size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (beyond(listing->Key(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  };
  const std::size_t low = first([&](std::string_view key) { return key >= head; });
  const std::size_t end =
      first([&](std::string_view key) { return key.substr(0, head.size()) > head; });
  FolderMatches matches;
  matches.entries = listing->entries;
  matches.found.reserve(end - low);
  matches.kinds.reserve(end - low);
  for (std::size_t i = low; i < end; ++i) {
    if ((i - low) % 4096 == 0 && stop.stop_requested()) break;
    if (!all && !WildcardMatch(namePattern, listing->Key(i), text_)) continue;
    matches.found.push_back(static_cast<std::uint32_t>(i));
    matches.kinds.push_back(ResolvedKind(folderFd.get(), (*listing->entries)[i]));
  }
  return matches;
}

std::string PosixFolderSearch::DeviceOf(const std::string& folder) const {
  return mounts_.MountOf(folder);
}

bool PosixFolderSearch::WalkDevices(const std::string& path,
                                    const std::function<bool(const std::string&)>& enter) const {
  return WalkMounts(mounts_, path, enter);
}

void PosixFolderSearch::Forget() {
  const std::lock_guard lock(mutex_);
  kept_.reset();
  ++forgets_;
}

}  // namespace zelvan
