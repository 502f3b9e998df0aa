#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

// The history file's read form: CR LF, a lone CR and a lone LF each end one entry; bytes after
// the last line break form one more entry. Every other byte, a NUL too, belongs to its entry,
// so that one stray byte costs no line after it. Hands each entry to `visit`.
template <typename Visit>
void ForEachHistoryEntry(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c != '\r' && c != '\n') {
      ++pos;
      continue;
    }
    visit(text.substr(start, pos - start));
    pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2u : 1u;
    start = pos;
  }
  if (start < text.size()) visit(text.substr(start));
}

// The written form: every entry followed by CR LF, the last one included.
template <typename Entries>
std::string FormatHistoryText(const Entries& entries) {
  std::size_t size = 0;
  for (const auto& entry : entries) size += std::string_view(entry).size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& entry : entries) {
    text += std::string_view(entry);
    text += "\r\n";
  }
  return text;
}

}  // namespace zelvan
