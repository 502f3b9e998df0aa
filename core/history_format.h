#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

// The history file's read form: the text ends at the first NUL byte; CR LF, a lone CR and a
// lone LF each end one entry; bytes after the last line break form one more entry.
// The views point into `fileText`.
std::vector<std::string_view> ParseHistoryText(std::string_view fileText);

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
