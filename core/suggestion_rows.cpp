#include "core/suggestion_rows.h"

#include "core/folder_search.h"
#include "core/path_syntax.h"
#include "core/row_shortening.h"
#include "core/text_rules.h"
#include "core/user_texts.h"

namespace zelvan {

// Wider than any list, so that it reads as a rule across the whole row; its hyphens also keep
// it from being shortened or run (see row_shortening and command_launch).
const std::string PathListSeparator(156, '-');

std::string SuggestionRows::FullText(std::size_t row) const {
  if (row < folderRows_.size()) return folderRows_[row];
  if (row < OwnRowCount()) return PathListSeparator;
  const std::size_t historyRow = row - OwnRowCount();
  return std::string((*history_)[allHistory_ ? historyRow : matches_[historyRow]]);
}

std::string SuggestionRows::DisplayText(std::size_t row) const {
  return MarkInvisibleCharacters(ShortenRow(FullText(row), maxRowChars_, *text_), *text_);
}

// A history entry of hyphens alone is read as it is: only the listing's own last row separates.
std::string SuggestionRows::SpokenText(std::size_t row) const {
  if (separator_ && row == folderRows_.size()) return std::string(texts::kSeparatorName);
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

  // The listing's rows come first, so they are taken whole; the separator ends them.
  void AddFolderRows(FolderRows folderRows) {
    rows_->folderRows_ = std::move(folderRows);
    rows_->separator_ = true;
  }

  void AddHistoryRows(std::string_view commandText) {
    const HistoryList& history = *rows_->history_;
    if (commandText.empty()) {
      rows_->allHistory_ = true;
      return;
    }
    rows_->matches_ = history.MatchPrefix(sources_.text.Upper(commandText));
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
FolderRows ListFolderRows(const FolderQuery& query, FolderSearch& folders, std::stop_token stop,
                          const std::function<std::string()>& newest) {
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

std::shared_ptr<const SuggestionRows> BuildSuggestionRows(std::string_view commandText,
                                                          const RowSources& sources) {
  std::optional<FolderRows> folderRows;
  if (sources.paths.IsPathText(commandText)) {
    folderRows = ListFolderRows(FolderQueryFor(commandText, sources.paths), sources.folders);
  }
  return BuildSuggestionRows(commandText, sources, std::move(folderRows));
}

std::shared_ptr<const SuggestionRows> BuildSuggestionRows(std::string_view commandText,
                                                          const RowSources& sources,
                                                          std::optional<FolderRows> folderRows) {
  RowBuilder builder(sources);
  const bool pathText = sources.paths.IsPathText(commandText);
  if (pathText && folderRows) builder.AddFolderRows(std::move(*folderRows));
  builder.AddHistoryRows(commandText);
  return builder.Finish(pathText);
}

}  // namespace zelvan
