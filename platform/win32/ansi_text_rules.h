#pragma once

#include <array>

#include "core/text_rules.h"

namespace zelvan {

// Text in the system's ANSI code page: upper-cased as CharUpperBuffA does it; a character is
// one byte, or two where the code page has lead bytes. The code page cannot change while the
// program runs, so what the system says of each byte is asked once, at construction: a
// million history entries then cost no call into the system each.
class AnsiTextRules final : public TextRules {
 public:
  AnsiTextRules();

  void AppendUpper(std::string_view text, std::string& out) const override;
  void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const override;
  std::size_t CharLength(std::string_view text, std::size_t pos) const override;

 private:
  // Whether every byte of `text` is a character of its own, upper-cased as `upper_` says.
  bool ByteWise(std::string_view text) const;

  // Each byte upper-cased alone by CharUpperBuffA; right for a text only where ByteWise holds.
  std::array<char, 256> upper_{};
  std::array<bool, 256> lead_{};
  // Every character of the code page is one byte (not so in the East Asian ones and UTF-8).
  bool singleByte_ = true;
};

}  // namespace zelvan
