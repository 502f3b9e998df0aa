#include "core/folder_rows.h"

#include <utility>

#include "core/folder_search.h"
#include "core/path_syntax.h"

namespace zelvan {

FolderQuery FolderQueryFor(std::string_view commandText, const PathSyntax& paths) {
  FolderQuery query;
  query.pattern.reserve(commandText.size() + 1);
  query.pattern += commandText;
  query.pattern += '*';
  query.directory = paths.DirectoryPart(commandText);
  query.separator = paths.Separator();
  return query;
}

namespace {

void ListPass(const std::vector<FolderEntry>& entries, const FolderQuery& query,
              FolderSearch& folders, EntryKind wanted, const std::stop_token& stop,
              std::vector<std::string>& rows) {
  const std::string doubled(2, query.separator);
  for (const FolderEntry& entry : entries) {
    if (stop.stop_requested()) return;
    if (entry.name.empty() || entry.name == "." || entry.name == "..") continue;
    if ((entry.kind == EntryKind::Folder) != (wanted == EntryKind::Folder)) continue;
    std::string path;
    path.reserve(query.directory.size() + 1 + entry.name.size());
    path += query.directory;
    path += query.separator;
    path += entry.name;
    if (path.find(doubled) != std::string::npos) path = CollapseSeparators(path, query.separator);
    const bool exists =
        wanted == EntryKind::Folder ? folders.IsFolder(path, entry) : folders.IsFile(path, entry);
    if (exists) rows.push_back(std::move(path));
  }
}

}  // namespace

// The folder is read once; its folders and then its files make two passes over what the
// search brought.
std::vector<std::string> ListFolderRows(const FolderQuery& query, FolderSearch& folders,
                                        std::stop_token stop) {
  std::vector<std::string> rows;
  const auto entries = folders.Search(query.pattern, stop);
  if (!entries) return rows;
  rows.reserve(entries->size());
  ListPass(*entries, query, folders, EntryKind::Folder, stop, rows);
  ListPass(*entries, query, folders, EntryKind::File, stop, rows);
  return rows;
}

}  // namespace zelvan
