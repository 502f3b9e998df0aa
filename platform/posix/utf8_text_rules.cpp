#include "platform/posix/utf8_text_rules.h"

#include <glib.h>

#include <utility>

namespace zelvan {

namespace {

// Appends the character at `pos` upper-cased; returns its length in `text`.
std::size_t AppendUpperChar(std::string_view text, std::size_t pos, std::string& out) {
  const char c = text[pos];
  if (static_cast<unsigned char>(c) < 0x80) {
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return 1;
  }
  const std::size_t length = Utf8CharLength(text, pos);
  if (length == 1) {
    out.push_back(c);  // not UTF-8: kept as it is
  } else {
    const gunichar upper = g_unichar_toupper(g_utf8_get_char(text.data() + pos));
    char encoded[6];
    out.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(upper, encoded)));
  }
  return length;
}

}  // namespace

void Utf8TextRules::AppendUpper(std::string_view text, std::string& out) const {
  for (std::size_t pos = 0; pos < text.size();) pos += AppendUpperChar(text, pos, out);
}

void Utf8TextRules::AppendUpperHead(std::string_view text, std::size_t bytes,
                                    std::string& out) const {
  const std::size_t goal = out.size() + bytes;
  for (std::size_t pos = 0; pos < text.size() && out.size() < goal;) {
    pos += AppendUpperChar(text, pos, out);
  }
}

std::string Utf8TextRules::ControlMark(unsigned char c) const {
  const unsigned picture = c == 127 ? 0x2421 : 0x2400 + c;
  return {static_cast<char>(0xE0 | (picture >> 12)),
          static_cast<char>(0x80 | ((picture >> 6) & 0x3F)),
          static_cast<char>(0x80 | (picture & 0x3F))};
}

}  // namespace zelvan

namespace zelvan {

std::size_t Utf8TextRules::FormatCharLength(std::string_view text, std::size_t pos) const {
  const std::size_t length = Utf8CharLength(text, pos);
  if (length < 2) return 0;
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[pos + i]));
  };
  char32_t code = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  // Characters that show nothing, break a row without showing it, or turn the text around them.
  static constexpr std::pair<char32_t, char32_t> kInvisible[] = {
      {0x00AD, 0x00AD},    // soft hyphen
      {0x034F, 0x034F},    // combining grapheme joiner
      {0x061C, 0x061C},    // Arabic letter mark
      {0x115F, 0x1160},    // Hangul choseong and jungseong fillers
      {0x180E, 0x180E},    // Mongolian vowel separator
      {0x200B, 0x200F},    // zero-width characters, left-to-right and right-to-left marks
      {0x2028, 0x202E},    // line and paragraph separators, embeddings and overrides
      {0x2060, 0x2064},    // word joiner, invisible operators
      {0x2066, 0x206F},    // isolates, deprecated format characters
      {0x3164, 0x3164},    // Hangul filler
      {0xFEFF, 0xFEFF},    // zero-width no-break space
      {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
      {0xFFF9, 0xFFFB},    // interlinear annotation
      {0xE0000, 0xE007F},  // tags
  };
  for (const auto& [first, last] : kInvisible) {
    if (code >= first && code <= last) return length;
  }
  return 0;
}

}  // namespace zelvan
