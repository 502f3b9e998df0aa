#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvan {

// How the system's text behaves: its upper-casing and where one character ends.
class TextRules {
 public:
  virtual ~TextRules() = default;

  // Appends the text upper-cased, the way the system compares without regard to case.
  virtual void AppendUpper(std::string_view text, std::string& out) const = 0;

  std::string Upper(std::string_view text) const {
    std::string upper;
    upper.reserve(text.size());
    AppendUpper(text, upper);
    return upper;
  }

  // Byte length of the character that starts at `pos` (at least 1, never past the end).
  virtual std::size_t CharLength(std::string_view text, std::size_t pos) const = 0;

  // Appends the upper-cased form of whole characters from the start of `text` until at least
  // `bytes` bytes have been appended or the text ends: the head of a key without the rest.
  virtual void AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const;

  // What a row shows in place of a control character (a byte below 32, or 127), one character
  // wide: "?" where the system's characters have nothing better.
  virtual std::string ControlMark(unsigned char) const { return "?"; }

  // The system's older text: where the program once kept its texts in another character set,
  // a history file that is not UTF-8 was written in it. By default there is none, and a file's
  // bytes are kept as they are.
  virtual bool HasLegacyText() const { return false; }

  // `text` in the older character set, converted to UTF-8.
  virtual std::string LegacyToUtf8(std::string_view text) const { return std::string(text); }

  // Whether the system's own tools write text files in the Unicode form a byte-order mark at
  // their start names (UTF-16 of either byte order, UTF-8), and its texts never hold a NUL:
  // then a history file is read as the text it holds, a NUL as U+FFFD. By default a file's
  // bytes are kept as they are.
  virtual bool HasUnicodeTextFiles() const { return false; }

  // Byte length of the format character at `pos`, one that shows nothing or turns the text
  // around it (the bidirectional overrides and isolates, the zero-width characters); 0 for
  // any other character, and always where the system's characters have none. A format
  // character is never an ASCII one.
  virtual std::size_t FormatCharLength(std::string_view, std::size_t) const { return 0; }
  // What a row shows in place of a format character, one character wide.
  virtual std::string FormatMark() const { return "?"; }
};

// The text with every control and format character shown as its mark, so that a name holding
// a line break, a tab, a right-to-left override or a zero-width space cannot pose as another.
std::string MarkInvisibleCharacters(std::string text, const TextRules& rules);

// Whether `text` is UTF-8 throughout: every byte part of a whole, shortest-form sequence.
bool IsUtf8(std::string_view text);

// Length of the UTF-8 sequence at `pos`; a byte that starts no valid sequence counts as one.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos);

// Number of characters in `text` under `rules`.
std::size_t CharCount(std::string_view text, const TextRules& rules);

// Byte offset at which character number `index` (from 0) starts; the text's size past the end.
std::size_t CharOffset(std::string_view text, std::size_t index, const TextRules& rules);

}  // namespace zelvan
