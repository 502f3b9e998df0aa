#include "core/text_rules.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;

TEST(Utf8CharLength, ValidSequencesStepWholeCharacters) {
  const std::pair<std::string, std::size_t> cases[] = {{"a", 1},
                                                       {"\xC3\xA9", 2},
                                                       {"\xD0\x96", 2},
                                                       {"\xE2\x82\xAC", 3},
                                                       {"\xF0\x9F\x98\x80", 4},
                                                       {"\xEF\xBF\xBD", 3}};
  for (const auto& [text, length] : cases) EXPECT_EQ(Utf8CharLength(text, 0), length) << text;
}

TEST(Utf8CharLength, InvalidBytesCountOneEach) {
  for (const std::string text :
       {"\x80", "\xC0\x80", "\xC1\xBF", "\xC3", "\xC3x", "\xE0\x80\x80", "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE2\x82"}) {
    EXPECT_EQ(Utf8CharLength(text, 0), 1u);
  }
}

TEST(MarkInvisibleCharacters, EachControlCharacterShowsAsItsMarkAndNothingElseChanges) {
  const AsciiTextRules rules;  // the "?" of single-byte code pages
  EXPECT_EQ(MarkInvisibleCharacters("report\n.pdf", rules), "report?.pdf");
  EXPECT_EQ(MarkInvisibleCharacters(std::string("a\0b\tc\x7f\x1f", 7), rules), "a?b?c??");
  EXPECT_EQ(MarkInvisibleCharacters("plain \xC3\xA9 text", rules), "plain \xC3\xA9 text");
}

// Rules whose bytes 0x80 0x81 form one character, a right-to-left override, and whose other
// bytes are characters of their own byte's number.
class AngleFormatRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override { out += text; }
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return text.substr(pos, 2) == "\x80\x81" ? 2 : 1;
  }
  std::optional<char32_t> CodePointAt(std::string_view text, std::size_t pos) const override {
    if (text.substr(pos, 2) == "\x80\x81") return 0x202E;
    return static_cast<unsigned char>(text[pos]);
  }
};

TEST(MarkInvisibleCharacters, TheRulesSayWhichCharactersAreFormatOnes) {
  const AngleFormatRules rules;
  EXPECT_EQ(MarkInvisibleCharacters("a\x80\x81"
                                    "b\n\x80\x80\x81\x81",
                                    rules),
            "a\uFFFDb\u240A\x80\uFFFD\x81");
  EXPECT_EQ(MarkInvisibleCharacters("\x80", rules), "\x80");
  // Rules without code points mark no format character, and a control character as "?".
  EXPECT_EQ(MarkInvisibleCharacters("a\xE2\x80\xAE"
                                    "b",
                                    support::AsciiTextRules()),
            "a\xE2\x80\xAE"
            "b");
}

// One rule for every program whose characters are Unicode: which characters are marked.
TEST(IsFormatCharacter, OverridesIsolatesZeroWidthAndBlankFillersButNotTheirNeighbours) {
  for (const char32_t code :
       {0x00AD, 0x034F, 0x061C, 0x115F, 0x1160, 0x180E, 0x200B, 0x200F, 0x2028, 0x202E,  0x2060,
        0x2064, 0x2066, 0x2069, 0x206F, 0x3164, 0xFEFF, 0xFFA0, 0xFFF9, 0xFFFB, 0xE0000, 0xE007F}) {
    EXPECT_TRUE(IsFormatCharacter(code)) << std::hex << static_cast<unsigned>(code);
  }
  for (const char32_t code : {0x0041, 0x00AC, 0x061B, 0x200A, 0x2010, 0x2027, 0x202F, 0x2065,
                              0x2070, 0xFE0F, 0xFEFE, 0xFFF8, 0xFFFC, 0xE0080, 0xE0100}) {
    EXPECT_FALSE(IsFormatCharacter(code)) << std::hex << static_cast<unsigned>(code);
  }
}

TEST(Utf8CodePoint, DecodesWholeSequencesAndNothingForOtherBytes) {
  EXPECT_EQ(Utf8CodePoint("a", 0), U'a');
  EXPECT_EQ(Utf8CodePoint("\t", 0), U'\t');
  EXPECT_EQ(Utf8CodePoint("\xD0\x96", 0), U'\u0416');
  EXPECT_EQ(Utf8CodePoint("\xE2\x80\xAE", 0), U'\u202E');
  EXPECT_EQ(Utf8CodePoint("\xF3\xA0\x80\x81", 0), U'\U000E0001');
  for (const std::string text : {"\x80", "\xC3", "\xE2\x80", "\xFF"}) {
    EXPECT_EQ(Utf8CodePoint(text, 0), std::nullopt);
  }
}

TEST(CharCount, CountsCharactersAndFindsTheirOffsets) {
  const support::Utf8StepTextRules rules;
  const std::string text = "a\xD0\x96\xFF\xE2\x82\xAC";
  EXPECT_EQ(CharCount(text, rules), 4u);
  EXPECT_EQ(CharOffset(text, 0, rules), 0u);
  EXPECT_EQ(CharOffset(text, 2, rules), 3u);
  EXPECT_EQ(CharOffset(text, 3, rules), 4u);
  EXPECT_EQ(CharOffset(text, 9, rules), text.size());
}

TEST(TextRulesAppendUpperHead, StopsAtTheFirstWholeCharacterThatReachesTheBytesWanted) {
  const support::Utf8StepTextRules rules;
  std::string out = "kept:";
  rules.AppendUpperHead(
      "ab\xD0\x96"
      "cd",
      3, out);
  EXPECT_EQ(out, "kept:AB\xD0\x96");  // the two-byte character is not cut
  out.clear();
  rules.AppendUpperHead("abc", 8, out);
  EXPECT_EQ(out, "ABC");
  out.clear();
  rules.AppendUpperHead("abc", 0, out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace zelvan
