#include "platform/win32/win32_text_rules.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/row_shortening.h"
#include "platform/win32/wide_text.h"

namespace zelvan {
namespace {

// The system's own upper-casing of a UTF-8 text, through UTF-16.
std::string SystemUpper(const std::string& text) {
  std::wstring wide = Wide(text);
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8(wide);
}

// Names from several scripts, upper-cased as the system does it whatever its code page.
TEST(Win32TextRules, UpperCasesEveryScriptWithTheSystemsUnicodeCapitals) {
  const Win32TextRules rules;
  const std::pair<std::string, std::string> cases[] = {
      {"notepad c:\\x", "NOTEPAD C:\\X"}, {"łódź.txt é ÷ ÿ", "ŁÓDŹ.TXT É ÷ Ÿ"},
      {"отчёт папка", "ОТЧЁТ ПАПКА"},     {"ωmega αβγ", "ΩMEGA ΑΒΓ"},
      {"報告.txt", "報告.TXT"},           {"🎉 party", "🎉 PARTY"},
  };
  for (const auto& [text, upper] : cases) {
    EXPECT_EQ(rules.Upper(text), upper) << text;
    EXPECT_EQ(rules.Upper(text), SystemUpper(text)) << text;
  }
}

// The rules answer from what they asked the system once: every character of the Basic
// Multilingual Plane, alone and in a text, must come out as the system's own call gives it.
TEST(Win32TextRules, AgreeWithTheSystemOnEveryCharacter) {
  const Win32TextRules rules;
  std::string every;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::string alone = Utf8(std::wstring(1, static_cast<wchar_t>(c)));
    ASSERT_EQ(rules.Upper(alone), SystemUpper(alone)) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(rules.CharLength(alone + "x", 0), alone.size());
    every += alone;
  }
  EXPECT_EQ(rules.Upper(every), SystemUpper(every));
  // Beyond it, a pair of surrogates is one character of four bytes.
  for (const std::string text : {"\xF0\x90\x90\xA8", "\xF0\x9F\x8E\x89", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_EQ(rules.Upper(text), SystemUpper(text));
    EXPECT_EQ(rules.CharLength(text, 0), 4u);
  }
}

TEST(Win32TextRules, BytesThatAreNotUtf8StayAsTheyAre) {
  const Win32TextRules rules;
  EXPECT_EQ(rules.Upper("a\xE9z\xFF\xC3"), "A\xE9Z\xFF\xC3");
  EXPECT_EQ(rules.CharLength("\xE9x", 0), 1u);
  EXPECT_EQ(rules.CharLength("\xD0", 0), 1u);
}

TEST(Win32TextRules, HeadIsTheStartOfTheUpperCasedText) {
  const Win32TextRules rules;
  std::string head = "kept:";
  rules.AppendUpperHead("notepad c:\\x", 3, head);
  EXPECT_EQ(head, "kept:NOT");
  head.clear();
  rules.AppendUpperHead("ab", 8, head);
  EXPECT_EQ(head, "AB");
  head.clear();
  rules.AppendUpperHead("жук", 3, head);  // whole characters: two of two bytes each
  EXPECT_EQ(head, "ЖУ");
}

// Rows are cut between characters: never inside a Cyrillic letter or a pair of surrogates.
TEST(Win32TextRules, ShorteningCountsCharacters) {
  const Win32TextRules rules;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "ж🎉";
  const std::string shown = ShortenRow(text, 48, rules);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "ж🎉";
  expected += "ж......";
  for (int i = 0; i < 11; ++i) expected += "ж🎉";
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ShortenRow("Отчёт.txt", 48, rules), "Отчёт.txt");
}

TEST(Win32TextRules, LegacyTextIsTheSystemCodePage) {
  const Win32TextRules rules;
  const UINT codePage = GetACP();
  EXPECT_EQ(rules.HasLegacyText(), codePage != CP_UTF8);
  if (codePage == 1252) {
    EXPECT_EQ(rules.LegacyToUtf8("caf\xE9 \x80"), "café €");
  } else if (codePage == 1251) {
    EXPECT_EQ(rules.LegacyToUtf8("\xCE\xF2\xF7\xB8\xF2"), "Отчёт");
  } else if (codePage == 932) {
    EXPECT_EQ(rules.LegacyToUtf8("\x95\xF1\x8D\x90"), "報告");
  }
}

TEST(Win32TextRules, LocaleGivesTheExpectedCodePage) {
  const char* expected = std::getenv("ZELVAN_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "run with a Russian or Japanese locale to check its code page";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

}  // namespace
}  // namespace zelvan
