/*
 * Walks text one character at a time to upper-case it, count it, find offsets in it and mark what
 * would not show. Where a TextRules supplies the character lengths, each walk advances by them, so
 * it ends only because CharLength is at least 1. The UTF-8 functions need no TextRules, and IsUtf8
 * builds on Utf8CharLength.
 */
#include "core/text_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zelvan {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Upper-casing maps each character to one character, so the head is the characters'
// upper-cased forms one after the other.
void TextRules::AppendUpperHead(std::string_view text, std::size_t bytes, std::string& out) const {
  // Counted from what `out` already holds. Whole characters are appended, so the goal can be
  // overshot: asked for 2 bytes, a three-byte form adds 3.
  const std::size_t goal = out.size() + bytes;
  for (std::size_t pos = 0; pos < text.size() && out.size() < goal;) {
    const std::size_t length = CharLength(text, pos);
    AppendUpper(text.substr(pos, length), out);
    pos += length;
  }
}

std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
  // Read unchecked, so `pos` must lie inside the text.
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  unsigned char minSecond = 0x80;
  unsigned char maxSecond = 0xBF;
  // C0 and C1 could only begin overlong forms, so they count as single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) minSecond = 0xA0;  // overlong
    if (lead == 0xED) maxSecond = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) minSecond = 0x90;  // overlong
    if (lead == 0xF4) maxSecond = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  // Must precede the reads below, which would otherwise pass the end of a cut-off sequence.
  if (pos + length > text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (second < minSecond || second > maxSecond) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[pos + i]))) return 1;
  }
  return length;
}

bool IsUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Eight bytes at a time while they are ASCII: most histories are little else.
    while (pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, sizeof word);
      // Tests the top bit of all eight bytes at once, so byte order does not matter.
      if (word & 0x8080808080808080u) break;
      pos += 8;
    }
    if (pos >= text.size()) break;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t length = Utf8CharLength(text, pos);
    // ASCII was handled above, so a length of 1 here means a malformed sequence.
    if (length == 1) return false;
    pos += length;
  }
  return true;
}

std::size_t CharCount(std::string_view text, const TextRules& rules) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += rules.CharLength(text, pos)) ++count;
  return count;
}

std::size_t CharOffset(std::string_view text, std::size_t index, const TextRules& rules) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index && pos < text.size(); ++i) pos += rules.CharLength(text, pos);
  return pos;
}

std::string MarkInvisibleCharacters(std::string text, const TextRules& rules) {
  // Where char is signed, bytes from 128 up are negative and would pass for controls without the
  // cast.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; };
  // Format characters are none of ASCII: a text of ASCII and no control character is as it is.
  const auto plain = [&](char c) { return !control(c) && static_cast<unsigned char>(c) < 128; };
  if (std::all_of(text.begin(), text.end(), plain)) return text;
  std::string marked;
  marked.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (control(c)) {
      marked += rules.ControlMark(static_cast<unsigned char>(c));
      ++pos;
    } else if (const std::size_t length = rules.FormatCharLength(text, pos); length > 0) {
      marked += rules.FormatMark();
      pos += length;
    } else {
      // Copies one byte, so FormatCharLength is also asked inside multi-byte characters and has to
      // answer 0 there.
      marked += c;
      ++pos;
    }
  }
  return marked;
}

}  // namespace zelvan
