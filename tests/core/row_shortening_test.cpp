/*
 * Checks how many characters fit a row of a given width and how a longer text is shortened to its
 * head, six dots and its tail. The limit from MaxRowChars may be negative, so the ShortenRow cases
 * include such limits too. Expected strings are cut from one recognisable sample text, which makes
 * a shift by one character visible.
 */
#include "core/row_shortening.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::Utf8StepTextRules;

// Characters 1..length of a recognisable text: "abc...z0..9ABC..Z" repeated.
std::string Sample(std::size_t length) {
  static const std::string kAlphabet =
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Whole alphabets of 62 characters are appended and the excess cut off, so Sample(67) ends with
  // a second "abcde".
  std::string text;
  while (text.size() < length) text += kAlphabet;
  return text.substr(0, length);
}

// Characters `from` to `to`, counted from 1 as the design tables do.
std::string Chars(const std::string& text, std::size_t from, std::size_t to) {
  // Both ends are included: 27 to 48 takes 22 characters from offset 26. A `from` of 0 would wrap
  // around and make substr throw.
  return text.substr(from - 1, to - from + 1);
}

TEST(MaxRowChars, RoundsHalvesToEven) {
  EXPECT_EQ(MaxRowChars(481, 9), 48);  // 431 / 9 = 47.89
  EXPECT_EQ(MaxRowChars(50 + 9 * 47 + 4, 9), 47);
  EXPECT_EQ(MaxRowChars(50 + 47 * 2 + 1, 2), 48);  // 47.5
  // Rounding halves up would give 49 here.
  EXPECT_EQ(MaxRowChars(50 + 48 * 2 + 1, 2), 48);  // 48.5
  EXPECT_EQ(MaxRowChars(50, 9), 0);
  // (10 - 50) / 9 = -4.44, and the negative result is not raised to zero.
  EXPECT_EQ(MaxRowChars(10, 9), -4);
}

struct ShortenCase {
  int maxRowChars;
  std::size_t length;
  std::string expected;
};

void PrintTo(const ShortenCase& c, std::ostream* os) {
  *os << "M=" << c.maxRowChars << " length=" << c.length;
}

class ShortenRowTable : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenRowTable, ShowsHeadJointAndLongerTail) {
  const ShortenCase& c = GetParam();
  EXPECT_EQ(ShortenRow(Sample(c.length), c.maxRowChars, AsciiTextRules()), c.expected);
}

const std::string s48 = Sample(48);
const std::string s49 = Sample(49);
const std::string s67 = Sample(67);

// A text stays whole only while shorter than the limit. Otherwise the head has (limit - 6) / 2
// characters, halves going to even, and the tail one more: 47 gives 20 and 21, 49 gives 22 and 23.
// At limit 4 the tail reaches zero and the dots stand alone.
INSTANTIATE_TEST_SUITE_P(
    Designed, ShortenRowTable,
    ::testing::Values(
        ShortenCase{48, 0, ""}, ShortenCase{48, 47, Sample(47)},
        ShortenCase{48, 48, Chars(s48, 1, 21) + "......" + Chars(s48, 27, 48)},
        ShortenCase{48, 49, "abcdefghijklmnopqrstu......123456789ABCDEFGHIJKLM"},
        ShortenCase{48, 67, Chars(s67, 1, 21) + "......" + Chars(s67, 46, 67)},
        ShortenCase{47, 46, Sample(46)},
        ShortenCase{47, 47, Chars(Sample(47), 1, 20) + "......" + Chars(Sample(47), 27, 47)},
        ShortenCase{49, 60, Chars(Sample(60), 1, 22) + "......" + Chars(Sample(60), 38, 60)},
        ShortenCase{5, 10, "......j"}, ShortenCase{6, 10, "......j"}, ShortenCase{7, 10, "......j"},
        ShortenCase{8, 10, "a......ij"}, ShortenCase{4, 10, "......"}, ShortenCase{4, 3, "abc"},
        ShortenCase{0, 0, "......"}, ShortenCase{0, 5, "......"}, ShortenCase{-3, 1, "......"}));

TEST(ShortenRow, TextWithSixHyphensIsNeverShortened) {
  const std::string separator(156, '-');
  EXPECT_EQ(ShortenRow(separator, 48, AsciiTextRules()), separator);
  const std::string long_text = Sample(100) + "------";
  EXPECT_EQ(ShortenRow(long_text, 0, AsciiTextRules()), long_text);
  // Five hyphens are not enough to exempt a text: 21 + 6 + 22 = 49 characters remain.
  EXPECT_EQ(ShortenRow(Sample(100) + "-----", 48, AsciiTextRules()).size(), 49u);
}

TEST(ShortenRow, CountsCharactersAndNeverCutsOne) {
  // 60 two-byte Cyrillic letters: 48 characters shown as 21 + joint + 22.
  std::string cyrillic;
  for (int i = 0; i < 60; ++i) cyrillic += "\xD0\x96";
  const std::string shown = ShortenRow(cyrillic, 48, Utf8StepTextRules());
  std::string expected;
  for (int i = 0; i < 21; ++i) expected += "\xD0\x96";
  expected += "......";
  for (int i = 0; i < 22; ++i) expected += "\xD0\x96";
  EXPECT_EQ(shown, expected);

  // 47 characters of two bytes each fit whole, though they are 94 bytes.
  std::string fits;
  for (int i = 0; i < 47; ++i) fits += "\xC3\xA9";
  EXPECT_EQ(ShortenRow(fits, 48, Utf8StepTextRules()), fits);
}

}  // namespace
}  // namespace zelvan
