#include "core/row_shortening.h"

#include <climits>
#include <cmath>

#include "core/text_rules.h"

namespace zelvan {

namespace {

// Room for the list's border, its scroll bar and the row's inset, with some to spare: rows
// are measured against what is left of the list's width.
constexpr int kWidthAllowance = 50;
constexpr std::string_view kNoShortening = "------";
constexpr std::string_view kJoint = "......";

// Nearest integer, a half going to the even neighbour, spelled out so that a row is cut at
// the same character on every platform and compiler, whatever their default rounding.
long RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff > 0.5) return static_cast<long>(floor) + 1;
  if (diff < 0.5) return static_cast<long>(floor);
  const auto low = static_cast<long>(floor);
  return low % 2 == 0 ? low : low + 1;
}

}  // namespace

int MaxRowChars(int listWidth, int charWidth) {
  if (charWidth <= 0) return INT_MAX;
  return static_cast<int>(
      RoundHalfEven(static_cast<double>(listWidth - kWidthAllowance) / charWidth));
}

std::string ShortenRow(std::string_view fullText, int maxRowChars, const TextRules& text) {
  if (fullText.find(kNoShortening) != std::string_view::npos) return std::string(fullText);
  const std::size_t length = CharCount(fullText, text);
  if (maxRowChars > 0 && static_cast<std::size_t>(maxRowChars) > length) {
    return std::string(fullText);
  }

  const long half = RoundHalfEven(maxRowChars / 2.0 - 3);
  std::string display;
  if (half > 0)
    display += fullText.substr(0, CharOffset(fullText, static_cast<std::size_t>(half), text));
  display += kJoint;
  if (half >= 0) {
    const std::size_t tailChars = static_cast<std::size_t>(half) + 1;
    const std::size_t skip = length > tailChars ? length - tailChars : 0;
    display += fullText.substr(CharOffset(fullText, skip, text));
  }
  return display;
}

}  // namespace zelvan
