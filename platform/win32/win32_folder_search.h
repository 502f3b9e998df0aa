#pragma once

#include "core/folder_search.h"

namespace zelvan {

// FindFirstFileA / FindNextFileA with every attribute; GetFileAttributesA for the folder test
// and FindFirstFileA for the file test.
class Win32FolderSearch final : public FolderSearch {
 public:
  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token stop) override;
  bool IsFolder(const std::string& path, const FolderEntry& found) override;
  bool IsFile(const std::string& path, const FolderEntry& found) override;
};

}  // namespace zelvan
