#include "platform/win32/ansi_text_rules.h"

#include <windows.h>

namespace zelvan {

std::string AnsiTextRules::Upper(std::string_view text) const {
  std::string upper(text);
  // CharUpperBuffA takes a DWORD count: long texts go in slices.
  constexpr std::size_t kSlice = 1u << 30;
  for (std::size_t pos = 0; pos < upper.size(); pos += kSlice) {
    const auto count = static_cast<DWORD>(std::min(kSlice, upper.size() - pos));
    CharUpperBuffA(upper.data() + pos, count);
  }
  return upper;
}

std::size_t AnsiTextRules::CharLength(std::string_view text, std::size_t pos) const {
  const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size();
  return lead ? 2 : 1;
}

}  // namespace zelvan
