/*
 * Converts a history file's bytes to UTF-8 where needed, leaving other input untouched.
 */
#include "core/history_encoding.h"

#include <string_view>

#include "core/text_rules.h"

namespace zelvan {

std::string HistoryTextOfFile(std::string fileBytes, const TextRules& text) {
  if (!text.HasLegacyText()) return fileBytes;
  std::string_view read(fileBytes);
  read = read.substr(0, read.find('\0'));
  // Bytes past a NUL stay here; a conversion drops them.
  if (IsUtf8(read)) return fileBytes;
  return text.LegacyToUtf8(read);
}

}  // namespace zelvan
