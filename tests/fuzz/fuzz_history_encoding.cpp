// The history's text of any file bytes, on a system with an older character set and Unicode
// text files: always UTF-8 without a NUL; the lines of a file without a UTF-16 mark keep their
// line breaks, in order; and the text read again is itself, unless it begins with what reads
// as a UTF-8 mark.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/history_encoding.h"
#include "core/text_rules.h"
#include "support/fakes.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string LineBreaks(std::string_view text) {
  std::string breaks;
  for (const char c : text) {
    if (c == '\r' || c == '\n') breaks += c;
  }
  return breaks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zelvan::support::Latin1LegacyTextRules rules;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = zelvan::HistoryTextOfFile(std::string(bytes), rules);
  Check(zelvan::IsUtf8(text));
  Check(text.find('\0') == std::string::npos);

  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (!utf16) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    Check(LineBreaks(text) == LineBreaks(bytes));
  }
  if (!std::string_view(text).starts_with("\xEF\xBB\xBF")) {
    Check(zelvan::HistoryTextOfFile(text, rules) == text);
  }
  return 0;
}
