/*
 * Checks how text is reduced to what a reader sees, so that a disguised file name can be compared
 * with a plain one. Single characters are first sorted into those that leave ink and those that do
 * not, then whole strings lose their blanks. The last two tests turn extensions and names into
 * lists of ASCII readings, where one text may have several.
 */
#include "platform/posix/look_alike_text.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(DrawsNoInk, BlanksComeFromUnicodesPropertiesNotALetterOrMark) {
  for (const char32_t c :
       {U' ',      U'\t',         U'\u00A0',     U'\u00AD',     U'\u034F',    U'\u115F',
        U'\u180E', U'\u200B',     U'\u2028',     U'\u2060',     U'\u2800',    U'\u3000',
        U'\u3164', U'\uFE0F',     U'\uFEFF',     U'\uFFA0',     U'\uFFFC',    U'\u0378',
        U'\uE000', U'\U000E0020', U'\U000E01EF', U'\U0010FFFD', U'\U0001D159'}) {
    EXPECT_TRUE(DrawsNoInk(c)) << std::hex << static_cast<unsigned>(c);
  }
  // U+0301 counts as ink here, though WithoutBlankTail drops it at the end of a text; U+2801 is
  // the Braille neighbour of the blank U+2800.
  for (const char32_t c :
       {U'a', U'.', U'\u0440', U'\u0301', U'\u2801', U'\uFFFD', U'\u4E00', U'\U0001F600'}) {
    EXPECT_FALSE(DrawsNoInk(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(WithoutBlankTail, DropsWhatDrawsNoInkAtTheEndOnly) {
  // In the "caf" case the accent goes and its letter stays, giving "cafe"; a mark at the start is
  // kept, since only the tail is cut.
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf \u2800\uFFFC\u200B", "report.pdf"},
      {"a b\u3164", "a b"},
      {"report.pdf\xFF ", "report.pdf\xFF"},  // a byte that is no UTF-8 shows as a mark
      {"\u2800 ", ""},
      {"", ""},
      // combining marks, drawn onto the letter before, and full stops and their look-alikes
      {"report.pdf\u0323\u0334", "report.pdf"},
      {"report.pdf. .\u2024\uA4F8\u0701", "report.pdf"},
      {"caf\u0065\u0301", "cafe"},
      {"\u0301x\u20DD", "\u0301x"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(WithoutBlankTail(text), expected) << text;
  // WithoutBlanks also removes blanks between letters, yet keeps the invalid byte.
  EXPECT_EQ(WithoutBlanks("p\u200Bd\u2800f \xFF"), "pdf\xFF");
}

TEST(LookAlikes, AnExtensionGivesTheAsciiFormsThatReadAsIt) {
  const auto has = [](const std::vector<std::string>& forms, const std::string& form) {
    return std::find(forms.begin(), forms.end(), form) != forms.end();
  };
  EXPECT_TRUE(has(LookAlikes("\u0440df"), "pdf"));  // Cyrillic "р"
  EXPECT_TRUE(has(LookAlikes("\u0420DF"), "PDF"));  // Cyrillic "Р"
  EXPECT_TRUE(has(LookAlikes("htrn1"), "html"));    // "rn" for "m", "1" for "l"
  EXPECT_TRUE(has(LookAlikes("rnp3"), "mp3"));
  EXPECT_TRUE(has(LookAlikes("AppImage"), "AppImage"));  // a text is among its own forms
  // Eight "rn" pairs, each read as "rn" or "m", would alone give 2^8 = 256 forms, so the second
  // argument has to cap the list.
  EXPECT_LE(LookAlikes("rnrnrnrnrnrnrnrnllllllll", 16).size(), 16u);
  EXPECT_TRUE(LookAlikes("p\xFF").empty());
}

TEST(LookAlikeNames, ANameReadsAsItsSkeletonWithADotForALookAlikeDot) {
  const auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // The fifth name also ends in a look-alike dot, which must vanish and not become a second dot.
  for (const char* name : {"report\u2024pdf", "report\uA4F8pdf", "report\u0701pdf",
                           "r\u0435port.\u0440df", "report\u2024pdf\u2024", "report.pdf"}) {
    EXPECT_TRUE(has(LookAlikeNames(name), "report.pdf")) << name;
  }
  EXPECT_TRUE(has(LookAlikeNames("s\u043Eng.rnp3"), "song.mp3"));
  EXPECT_EQ(LookAlikeNames("t\u043Eol"), (std::vector<std::string>{"tool"}));
  // One invalid byte leaves no reading at all, not a partial one.
  EXPECT_TRUE(LookAlikeNames("report.p\xFF").empty());
}

}  // namespace
}  // namespace zelvan
