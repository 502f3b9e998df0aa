/*
 * Lists what matches a pattern and tells folders from files, asking the system afresh by path in
 * both tests and leaving the entry passed in unused.
 */
#include "platform/win32/win32_folder_search.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

FolderEntry EntryOf(const WIN32_FIND_DATAW& data) {
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {Utf8(data.cFileName), folder ? EntryKind::Folder : EntryKind::File};
}

}  // namespace

std::optional<std::vector<FolderEntry>> Win32FolderSearch::Search(const std::string& pattern,
                                                                  std::stop_token stop) {
  WIN32_FIND_DATAW data;
  // Released also when adding a row throws.
  const UniqueFindHandle search(FindFirstFileW(Wide(pattern).c_str(), &data));
  // Also taken when nothing matches, so a list that is returned has at least one entry.
  if (!search) return std::nullopt;
  std::vector<FolderEntry> entries;
  // The first find has already filled `data`, so the body runs before the next is fetched. A stop
  // request ends the loop with the entries so far, not with nullopt.
  do {
    entries.push_back(EntryOf(data));
  } while (!stop.stop_requested() && FindNextFileW(search.get(), &data));
  return entries;
}

bool Win32FolderSearch::IsFolder(const std::string& path, const FolderEntry&) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Any entry that is not a folder counts, whatever its last-write time.
bool Win32FolderSearch::IsFile(const std::string& path, const FolderEntry&) {
  WIN32_FIND_DATAW data;
  const UniqueFindHandle search(FindFirstFileW(Wide(path).c_str(), &data));
  return search && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace zelvan
