#include "core/folder_rows.h"

#include <utility>

#include "core/path_syntax.h"

namespace zelvan {

std::string FolderRowText(std::string_view directory, char separator, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  path += separator;
  path += name;
  const char doubled[] = {separator, separator};
  if (path.find(std::string_view(doubled, 2)) != std::string::npos)
    path = CollapseSeparators(path, separator);
  return path;
}

FolderRows::FolderRows(std::string directory, char separator,
                       std::shared_ptr<const std::vector<FolderEntry>> entries,
                       std::vector<std::uint32_t> order)
    : directory_(std::move(directory)),
      separator_(separator),
      entries_(std::move(entries)),
      order_(std::move(order)) {}

std::string FolderRows::operator[](std::size_t row) const {
  return FolderRowText(directory_, separator_, (*entries_)[order_[row]].name);
}

std::vector<std::string> FolderRows::Texts() const {
  std::vector<std::string> texts;
  texts.reserve(size());
  for (std::size_t row = 0; row < size(); ++row) texts.push_back((*this)[row]);
  return texts;
}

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

// Past this share of a listing, rows share the listing's entries; below it they take a copy of
// theirs, so that a few rows shown never hold a whole big listing.
constexpr std::size_t kShareFromOneIn = 8;

// The entries of one kind among those found: by the kinds the search resolved, else by asking
// the search about each built path.
void ListPass(const FolderMatches& matches, const FolderQuery& query, FolderSearch& folders,
              EntryKind wanted, const std::stop_token& stop, std::vector<std::uint32_t>& order) {
  const std::vector<FolderEntry>& entries = *matches.entries;
  const bool resolved = matches.kinds.size() == matches.found.size();
  for (std::size_t i = 0; i < matches.found.size(); ++i) {
    if (i % 4096 == 0 && stop.stop_requested()) return;
    const FolderEntry& entry = entries[matches.found[i]];
    if (entry.name.empty() || entry.name == "." || entry.name == "..") continue;
    const EntryKind kind = resolved ? matches.kinds[i] : entry.kind;
    if ((kind == EntryKind::Folder) != (wanted == EntryKind::Folder)) continue;
    bool exists = kind == wanted;
    if (!resolved) {
      const std::string path = FolderRowText(query.directory, query.separator, entry.name);
      exists =
          wanted == EntryKind::Folder ? folders.IsFolder(path, entry) : folders.IsFile(path, entry);
    }
    if (exists) order.push_back(matches.found[i]);
  }
}

}  // namespace

// The folder is read once; its folders and then its files make two passes over what the
// search brought.
FolderRows ListFolderRows(const FolderQuery& query, FolderSearch& folders,
                          const std::stop_token& stop, const std::function<std::string()>& newest) {
  const auto matches = folders.SearchLatest(
      query.pattern, newest ? newest : [&query] { return query.pattern; }, stop);
  if (!matches) return {};
  std::vector<std::uint32_t> order;
  order.reserve(matches->found.size());
  ListPass(*matches, query, folders, EntryKind::Folder, stop, order);
  ListPass(*matches, query, folders, EntryKind::File, stop, order);
  auto entries = matches->entries;
  if (order.size() < entries->size() / kShareFromOneIn) {
    std::vector<FolderEntry> own;
    own.reserve(order.size());
    for (std::uint32_t& index : order) {
      own.push_back((*entries)[index]);
      index = static_cast<std::uint32_t>(own.size() - 1);
    }
    entries = std::make_shared<const std::vector<FolderEntry>>(std::move(own));
  }
  return FolderRows(query.directory, query.separator, std::move(entries), std::move(order));
}

}  // namespace zelvan
