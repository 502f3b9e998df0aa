/*
 * Splits a history text into views of its entries, copying no text.
 */
#include "core/history_format.h"

namespace zelvan {

// The views point into the caller's buffer, which must outlive them.
std::vector<std::string_view> ParseHistoryText(std::string_view fileText) {
  const auto nul = fileText.find('\0');
  if (nul != std::string_view::npos) fileText = fileText.substr(0, nul);

  std::vector<std::string_view> entries;
  ForEachHistoryEntry(fileText, [&](std::string_view entry) { entries.push_back(entry); });
  return entries;
}

}  // namespace zelvan
