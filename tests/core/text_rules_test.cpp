/*
 * Checks the character-level helpers that the rest of the text code steps by: how long a character
 * is, where the n-th one starts, which ones are shown as a mark, and how much of a text is put in
 * upper case. Small rule classes stand in for a platform's encoding, so each helper is seen to ask
 * the rules instead of assuming one. Malformed bytes are part of the contract: they count as one
 * character each.
 */
#include "core/text_rules.h"

#include <gtest/gtest.h>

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

// Rules whose bytes 0x80 0x81 form one format character.
class AngleFormatRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override { out += text; }
  std::size_t CharLength(std::string_view, std::size_t) const override { return 1; }
  // At the last byte substr gives one byte, which equals no pair, so the answer there is 0.
  std::size_t FormatCharLength(std::string_view text, std::size_t pos) const override {
    return text.substr(pos, 2) == "\x80\x81" ? 2 : 0;
  }
  std::string FormatMark() const override { return "#"; }
};

TEST(MarkInvisibleCharacters, EachFormatCharacterShowsAsTheMarkOfTheRules) {
  const AngleFormatRules rules;
  // After the line break comes 80 80 81 81: the first 80 has no 81 behind it and stays, the middle
  // two form a pair, and the last 81 stays. The literal is split because "b" would be read as
  // another hex digit.
  EXPECT_EQ(MarkInvisibleCharacters("a\x80\x81"
                                    "b\n\x80\x80\x81\x81",
                                    rules),
            "a#b?\x80#\x81");
  EXPECT_EQ(MarkInvisibleCharacters("a\x80\x81"
                                    "b",
                                    rules),
            "a#b");
  EXPECT_EQ(MarkInvisibleCharacters("\x80", rules), "\x80");
  // Rules without format characters mark none.
  EXPECT_EQ(MarkInvisibleCharacters("a\xE2\x80\xAE"
                                    "b",
                                    support::AsciiTextRules()),
            "a\xE2\x80\xAE"
            "b");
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
