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

std::string_view SuggestionRows::FullText(std::size_t row) const {
  if (row < ownRows_.size()) return ownRows_[row];
  const std::size_t historyRow = row - ownRows_.size();
  return (*history_)[allHistory_ ? historyRow : matches_[historyRow]];
}

std::string SuggestionRows::DisplayText(std::size_t row) const {
  return MarkControlCharacters(ShortenRow(FullText(row), maxRowChars_, *text_), *text_);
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

  // The folder is read once; its folders and then its files make two passes over what the
  // search brought.
  void ListPathEntries(std::string_view commandText) {
    const auto entries = sources_.folders.Search(std::string(commandText) + "*");
    if (entries) {
      const std::string directory = sources_.paths.DirectoryPart(commandText);
      ListPass(*entries, directory, EntryKind::Folder);
      ListPass(*entries, directory, EntryKind::File);
    }
    AddListItem(PathListSeparator);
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
  void ListPass(const std::vector<FolderEntry>& entries, const std::string& directory,
                EntryKind wanted) {
    const char separator = sources_.paths.Separator();
    const std::string doubled(2, separator);
    for (const FolderEntry& entry : entries) {
      if (entry.name.empty() || entry.name == "." || entry.name == "..") continue;
      if ((entry.kind == EntryKind::Folder) != (wanted == EntryKind::Folder)) continue;
      std::string path;
      path.reserve(directory.size() + 1 + entry.name.size());
      path += directory;
      path += separator;
      path += entry.name;
      if (path.find(doubled) != std::string::npos) path = CollapseSeparators(path, separator);
      const bool exists = wanted == EntryKind::Folder ? sources_.folders.IsFolder(path, entry)
                                                      : sources_.folders.IsFile(path, entry);
      if (exists) AddListItem(std::move(path));
    }
  }

  const RowSources& sources_;
  std::shared_ptr<SuggestionRows> rows_;
};

std::shared_ptr<const SuggestionRows> BuildSuggestionRows(std::string_view commandText,
                                                          const RowSources& sources) {
  RowBuilder builder(sources);
  const bool pathText = sources.paths.IsPathText(commandText);
  if (pathText) builder.ListPathEntries(commandText);
  builder.AddHistoryRows(commandText);
  return builder.Finish(pathText);
}

}  // namespace zelvan
