#include "core/history_encoding.h"

#include <algorithm>
#include <string_view>

#include "core/text_rules.h"

namespace zelvan {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

// UTF-16 text after its mark, in UTF-8. What no UTF-8 can hold (a surrogate without its other
// half, an odd last byte) and a NUL read as U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? char32_t{first} << 8 | second : char32_t{second} << 8 | first;
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c < 0xE000) || c == 0) {
      c = kReplacement;
    }
    AppendUtf8(c, out);
  }
  if (bytes.size() % 2 != 0) AppendUtf8(kReplacement, out);
  return out;
}

// Each line by itself: UTF-8 as it is, any other in the older character set. Line breaks are
// ASCII in every character set, and no UTF-8 sequence holds one, so the lines are cut first.
// Lines in the older set that follow each other are converted in one piece, their line breaks
// with them, where each ends in an ASCII byte: a character of that set then ends with the line.
std::string LinesToUtf8(std::string_view bytes, const TextRules& text) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t legacyStart = 0;  // of the lines in the older set not yet converted
  std::size_t legacyEnd = 0;
  const auto convert = [&] {
    if (legacyEnd > legacyStart)
      out += text.LegacyToUtf8(bytes.substr(legacyStart, legacyEnd - legacyStart));
    legacyStart = legacyEnd = 0;
  };
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(pos, end - pos);
    std::size_t next = std::min(end + 1, bytes.size());
    if (bytes.substr(end).starts_with("\r\n")) ++next;
    if (!text.HasLegacyText() || IsUtf8(line)) {
      convert();
      out += bytes.substr(pos, next - pos);
    } else {
      if (legacyEnd != pos) {
        convert();
        legacyStart = pos;
      }
      legacyEnd = end;
      if (static_cast<unsigned char>(bytes[end - 1]) < 0x80) {
        legacyEnd = next;  // the line break joins the piece
      } else {
        convert();
        out += bytes.substr(end, next - end);
      }
    }
    pos = next;
  }
  convert();
  return out;
}

// Whether unmarked bytes are UTF-16 by the plain test: an even length, nearly every high half a
// NUL (the text mostly ASCII) and no NUL in the low halves. The byte order is the NULs' place.
enum class Utf16Guess { No, LittleEndian, BigEndian };

Utf16Guess GuessUtf16(std::string_view bytes) {
  if (bytes.empty() || bytes.size() % 2 != 0) return Utf16Guess::No;
  std::size_t evenNuls = 0;
  std::size_t oddNuls = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    if (bytes[i] == '\0') ++evenNuls;
    if (bytes[i + 1] == '\0') ++oddNuls;
  }
  const std::size_t units = bytes.size() / 2;
  const auto mostly = [&](std::size_t nuls) { return nuls * 10 >= units * 9; };
  if (evenNuls == 0 && mostly(oddNuls)) return Utf16Guess::LittleEndian;
  if (oddNuls == 0 && mostly(evenNuls)) return Utf16Guess::BigEndian;
  return Utf16Guess::No;
}

std::string NulsReplaced(std::string text) {
  if (text.find('\0') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (const char c : text) {
    if (c == '\0') {
      AppendUtf8(kReplacement, out);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string HistoryTextOfFile(std::string fileBytes, const TextRules& text) {
  const bool unicodeFiles = text.HasUnicodeTextFiles();
  if (!unicodeFiles && !text.HasLegacyText()) return fileBytes;
  const std::string_view bytes(fileBytes);
  if (unicodeFiles && (bytes.starts_with(kLittleEndianMark) || bytes.starts_with(kBigEndianMark))) {
    return Utf16ToUtf8(bytes.substr(2), bytes.starts_with(kBigEndianMark));
  }
  if (unicodeFiles && !bytes.starts_with(kUtf8Mark)) {
    const Utf16Guess guess = GuessUtf16(bytes);
    if (guess != Utf16Guess::No) return Utf16ToUtf8(bytes, guess == Utf16Guess::BigEndian);
  }
  std::string decoded;
  if (unicodeFiles && bytes.starts_with(kUtf8Mark)) {
    decoded = LinesToUtf8(bytes.substr(kUtf8Mark.size()), text);
  } else if (IsUtf8(bytes)) {
    decoded = std::move(fileBytes);  // the usual file: kept without a copy
  } else {
    decoded = LinesToUtf8(bytes, text);
  }
  return unicodeFiles ? NulsReplaced(std::move(decoded)) : decoded;
}

}  // namespace zelvan
