#pragma once

#include "core/folder_search.h"

namespace zelvan {

// FindFirstFileW / FindNextFileW with every attribute, names in UTF-8; GetFileAttributesW for
// the folder test and FindFirstFileW for the file test.
class Win32FolderSearch final : public FolderSearch {
 public:
  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token stop) override;
  bool IsFolder(const std::string& path, const FolderEntry& found) override;
  bool IsFile(const std::string& path, const FolderEntry& found) override;
};

}  // namespace zelvan
