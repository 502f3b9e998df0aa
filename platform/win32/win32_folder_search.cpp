#include "platform/win32/win32_folder_search.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

// Releases a running search, also when adding a row throws.
class SearchHandle {
 public:
  explicit SearchHandle(HANDLE handle) : handle_(handle) {}
  ~SearchHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  SearchHandle(const SearchHandle&) = delete;
  SearchHandle& operator=(const SearchHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

FolderEntry EntryOf(const WIN32_FIND_DATAW& data) {
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {Utf8(data.cFileName), folder ? EntryKind::Folder : EntryKind::File};
}

}  // namespace

std::optional<std::vector<FolderEntry>> Win32FolderSearch::Search(const std::string& pattern,
                                                                  std::stop_token stop) {
  WIN32_FIND_DATAW data;
  SearchHandle search(FindFirstFileW(Wide(pattern).c_str(), &data));
  if (search.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<FolderEntry> entries;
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
  SearchHandle search(FindFirstFileW(Wide(path).c_str(), &data));
  return search.get() != INVALID_HANDLE_VALUE &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace zelvan
