#include "platform/posix/utf8_text_rules.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(Utf8TextRules, UpperCasesLettersOneToOne) {
  const Utf8TextRules rules;
  const std::pair<std::string, std::string> cases[] = {
      {"firefox --new", "FIREFOX --NEW"},
      {"\xD0\xB6\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9",
       "\xD0\x96\xD0\x81\xD0\x9B\xD0\xA2\xD0\xAB\xD0\x99"},  // жёлтый
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},            // été
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E"},  // ß has no single capital
      {"a\xFF"
       "b\xC3",
       "A\xFF"
       "B\xC3"},  // invalid bytes stay
      {"", ""}};
  for (const auto& [text, upper] : cases) EXPECT_EQ(rules.Upper(text), upper) << text;
}

TEST(Utf8TextRules, ControlCharactersShowAsTheirPictures) {
  const Utf8TextRules rules;
  EXPECT_EQ(MarkInvisibleCharacters("a\nb\rc", rules), "a\u240Ab\u240Dc");
  EXPECT_EQ(MarkInvisibleCharacters(std::string("\0\x7f", 2), rules), "\u2400\u2421");
  // One character each, so the row keeps its length.
  EXPECT_EQ(CharCount(MarkInvisibleCharacters("x\ty", rules), rules), 3u);
}

// The bidirectional overrides and isolates and the zero-width characters show as a mark, one
// character each: "invoice<RLO>fdp.sh" reads as what it is, not as "invoicehs.pdf".
TEST(Utf8TextRules, FormatCharactersShowAsAMark) {
  const Utf8TextRules rules;
  const std::string mark = "\uFFFD";
  EXPECT_EQ(MarkInvisibleCharacters("invoice\u202Efdp.sh", rules), "invoice" + mark + "fdp.sh");
  // A line separator would break a row where nobody sees it; the rest show nothing or turn the
  // text around them.
  for (const char32_t code :
       {0x00AD, 0x061C, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,  0x2028, 0x2029,
        0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x2061, 0x2064,  0x2066, 0x2067,
        0x2068, 0x2069, 0x206A, 0x206F, 0xFEFF, 0xFFF9, 0xFFFB, 0xE0001, 0xE007F}) {
    std::string character;
    if (code < 0x800) {
      character = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    } else if (code < 0x10000) {
      character = {static_cast<char>(0xE0 | (code >> 12)),
                   static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (code & 0x3F))};
    } else {
      character = {
          static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    EXPECT_EQ(MarkInvisibleCharacters("a" + character + "b", rules), "a" + mark + "b")
        << std::hex << static_cast<unsigned>(code);
  }
  // Their neighbours, and a cut-off sequence, stay as they are.
  for (const std::string kept :
       {"\u00AC", "\u061B", "\u200A", "\u2010", "\u2027", "\u202F", "\u2065", "\u2070", "\uFEFE",
        "\uFFF8", "\uFFFC", "\u20AC", "\U000E0080", "\xE2\x80", "\xE2\x80\x8B\x80"}) {
    if (kept == "\xE2\x80\x8B\x80") {
      EXPECT_EQ(MarkInvisibleCharacters(kept, rules), mark + "\x80");
    } else {
      EXPECT_EQ(MarkInvisibleCharacters(kept, rules), kept);
    }
  }
  EXPECT_EQ(CharCount(MarkInvisibleCharacters("x\u202Ey\uFEFF", rules), rules), 4u);
}

// Characters that show nothing in a name either: the grapheme joiner and the Hangul fillers,
// which let "report.pdf<filler>" read as "report.pdf". Variation selectors stay: they pick how
// the character before them looks (an emoji's colour), so a name with emoji reads as typed.
TEST(Utf8TextRules, BlankLettersShowAsAMarkAndVariationSelectorsStay) {
  const Utf8TextRules rules;
  const std::string mark = "\uFFFD";
  for (const std::string blank : {"\u034F", "\u115F", "\u1160", "\u3164", "\uFFA0"}) {
    EXPECT_EQ(MarkInvisibleCharacters("a" + blank + "b", rules), "a" + mark + "b") << blank;
  }
  for (const std::string selector : {"\uFE0E", "\uFE0F", "\U000E0100"}) {
    EXPECT_EQ(MarkInvisibleCharacters("\u2764" + selector + ".txt", rules),
              "\u2764" + selector + ".txt");
  }
}

TEST(Utf8TextRules, HeadIsTheStartOfTheUpperCasedTextInWholeCharacters) {
  const Utf8TextRules rules;
  const std::string texts[] = {"firefox https://example.org",
                               "\xD0\xB4\xD0\xBE\xD0\xBA x",
                               "ab\xFF\xC3",
                               "stra\xC3\x9F"
                               "e",
                               "",
                               "a"};
  for (const auto& text : texts) {
    const std::string upper = rules.Upper(text);
    for (std::size_t bytes = 0; bytes <= text.size() + 1; ++bytes) {
      std::string head = "x";
      rules.AppendUpperHead(text, bytes, head);
      head.erase(0, 1);
      EXPECT_TRUE(upper.starts_with(head)) << text << " " << bytes;
      EXPECT_GE(head.size(), std::min(bytes, upper.size())) << text << " " << bytes;
      // Never a character more than it needs.
      EXPECT_LT(head.size(), bytes + 4) << text << " " << bytes;
    }
  }
  std::string head;
  rules.AppendUpperHead("\xD0\xB4\xD0\xBE", 1, head);
  EXPECT_EQ(head, "\xD0\x94");
}

TEST(Utf8TextRules, StepsWholeCharacters) {
  const Utf8TextRules rules;
  EXPECT_EQ(rules.CharLength("\xD0\x96x", 0), 2u);
  EXPECT_EQ(rules.CharLength("\xFFx", 0), 1u);
}

}  // namespace
}  // namespace zelvan
