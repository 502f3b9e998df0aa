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

}  // namespace zelvan
