#pragma once

#include "core/folder_search.h"

namespace zelvan {

class TextRules;

// Lists one folder with readdir. Names match without regard to case, "*" and "?" typed by the
// user act as wildcards, "." and ".." never appear, hidden entries do. Entries come sorted by
// name, ignoring case. Links are followed: a link to a folder is a folder, a broken link is
// neither folder nor file. The entry's own type is trusted where it says folder or regular
// file; for the rest the file system is asked, once, during the search.
class PosixFolderSearch final : public FolderSearch {
 public:
  explicit PosixFolderSearch(const TextRules& text) : text_(text) {}

  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern) override;

  // The search has resolved each entry's kind for the very path the listing builds.
  bool IsFolder(const std::string&, const FolderEntry& found) override {
    return found.kind == EntryKind::Folder;
  }
  bool IsFile(const std::string&, const FolderEntry& found) override {
    return found.kind == EntryKind::File;
  }

 private:
  const TextRules& text_;
};

}  // namespace zelvan
