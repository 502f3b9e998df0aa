#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder_search.h"

namespace zelvan {

// The path a folder listing's row shows for one entry: the folder, a separator and the name,
// with doubled separators made single.
std::string FolderRowText(std::string_view directory, char separator, std::string_view name);

// A folder listing's rows: the entries the search found, in the listing's order, by index; each
// row's text is made when it is asked for, so a million rows are a few allocations.
class FolderRows {
 public:
  FolderRows() = default;
  FolderRows(std::string directory, char separator,
             std::shared_ptr<const std::vector<FolderEntry>> entries,
             std::vector<std::uint32_t> order);

  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  std::string operator[](std::size_t row) const;
  std::vector<std::string> Texts() const;

 private:
  std::string directory_;
  char separator_ = '/';
  std::shared_ptr<const std::vector<FolderEntry>> entries_;
  std::vector<std::uint32_t> order_;
};

class PathSyntax;

// What a path text's listing searches for, worked out where the text was typed so that the
// listing itself can run anywhere.
struct FolderQuery {
  std::string pattern;    // the text and "*"
  std::string directory;  // the folder part the entry names are joined to
  char separator = '/';
};
FolderQuery FolderQueryFor(std::string_view commandText, const PathSyntax& paths);

// A path text's folder rows and then its file rows, without the separator; nothing more once
// `stop` is requested. With `newest`, the rows are those of the text in the same folder that
// `newest` gives once the folder is listed (see FolderSearch::SearchLatest).
FolderRows ListFolderRows(const FolderQuery& query, FolderSearch& folders,
                          const std::stop_token& stop = {},
                          const std::function<std::string()>& newest = {});

}  // namespace zelvan
