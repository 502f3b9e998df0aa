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
  // Characters are Unicode code points: control and format characters show as the core's marks.
  std::optional<char32_t> CodePointAt(std::string_view text, std::size_t pos) const override {
    return Utf8CodePoint(text, pos);
  }
};

}  // namespace zelvan
