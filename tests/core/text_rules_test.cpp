#include "core/text_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fakes.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;

TEST(Utf8CharLength, ValidSequencesStepWholeCharacters) {
  // The last case is U+FFFD, the replacement character itself. It is valid text and must not be
  // taken for an error.
  const std::pair<std::string, std::size_t> cases[] = {{"a", 1},
                                                       {"\xC3\xA9", 2},
                                                       {"\xD0\x96", 2},
                                                       {"\xE2\x82\xAC", 3},
                                                       {"\xF0\x9F\x98\x80", 4},
                                                       {"\xEF\xBF\xBD", 3}};
  for (const auto& [text, length] : cases) EXPECT_EQ(Utf8CharLength(text, 0), length) << text;
}

TEST(Utf8CharLength, InvalidBytesCountOneEach) {
  // These are stray or missing continuation bytes, overlong forms (C0 80, E0 80 80), a surrogate
  // (ED A0 80) and values above U+10FFFF (F4 90 80 80). A length of 1 lets a caller step on past
  // them.
  for (const std::string text :
       {"\x80", "\xC0\x80", "\xC1\xBF", "\xC3", "\xC3x", "\xE0\x80\x80", "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE2\x82"}) {
    EXPECT_EQ(Utf8CharLength(text, 0), 1u);
  }
}

TEST(MarkInvisibleCharacters, EachControlCharacterShowsAsItsMarkAndNothingElseChanges) {
  const AsciiTextRules rules;  // the "?" of single-byte code pages
  EXPECT_EQ(MarkInvisibleCharacters("report\n.pdf", rules), "report?.pdf");
  // The length 7 is given because the NUL would otherwise end the literal after "a". 0x7F counts
  // as a control character too.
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

// UTF-8 characters with their code points, as the programs' rules give them.
class Utf8CodeRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override { out += text; }
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return Utf8CharLength(text, pos);
  }
  std::optional<char32_t> CodePointAt(std::string_view text, std::size_t pos) const override {
    return Utf8CodePoint(text, pos);
  }
};

// A joiner stays where it joins what a script or an emoji means to join, and a flag's tags
// after their black flag; anywhere else each is marked like any other format character.
TEST(MarkInvisibleCharacters, JoinersInEmojiAndJoiningScriptsAndFlagTagsStay) {
  const std::pair<std::string, std::string> cases[] = {
      // The family, a profession with a skin tone, the rainbow flag (after its selector).
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"\U0001F469\U0001F3FD\u200D\U0001F4BB.txt", "\U0001F469\U0001F3FD\u200D\U0001F4BB.txt"},
      {"\U0001F3F3\uFE0F\u200D\U0001F308", "\U0001F3F3\uFE0F\u200D\U0001F308"},
      {"\u2764\uFE0F\u200D\U0001F525", "\u2764\uFE0F\u200D\U0001F525"},
      // Persian with its non-joiner, Devanagari with a joiner after the virama.
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
       "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
      {"\u0915\u094D\u200D\u0937", "\u0915\u094D\u200D\u0937"},
      // England's flag: the black flag, the tags "gbeng", the cancel tag.
      {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
       "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
      // Anywhere else: marked.
      {"pay\u200Dpal", "pay\uFFFDpal"},
      {"a\u200Cb", "a\uFFFDb"},
      {"\U0001F468\u200D", "\U0001F468\uFFFD"},
      {"\u200D\U0001F468", "\uFFFD\U0001F468"},
      {"\U0001F468\u200D.txt", "\U0001F468\uFFFD.txt"},
      {"\u0645\u200D.pdf", "\u0645\uFFFD.pdf"},
      {"\u0645\u200C\u200C\u0645", "\u0645\uFFFD\uFFFD\u0645"},
      {"\U0001F468\u200C\U0001F469", "\U0001F468\uFFFD\U0001F469"},  // no non-joiner in emoji
      {"\u0436\u200D\u0436", "\u0436\uFFFD\u0436"},                  // Cyrillic does not join
      {"\U0001F3F4\U000E0067\U000E0062", "\U0001F3F4\uFFFD\uFFFD"},  // no cancel tag
      {"a\U000E0067\U000E007F", "a\uFFFD\uFFFD"},                    // no black flag
      {"\U0001F3F4\U000E0001\U000E007F", "\U0001F3F4\uFFFD\uFFFD"},  // the language tag
      {"\U0001F3F4" +
           [] {
             std::string tags;
             for (int i = 0; i < 40; ++i) tags += "\U000E0061";
             return tags;
           }() +
           "\U000E007F",
       "\U0001F3F4" +
           [] {
             std::string marks;
             for (int i = 0; i < 41; ++i) marks += "\uFFFD";
             return marks;
           }()},  // longer than any flag's
  };
  const Utf8CodeRules rules;
  for (const auto& [text, shown] : cases)
    EXPECT_EQ(MarkInvisibleCharacters(text, rules), shown) << text;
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
  // The characters take 1, 2, 1 and 3 bytes, so they start at 0, 1, 3 and 4. An index past the
  // last one gives the end, 7.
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
  // "ab" makes two bytes, short of the three wanted, so the next character goes in whole and makes
  // four. What out held before stays in front.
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
