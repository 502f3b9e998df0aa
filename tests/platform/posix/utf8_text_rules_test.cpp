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
  EXPECT_EQ(MarkControlCharacters("a\nb\rc", rules), "a\u240Ab\u240Dc");
  EXPECT_EQ(MarkControlCharacters(std::string("\0\x7f", 2), rules), "\u2400\u2421");
  // One character each, so the row keeps its length.
  EXPECT_EQ(CharCount(MarkControlCharacters("x\ty", rules), rules), 3u);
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
