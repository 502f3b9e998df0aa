#pragma once

#include "core/text_rules.h"

namespace zelvan {

// UTF-8 text: characters are code points; upper-casing maps each letter to one capital
// (Cyrillic and accented Latin included) and leaves invalid bytes as they are.
class Utf8TextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override;
  void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const override;
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return Utf8CharLength(text, pos);
  }
  // The control pictures: U+2400 to U+241F, and U+2421 for DEL.
  std::string ControlMark(unsigned char c) const override;
  // The characters that show nothing or turn the text around them (zero-width characters, marks,
  // separators, embeddings, overrides and isolates, the byte-order mark, tags), shown as U+FFFD.
  std::size_t FormatCharLength(std::string_view text, std::size_t pos) const override;
  std::string FormatMark() const override { return "\xEF\xBF\xBD"; }
};

}  // namespace zelvan
