#include "core/history_encoding.h"

#include <string_view>

#include "core/text_rules.h"

namespace zelvan {

std::string HistoryTextOfFile(std::string fileBytes, const TextRules& text) {
  if (!text.HasLegacyText()) return fileBytes;
  if (IsUtf8(fileBytes)) return fileBytes;
  return text.LegacyToUtf8(fileBytes);
}

}  // namespace zelvan
