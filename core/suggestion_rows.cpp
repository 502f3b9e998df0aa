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

std::string SuggestionRows::FullText(std::size_t row) const {
  if (row < folderRows_.size()) return folderRows_[row];
  if (row < OwnRowCount()) return PathListSeparator;
  const std::size_t historyRow = row - OwnRowCount();
  return std::string((*history_)[allHistory_ ? historyRow : (*matches_)[historyRow]]);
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
                                                          std::optional<FolderRows> folderRows,
                                                          PrefixMatchCache* matches) {
  RowBuilder builder(sources);
  const bool pathText = sources.paths.IsPathText(commandText);
  if (pathText && folderRows) builder.AddFolderRows(std::move(*folderRows));
  builder.AddHistoryRows(commandText, matches);
  return builder.Finish(pathText);
}

}  // namespace zelvan
