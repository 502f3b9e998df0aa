/*
 * Checks that AnsiTextRules upper-cases and steps through text as the system's ANSI code page
 * does. Fixed samples cover three code pages, and a full sweep compares the rules with the Windows
 * calls on whatever code page is active. The same source therefore tests different behaviour on
 * differently set up machines.
 */
#include "platform/win32/ansi_text_rules.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(AnsiTextRules, UpperCasesWithTheSystemCodePage) {
  const AnsiTextRules rules;
  EXPECT_EQ(rules.Upper("notepad c:\\x"), "NOTEPAD C:\\X");
  const UINT codePage = GetACP();
  // Capitals are not at one fixed distance: \xE9 goes down by 0x20 to \xC9, but \xFF goes to \x9F,
  // and the division sign between the letters stays.
  if (codePage == 1252) {
    EXPECT_EQ(rules.Upper("\xE9\xF7\xFF"), "\xC9\xF7\x9F");  // é ÷ ÿ
    EXPECT_EQ(rules.CharLength("\xE9x", 0), 1u);
  } else if (codePage == 1251) {
    EXPECT_EQ(rules.Upper("\xE0\xFF\xB8"), "\xC0\xDF\xA8");  // а я ё
    EXPECT_EQ(rules.CharLength("\xE9x", 0), 1u);
  } else if (codePage == 932) {
    EXPECT_EQ(rules.Upper("a\x82\x81!"), "A\x82\x60!");  // a ａ: the full-width letter too
    EXPECT_EQ(rules.CharLength("\x82\x81", 0), 2u);
    // A lead byte with nothing after it counts as one, so a step never passes the end of the text.
    EXPECT_EQ(rules.CharLength("\x82", 0), 1u);
  } else {
    GTEST_SKIP() << "code page " << codePage;
  }
}

// The rules answer from what they asked the system once; every byte and every pair of bytes
// must come out as the system's own calls give them.
TEST(AnsiTextRules, AgreeWithTheSystemOnEveryByteAndPair) {
  const AnsiTextRules rules;
  // CharUpperBuffA changes the text in place, so the lambda works on its own copy. It goes by
  // length, so a zero byte does not end the text.
  const auto systemUpper = [](std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
  };
  std::string every;
  for (int first = 0; first < 256; ++first) {
    every.push_back(static_cast<char>(first));
    for (int second = 0; second < 256; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(rules.Upper(pair), systemUpper(pair)) << first << " " << second;
    }
    const std::string alone(1, static_cast<char>(first));
    ASSERT_EQ(rules.Upper(alone), systemUpper(alone)) << first;
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(first)) != 0;
    // The "x" gives a lead byte something to pair with; alone, the same byte has length 1.
    ASSERT_EQ(rules.CharLength(alone + "x", 0), lead ? 2u : 1u) << first;
    ASSERT_EQ(rules.CharLength(alone, 0), 1u) << first;
  }
  // All 256 byte values in a row, where a lead byte pairs with the value after it and shifts the
  // steps that follow.
  EXPECT_EQ(rules.Upper(every), systemUpper(every));
  const std::string ascii = "notepad c:\\x ~ @ [ ` { \x7F";
  EXPECT_EQ(rules.Upper(ascii), systemUpper(ascii));
}

TEST(AnsiTextRules, HeadIsTheStartOfTheUpperCasedText) {
  const AnsiTextRules rules;
  std::string head = "kept:";
  // The head is appended: three bytes go after "kept:". Asking for 8 bytes of "ab" below stops at
  // its end.
  rules.AppendUpperHead("notepad c:\\x", 3, head);
  EXPECT_EQ(head, "kept:NOT");
  head.clear();
  rules.AppendUpperHead("ab", 8, head);
  EXPECT_EQ(head, "AB");
}

TEST(AnsiTextRules, LocaleGivesTheExpectedCodePage) {
  const char* expected = std::getenv("ZELVAN_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "run with a Russian or Japanese locale to check its code page";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

}  // namespace
}  // namespace zelvan
