#include "platform/win32/ansi_text_rules.h"

#include <windows.h>

namespace zelvan {

void AnsiTextRules::AppendUpper(std::string_view text, std::string& out) const {
  const std::size_t start = out.size();
  out += text;
  // CharUpperBuffA takes a DWORD count: long texts go in slices.
  constexpr std::size_t kSlice = 1u << 30;
  for (std::size_t pos = start; pos < out.size(); pos += kSlice) {
    const auto count = static_cast<DWORD>(std::min(kSlice, out.size() - pos));
    CharUpperBuffA(out.data() + pos, count);
  }
}

// CharUpperBuffA changes the bytes in place, so the head is as long as the characters cut.
void AnsiTextRules::AppendUpperHead(std::string_view text, std::size_t bytes,
                                    std::string& out) const {
  std::size_t cut = 0;
  while (cut < text.size() && cut < bytes) cut += CharLength(text, cut);
  AppendUpper(text.substr(0, cut), out);
}

std::size_t AnsiTextRules::CharLength(std::string_view text, std::size_t pos) const {
  const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size();
  return lead ? 2 : 1;
}

}  // namespace zelvan
