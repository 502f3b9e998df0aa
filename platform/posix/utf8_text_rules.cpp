/*
 * Upper-cases UTF-8 one character at a time, advancing by each character's input length and
 * appending to what `out` already holds.
 */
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
    // g_utf8_get_char does not validate its input, so only sequences longer than one byte get
    // here.
    const gunichar upper = g_unichar_toupper(g_utf8_get_char(text.data() + pos));
    char encoded[6];
    out.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(upper, encoded)));
  }
  // The capital may differ in size: two-byte U+0131 becomes one-byte "I", yet the caller must
  // advance by two.
  return length;
}

}  // namespace

void Utf8TextRules::AppendUpper(std::string_view text, std::string& out) const {
  for (std::size_t pos = 0; pos < text.size();) pos += AppendUpperChar(text, pos, out);
}

void Utf8TextRules::AppendUpperHead(std::string_view text, std::size_t bytes,
                                    std::string& out) const {
  // The goal counts output bytes, not input; characters stay whole, so 3 bytes asked of two-byte
  // Cyrillic letters give 4.
  const std::size_t goal = out.size() + bytes;
  for (std::size_t pos = 0; pos < text.size() && out.size() < goal;) {
    pos += AppendUpperChar(text, pos, out);
  }
}

}  // namespace zelvan
