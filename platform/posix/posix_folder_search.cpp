#include "platform/posix/posix_folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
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

  // Names and their upper-cased keys go into two buffers; the sort moves indices only.
  std::vector<FolderEntry> found;
  std::string keys;
  std::vector<std::size_t> keyStarts{0};
  const int folderFd = dirfd(dir.get());
  std::string key;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    key.clear();
    text_.AppendUpper(name, key);
    if (!WildcardMatch(namePattern, key, text_)) continue;
    found.push_back({std::string(name), KindOf(folderFd, *entry)});
    keys += key;
    keyStarts.push_back(keys.size());
  }
  const auto keyOf = [&](std::size_t i) {
    return std::string_view(keys).substr(keyStarts[i], keyStarts[i + 1] - keyStarts[i]);
  };
  std::vector<std::uint32_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto keyA = keyOf(a);
    const auto keyB = keyOf(b);
    return keyA != keyB ? keyA < keyB : found[a].name < found[b].name;
  });

  std::vector<FolderEntry> entries;
  entries.reserve(found.size());
  for (std::uint32_t i : order) entries.push_back(std::move(found[i]));
  return entries;
}
}  // namespace zelvan
