#include "platform/posix/utf8_text_rules.h"

#include <glib.h>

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
  if (pos + 3 > text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  const auto third = static_cast<unsigned char>(text[pos + 2]);
  if (lead == 0xEF) return second == 0xBB && third == 0xBF ? 3 : 0;  // U+FEFF
  if (lead != 0xE2) return 0;
  if (second == 0x80) {
    const bool zeroWidth = third >= 0x8B && third <= 0x8F;  // U+200B to U+200F
    const bool embedding = third >= 0xAA && third <= 0xAE;  // U+202A to U+202E
    return zeroWidth || embedding ? 3 : 0;
  }
  if (second == 0x81) {
    const bool joiner = third == 0xA0;                    // U+2060
    const bool isolate = third >= 0xA6 && third <= 0xA9;  // U+2066 to U+2069
    return joiner || isolate ? 3 : 0;
  }
  return 0;
}

}  // namespace zelvan
