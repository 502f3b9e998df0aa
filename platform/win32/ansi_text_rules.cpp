#include "platform/win32/ansi_text_rules.h"

#include <windows.h>

#include <algorithm>

namespace zelvan {

AnsiTextRules::AnsiTextRules() {
  CPINFO info{};
  singleByte_ = GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    CharUpperBuffA(&c, 1);
    upper_[static_cast<std::size_t>(byte)] = c;
    lead_[static_cast<std::size_t>(byte)] = IsDBCSLeadByte(static_cast<BYTE>(byte)) != 0;
  }
}

// In a code page of one-byte characters each byte is upper-cased on its own; in the others
// (lead bytes, UTF-8) only bytes below 0x80 are sure to be characters of their own.
bool AnsiTextRules::ByteWise(std::string_view text) const {
  return singleByte_ || std::all_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AnsiTextRules::AppendUpper(std::string_view text, std::string& out) const {
  const std::size_t start = out.size();
  out += text;
  if (ByteWise(text)) {
    for (std::size_t pos = start; pos < out.size(); ++pos) {
      out[pos] = upper_[static_cast<unsigned char>(out[pos])];
    }
    return;
  }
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
  if (singleByte_) {
    cut = std::min(text.size(), bytes);
  } else {
    while (cut < text.size() && cut < bytes) cut += CharLength(text, cut);
  }
  AppendUpper(text.substr(0, cut), out);
}

std::size_t AnsiTextRules::CharLength(std::string_view text, std::size_t pos) const {
  const bool lead = lead_[static_cast<unsigned char>(text[pos])] && pos + 1 < text.size();
  return lead ? 2 : 1;
}

}  // namespace zelvan
