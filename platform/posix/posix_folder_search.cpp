#include "platform/posix/posix_folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "core/text_rules.h"
#include "platform/posix/wildcard_match.h"

namespace zelvan {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

EntryKind KindOf(int folderFd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return EntryKind::Folder;
  if (entry.d_type == DT_REG) return EntryKind::File;
  struct stat info {};
  if (fstatat(folderFd, entry.d_name, &info, 0) != 0) return EntryKind::Other;
  return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::File;
}

}  // namespace

std::optional<std::vector<FolderEntry>> PosixFolderSearch::Search(const std::string& pattern) {
  const auto slash = pattern.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string folder = pattern.substr(0, slash + 1);
  const std::string namePattern = text_.Upper(std::string_view(pattern).substr(slash + 1));

  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return std::nullopt;

  struct Found {
    std::string key;
    FolderEntry entry;
  };
  std::vector<Found> found;
  const int folderFd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string key = text_.Upper(name);
    if (!WildcardMatch(namePattern, key, text_)) continue;
    found.push_back({std::move(key), {std::string(name), KindOf(folderFd, *entry)}});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.key != b.key ? a.key < b.key : a.entry.name < b.entry.name;
  });

  std::vector<FolderEntry> entries;
  entries.reserve(found.size());
  for (auto& f : found) entries.push_back(std::move(f.entry));
  return entries;
}

}  // namespace zelvan
