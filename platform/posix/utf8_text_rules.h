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
  // U+200B to U+200F, U+202A to U+202E, U+2060, U+2066 to U+2069 and U+FEFF, shown as U+FFFD.
  std::size_t FormatCharLength(std::string_view text, std::size_t pos) const override;
  std::string FormatMark() const override { return "\xEF\xBF\xBD"; }
};

}  // namespace zelvan
