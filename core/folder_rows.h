#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

}  // namespace zelvan
