#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder_rows.h"
#include "core/history_list.h"

namespace zelvan {

class FolderSearch;
class PathSyntax;
class PrefixMatchCache;
class TextRules;

// The last row of every folder listing: 156 hyphens, never shortened and never run.
extern const std::string PathListSeparator;

// Where the list stands after a rebuild; in both cases no row is selected.
enum class ViewRule {
  None,         // no rows
  ShowLastRow,  // scrolled to the end, the newest history entries next to the box
  ShowFirstRow  // left at the top, where a folder listing begins
};

// The rows of one rebuild: each row's full text, and its display text fitted to the list.
// Immutable once built. History rows point into the history snapshot they were built from,
// which the rows keep alive, so a rebuild over a million entries copies none of them.
class SuggestionRows {
 public:
  std::size_t size() const { return OwnRowCount() + HistoryRowCount(); }
  bool empty() const { return size() == 0; }

  // The row's whole text.
  std::string FullText(std::size_t row) const;

  // What the list shows: the full text, or its shortened form.
  std::string DisplayText(std::size_t row) const;

  // What a screen reader reads: the full text, and for the separator a word, not its hyphens.
  std::string SpokenText(std::size_t row) const;

  ViewRule viewRule() const { return viewRule_; }

 private:
  friend class RowBuilder;
  std::size_t OwnRowCount() const { return folderRows_.size() + (separator_ ? 1 : 0); }
  std::size_t HistoryRowCount() const {
    return allHistory_ ? history_->size() : matches_ ? matches_->size() : 0;
  }

  FolderRows folderRows_;   // folder rows and file rows, shown first
  bool separator_ = false;  // and after them the separator
  std::shared_ptr<const HistoryList> history_ = std::make_shared<const HistoryList>();
  // Indices of the history rows, unless allHistory_; shared with the match cache.
  std::shared_ptr<const std::vector<std::uint32_t>> matches_;
  bool allHistory_ = false;
  int maxRowChars_ = 0;
  const TextRules* text_ = nullptr;
  ViewRule viewRule_ = ViewRule::None;
};

// What a rebuild reads besides the command text.
struct RowSources {
  std::shared_ptr<const HistoryList> history;
  FolderSearch& folders;
  const PathSyntax& paths;
  const TextRules& text;
  int listWidth = 0;  // outer width of the list in pixels
  int charWidth = 0;  // width of one character of the list's font
};

// Builds every row for the command text: for a path text the folder's sub-folders, files and
// the separator; then the history entries that begin with the text, ignoring case.
std::shared_ptr<const SuggestionRows> BuildSuggestionRows(std::string_view commandText,
                                                          const RowSources& sources);

// The same from a listing made beforehand: `folderRows` from ListFolderRows for a path text,
// or nothing while it is still being read, when only the history rows come. The history's
// matches come from `matches` when given, which keeps them for the next texts.
std::shared_ptr<const SuggestionRows> BuildSuggestionRows(std::string_view commandText,
                                                          const RowSources& sources,
                                                          std::optional<FolderRows> folderRows,
                                                          PrefixMatchCache* matches = nullptr);

}  // namespace zelvan
