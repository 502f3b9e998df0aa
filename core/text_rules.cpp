#include "core/text_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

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

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<char32_t> Utf8CodePoint(std::string_view text, std::size_t pos) {
  const std::size_t length = Utf8CharLength(text, pos);
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (length == 1) {
    if (lead >= 0x80) return std::nullopt;
    return lead;
  }
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  return code;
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

bool IsFormatCharacter(char32_t code) {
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
  return std::any_of(std::begin(kInvisible), std::end(kInvisible), [code](const auto& range) {
    return code >= range.first && code <= range.second;
  });
}

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;
// More tags than any subdivision flag holds: such a run is no flag.
constexpr std::size_t kLongestFlagTags = 32;

bool InRanges(char32_t code, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [code](const auto& range) {
    return code >= range.first && code <= range.second;
  });
}

// The characters an emoji's joiner joins (Unicode's Extended_Pictographic, in broad ranges).
bool IsPictographic(char32_t code) {
  return InRanges(code, {{0x00A9, 0x00A9},
                         {0x00AE, 0x00AE},
                         {0x203C, 0x203C},
                         {0x2049, 0x2049},
                         {0x2122, 0x2122},
                         {0x2139, 0x2139},
                         {0x2194, 0x21AA},
                         {0x231A, 0x23FF},
                         {0x24C2, 0x24C2},
                         {0x25AA, 0x25FE},
                         {0x2600, 0x27BF},
                         {0x2934, 0x2935},
                         {0x2B05, 0x2B55},
                         {0x3030, 0x3030},
                         {0x303D, 0x303D},
                         {0x3297, 0x3299},
                         {0x1F000, 0x1FAFF}});
}

// The scripts whose letters join or form conjuncts, where the joiner and the non-joiner choose
// the form: Arabic and Persian, Syriac, N'Ko, the Indic scripts, Myanmar, Khmer, Mongolian.
bool IsJoiningScript(char32_t code) {
  return InRanges(code, {{0x0600, 0x06FF},
                         {0x0700, 0x074F},
                         {0x0750, 0x077F},
                         {0x07C0, 0x07FF},
                         {0x0860, 0x08FF},
                         {0x0900, 0x0DFF},
                         {0x1000, 0x109F},
                         {0x1780, 0x17FF},
                         {0x1800, 0x180D},
                         {0x1810, 0x18AF},
                         {0xA8E0, 0xA8FF},
                         {0xFB50, 0xFDFF},
                         {0xFE70, 0xFEFC}}) &&
         !IsFormatCharacter(code);
}

bool IsTag(char32_t code) { return code >= 0xE0020 && code < kCancelTag; }

// The character that ends just before `pos`, and where it starts.
std::optional<std::pair<char32_t, std::size_t>> CodeBefore(std::string_view text, std::size_t pos,
                                                           const TextRules& rules) {
  // The longest first: a byte inside a character may count as one of its own.
  for (std::size_t back = std::min<std::size_t>(4, pos); back > 0; --back) {
    const std::size_t start = pos - back;
    if (rules.CharLength(text, start) != back) continue;
    if (const auto code = rules.CodePointAt(text, start)) return std::pair{*code, start};
  }
  return std::nullopt;
}

std::optional<char32_t> CodeAt(std::string_view text, std::size_t pos, const TextRules& rules) {
  if (pos >= text.size()) return std::nullopt;
  return rules.CodePointAt(text, pos);
}

// Whether the tag at `pos` belongs to a flag: after the black flag, tags, then the cancel tag.
bool IsFlagTag(std::string_view text, std::size_t pos, const TextRules& rules) {
  std::size_t tags = 0;
  std::size_t start = pos;
  for (;;) {
    const auto before = CodeBefore(text, start, rules);
    if (!before) return false;
    if (before->first == kBlackFlag) break;
    if (!IsTag(before->first) || ++tags > kLongestFlagTags) return false;
    start = before->second;
  }
  for (std::size_t at = pos;;) {
    const auto code = CodeAt(text, at, rules);
    if (!code || (!IsTag(*code) && *code != kCancelTag)) return false;
    if (*code == kCancelTag) return true;
    if (++tags > kLongestFlagTags) return false;
    at += rules.CharLength(text, at);
  }
}

}  // namespace

bool JoinsItsNeighbours(std::string_view text, std::size_t pos, const TextRules& rules) {
  const auto code = CodeAt(text, pos, rules);
  if (!code) return false;
  if (*code == kCancelTag || IsTag(*code)) return IsFlagTag(text, pos, rules);
  if (*code != kZeroWidthJoiner && *code != kZeroWidthNonJoiner) return false;
  auto before = CodeBefore(text, pos, rules);
  const auto after = CodeAt(text, pos + rules.CharLength(text, pos), rules);
  if (!before || !after) return false;
  if (IsJoiningScript(before->first) && IsJoiningScript(*after)) return true;
  if (*code != kZeroWidthJoiner) return false;
  // An emoji's joiner may follow the selector that asks for the emoji's picture.
  if (before->first == kEmojiPresentation) before = CodeBefore(text, before->second, rules);
  return before && IsPictographic(before->first) && IsPictographic(*after);
}

std::string MarkInvisibleCharacters(std::string text, const TextRules& rules) {
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; };
  // Format characters are none of ASCII: a text of ASCII and no control character is as it is.
  const auto plain = [&](char c) { return !control(c) && static_cast<unsigned char>(c) < 128; };
  if (std::all_of(text.begin(), text.end(), plain)) return text;
  std::string marked;
  marked.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (control(c)) {
      if (rules.CodePointAt(text, pos)) {
        AppendUtf8(c == 127 ? 0x2421 : 0x2400 + static_cast<unsigned char>(c), marked);
      } else {
        marked += '?';
      }
      ++pos;
      continue;
    }
    const std::size_t length =
        static_cast<unsigned char>(c) < 128 ? 1 : rules.CharLength(text, pos);
    if (length > 1) {
      if (const auto code = rules.CodePointAt(text, pos);
          code && IsFormatCharacter(*code) && !JoinsItsNeighbours(text, pos, rules)) {
        AppendUtf8(0xFFFD, marked);
        pos += length;
        continue;
      }
    }
    marked.append(text, pos, length);
    pos += length;
  }
  return marked;
}

}  // namespace zelvan
