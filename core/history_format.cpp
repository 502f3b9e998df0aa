#include "core/history_format.h"

namespace zelvan {

std::vector<std::string_view> ParseHistoryText(std::string_view fileText) {
  const auto nul = fileText.find('\0');
  if (nul != std::string_view::npos) fileText = fileText.substr(0, nul);

  std::vector<std::string_view> entries;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < fileText.size()) {
    const char c = fileText[pos];
    if (c != '\r' && c != '\n') {
      ++pos;
      continue;
    }
    entries.push_back(fileText.substr(start, pos - start));
    pos += (c == '\r' && pos + 1 < fileText.size() && fileText[pos + 1] == '\n') ? 2 : 1;
    start = pos;
  }
  if (start < fileText.size()) entries.push_back(fileText.substr(start));
  return entries;
}

}  // namespace zelvan
