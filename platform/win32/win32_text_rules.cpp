/*
 * Upper-cases UTF-8 text through two tables filled once in the constructor, and turns text of the
 * system's ANSI code page into UTF-8. Bytes below 0x80 go through the small table; longer
 * sequences are decoded and looked up in the large one, or handed to the system as a surrogate
 * pair when they lie beyond 0xFFFF. After construction the tables are only read.
 */
#include "platform/win32/win32_text_rules.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

#include "core/text_rules.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

constexpr char32_t kSurrogatesBegin = 0xD800;
constexpr char32_t kSurrogatesEnd = 0xE000;

// The code point of a whole UTF-8 sequence of `length` bytes.
char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  switch (length) {
    case 2:
      // For C3 A9: 0xC3 & 0x1F is 3, shifted to 0xC0, and 0xA9 & 0x3F is 0x29, which gives U+00E9.
      return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
             (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

void UpperCaseRange(std::vector<char16_t>& units, char32_t begin, char32_t end) {
  CharUpperBuffW(reinterpret_cast<wchar_t*>(units.data() + begin), static_cast<DWORD>(end - begin));
}

}  // namespace

Win32TextRules::Win32TextRules() : upper_(0x10000), codePage_(GetACP()) {
  // The identity comes first, so that 0 and the surrogates, which the two ranges below leave out,
  // map to themselves.
  for (char32_t c = 0; c < upper_.size(); ++c) upper_[c] = static_cast<char16_t>(c);
  // Each character on its own: no surrogate in the buffer, so none pairs with its neighbour.
  UpperCaseRange(upper_, 1, kSurrogatesBegin);
  UpperCaseRange(upper_, kSurrogatesEnd, 0x10000);
  for (std::size_t c = 0; c < asciiUpper_.size(); ++c) {
    // An ASCII character whose capital lies outside ASCII stays as it is: were 'i' to become
    // U+0130, it would not fit the one byte that AppendUpper overwrites in place. Both tables get
    // the same answer.
    asciiUpper_[c] = static_cast<char>(upper_[c] < 0x80 ? upper_[c] : c);
    upper_[c] = static_cast<char16_t>(asciiUpper_[c]);
  }
}

std::size_t Win32TextRules::AppendUpperChar(std::string_view text, std::size_t pos,
                                            std::string& out) const {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    out += asciiUpper_[byte];
    return 1;
  }
  const std::size_t length = Utf8CharLength(text, pos);
  if (length == 1) {
    out += text[pos];  // not UTF-8: kept as it is
    return 1;
  }
  const char32_t c = DecodeUtf8(text, pos, length);
  if (c < 0x10000) {
    AppendUtf8(upper_[c], out);
    return length;
  }
  // U+10428 less 0x10000 is 0x428: the upper ten bits give 0xD801, the lower ten 0xDC28.
  wchar_t pair[2] = {static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)),
                     static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
  CharUpperBuffW(pair, 2);
  const bool paired =
      pair[0] >= 0xD800 && pair[0] < 0xDC00 && pair[1] >= 0xDC00 && pair[1] < 0xE000;
  // Only a high surrogate followed by a low one can be joined again; otherwise the character's own
  // bytes are kept.
  if (paired) {
    AppendUtf8(0x10000 + ((char32_t{pair[0]} - 0xD800) << 10) + (char32_t{pair[1]} - 0xDC00), out);
  } else {
    out.append(text.substr(pos, length));
  }
  return length;
}

void Win32TextRules::AppendUpper(std::string_view text, std::string& out) const {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A run of ASCII goes in whole and is mapped in place: most entries are little else.
    std::size_t end = pos;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    if (end > pos) {
      // `out` may already hold the caller's text, which must not be mapped.
      const std::size_t start = out.size();
      out.append(text.substr(pos, end - pos));
      for (std::size_t i = start; i < out.size(); ++i) {
        out[i] = asciiUpper_[static_cast<unsigned char>(out[i])];
      }
      pos = end;
      continue;
    }
    pos += AppendUpperChar(text, pos, out);
  }
}

void Win32TextRules::AppendUpperHead(std::string_view text, std::size_t bytes,
                                     std::string& out) const {
  // Counts bytes written, not read. The test comes before each character, so the last one is whole
  // and may pass the goal: with `bytes` 1, a two-byte character still goes in.
  const std::size_t goal = out.size() + bytes;
  for (std::size_t pos = 0; pos < text.size() && out.size() < goal;) {
    pos += AppendUpperChar(text, pos, out);
  }
}

bool Win32TextRules::HasLegacyText() const { return codePage_ != CP_UTF8; }

std::string Win32TextRules::LegacyToUtf8(std::string_view text) const {
  // MultiByteToWideChar treats a length of 0 as an error.
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("text too long for the system");
  }
  const auto count = static_cast<int>(text.size());
  // Without a buffer the call only tells the size needed; given an explicit count, it adds no
  // terminating NUL.
  const int size = MultiByteToWideChar(codePage_, 0, text.data(), count, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage_, 0, text.data(), count, wide.data(), size);
  return Utf8(wide);
}

}  // namespace zelvan
