#include "platform/win32/ansi_text_rules.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(AnsiTextRules, UpperCasesWithTheSystemCodePage) {
  const AnsiTextRules rules;
  EXPECT_EQ(rules.Upper("notepad c:\\x"), "NOTEPAD C:\\X");
  const UINT codePage = GetACP();
  if (codePage == 1252) {
    EXPECT_EQ(rules.Upper("\xE9\xF7\xFF"), "\xC9\xF7\x9F");  // é ÷ ÿ
  } else if (codePage == 1251) {
    EXPECT_EQ(rules.Upper("\xE0\xFF\xB8"), "\xC0\xDF\xA8");  // а я ё
  } else {
    GTEST_SKIP() << "code page " << codePage;
  }
  EXPECT_EQ(rules.CharLength("\xE9x", 0), 1u);
}

TEST(AnsiTextRules, HeadIsTheStartOfTheUpperCasedText) {
  const AnsiTextRules rules;
  std::string head = "kept:";
  rules.AppendUpperHead("notepad c:\\x", 3, head);
  EXPECT_EQ(head, "kept:NOT");
  head.clear();
  rules.AppendUpperHead("ab", 8, head);
  EXPECT_EQ(head, "AB");
}

TEST(AnsiTextRules, RussianLocaleGivesCodePage1251) {
  const char* expected = std::getenv("ZELVAN_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "run with a Russian locale to check code page 1251";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

}  // namespace
}  // namespace zelvan
