#include "core/suggestion_rows.h"

#include "core/folder_search.h"
#include "core/path_syntax.h"
#include "core/prefix_match_cache.h"
#include "core/row_shortening.h"
#include "core/text_rules.h"
#include "core/user_texts.h"

namespace zelvan {

// Wider than any list, so that it reads as a rule across the whole row; its hyphens also keep
// it from being shortened or run (see row_shortening and command_launch).
const std::string PathListSeparator(156, '-');

std::string_view SuggestionRows::FullText(std::size_t row) const {
  if (row < ownRows_.size()) return ownRows_[row];
  const std::size_t historyRow = row - ownRows_.size();
  return (*history_)[allHistory_ ? historyRow : (*matches_)[historyRow]];
}

std::string SuggestionRows::DisplayText(std::size_t row) const {
  return MarkInvisibleCharacters(ShortenRow(FullText(row), maxRowChars_, *text_), *text_);
}

// A history entry of hyphens alone is read as it is: only the listing's own last row separates.
std::string_view SuggestionRows::SpokenText(std::size_t row) const {
  if (row < ownRows_.size() && ownRows_[row] == PathListSeparator) return texts::kSeparatorName;
  return FullText(row);
}

// Fills one SuggestionRows; the only code that adds rows.
class RowBuilder {
 public:
  RowBuilder(const RowSources& sources)
      : sources_(sources), rows_(std::make_shared<SuggestionRows>()) {
    rows_->history_ = sources.history;
    rows_->text_ = &sources.text;
    rows_->maxRowChars_ = MaxRowChars(sources.listWidth, sources.charWidth);
  }

  void AddListItem(std::string fullText) { rows_->ownRows_.push_back(std::move(fullText)); }

  // The listing's rows come first, so they are taken whole.
  void AddFolderRows(std::vector<std::string> folderRows) {
    rows_->ownRows_ = std::move(folderRows);
    AddListItem(PathListSeparator);
  }

  void AddHistoryRows(std::string_view commandText, PrefixMatchCache* cache) {
    if (commandText.empty()) {
      rows_->allHistory_ = true;
      return;
    }
    const std::string upper = sources_.text.Upper(commandText);
    rows_->matches_ = cache ? cache->Find(rows_->history_, upper)
                            : std::make_shared<const std::vector<std::uint32_t>>(
                                  rows_->history_->MatchPrefix(upper));
  }

  std::shared_ptr<const SuggestionRows> Finish(bool pathText) {
    if (!rows_->empty())
      rows_->viewRule_ = pathText ? ViewRule::ShowFirstRow : ViewRule::ShowLastRow;
    return rows_;
  }

 private:
  const RowSources& sources_;
  std::shared_ptr<SuggestionRows> rows_;
};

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

std::shared_ptr<const SuggestionRows> BuildSuggestionRows(std::string_view commandText,
                                                          const RowSources& sources) {
  std::optional<std::vector<std::string>> folderRows;
  if (sources.paths.IsPathText(commandText)) {
    folderRows = ListFolderRows(FolderQueryFor(commandText, sources.paths), sources.folders);
  }
  return BuildSuggestionRows(commandText, sources, std::move(folderRows));
}

std::shared_ptr<const SuggestionRows> BuildSuggestionRows(
    std::string_view commandText, const RowSources& sources,
    std::optional<std::vector<std::string>> folderRows, PrefixMatchCache* matches) {
  RowBuilder builder(sources);
  const bool pathText = sources.paths.IsPathText(commandText);
  if (pathText && folderRows) builder.AddFolderRows(std::move(*folderRows));
  builder.AddHistoryRows(commandText, matches);
  return builder.Finish(pathText);
}

}  // namespace zelvan
