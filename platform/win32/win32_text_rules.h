#pragma once

#include <array>
#include <vector>

#include "core/text_rules.h"

namespace zelvan {

// The Windows program's texts: UTF-8 inside, a character being one code point (a pair of
// UTF-16 surrogates is one four-byte character), upper-cased as the system's CharUpperBuffW
// does it, and bytes that are not UTF-8 left as they are. The system's case mapping cannot
// change while the program runs, so it is asked once, at construction, for every character
// of the Basic Multilingual Plane: a million history entries then cost no call into the system
// each. Only characters beyond that plane, which are rare, are asked for one at a time.
//
// The older character set is the system's ANSI code page, in which the program once kept its
// history; none where that code page is UTF-8 itself.
class Win32TextRules final : public TextRules {
 public:
  Win32TextRules();

  void AppendUpper(std::string_view text, std::string& out) const override;
  void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const override;
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return Utf8CharLength(text, pos);
  }
  // Characters are Unicode code points: control and format characters show as the core's marks,
  // as in the Linux program.
  std::optional<char32_t> CodePointAt(std::string_view text, std::size_t pos) const override {
    return Utf8CodePoint(text, pos);
  }
  bool HasLegacyText() const override;
  std::string LegacyToUtf8(std::string_view text) const override;
  // Notepad and PowerShell write UTF-16 and UTF-8 with a mark; no Windows text holds a NUL.
  bool HasUnicodeTextFiles() const override { return true; }

 private:
  // Appends the character at `pos` upper-cased; returns its length in `text`.
  std::size_t AppendUpperChar(std::string_view text, std::size_t pos, std::string& out) const;

  // Each character of the Basic Multilingual Plane upper-cased, by its number; the surrogates
  // map to themselves.
  std::vector<char16_t> upper_;
  std::array<char, 128> asciiUpper_{};
  unsigned codePage_ = 0;
};

}  // namespace zelvan
