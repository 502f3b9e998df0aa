#pragma once

#include <cstddef>
#include <optional>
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

  // Which character stands at `pos`, where the system's characters are Unicode: its code point,
  // for the marks below. Nothing for bytes that name no Unicode character (not UTF-8, or a
  // system without Unicode text), which are shown as they are.
  virtual std::optional<char32_t> CodePointAt(std::string_view, std::size_t) const {
    return std::nullopt;
  }
};

// Whether the character shows nothing, breaks a row where nobody sees it, or turns the text
// around it: the bidirectional overrides, embeddings and isolates, the zero-width characters,
// the blank fillers, the byte-order mark, the tags and a few more. Variation selectors are not
// among them: they pick how the character before them looks.
bool IsFormatCharacter(char32_t code);

// Whether the character at `pos` of `text` is a joiner or a tag that does the job it is made
// for there, and so is shown as it is: a zero-width joiner between two emoji (a family, a
// profession), a joiner or non-joiner between two letters of a script whose letters join
// (Persian's half-space, an Indic conjunct), the tags of a flag after its black flag and up to
// its cancel tag. Anywhere else (between ASCII letters, at a name's end, beside a dot) it is not.
bool JoinsItsNeighbours(std::string_view text, std::size_t pos, const TextRules& rules);

// The text with every control and format character shown as its mark, so that a name holding
// a line break, a tab, a right-to-left override or a zero-width space cannot pose as another.
// Where the rules give code points, a control character shows as its picture (U+2400 to U+241F,
// U+2421 for DEL) and a format character as U+FFFD, unless it joins its neighbours (see
// above); elsewhere both show as "?". Each mark is one character in place of one.
std::string MarkInvisibleCharacters(std::string text, const TextRules& rules);

// Whether `text` is UTF-8 throughout: every byte part of a whole, shortest-form sequence.
bool IsUtf8(std::string_view text);

// Length of the UTF-8 sequence at `pos`; a byte that starts no valid sequence counts as one.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos);

// The code point of the UTF-8 sequence at `pos`; nothing for a byte that starts no valid one.
std::optional<char32_t> Utf8CodePoint(std::string_view text, std::size_t pos);

// Appends code point `c` to `out` in UTF-8.
void AppendUtf8(char32_t c, std::string& out);

// Number of characters in `text` under `rules`.
std::size_t CharCount(std::string_view text, const TextRules& rules);

// Byte offset at which character number `index` (from 0) starts; the text's size past the end.
std::size_t CharOffset(std::string_view text, std::size_t index, const TextRules& rules);

}  // namespace zelvan
