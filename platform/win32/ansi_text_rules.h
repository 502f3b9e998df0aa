#pragma once

#include "core/text_rules.h"

namespace zelvan {

// Text in the system's ANSI code page: upper-cased by CharUpperBuffA; a character is one byte,
// or two where the code page has lead bytes.
class AnsiTextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override;
  void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const override;
  std::size_t CharLength(std::string_view text, std::size_t pos) const override;
};

}  // namespace zelvan
