#include "core/marked_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text_rules.h"

namespace zelvan {
namespace {

// UTF-8 characters with their code points, as the Linux program's rules give them.
class Utf8Rules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override { out += text; }
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return Utf8CharLength(text, pos);
  }
  std::optional<char32_t> CodePointAt(std::string_view text, std::size_t pos) const override {
    return Utf8CodePoint(text, pos);
  }
};

const Utf8Rules kRules;

// Each shown character starts where the character it stands for starts in the text.
TEST(MarkedText, ShowsMarksAndMapsShownOffsetsToTheText) {
  struct Case {
    std::string text;
    std::string shown;
    std::vector<std::pair<std::size_t, std::size_t>> offsets;  // shown, then in the text
  };
  const Case cases[] = {
      {"calc", "calc", {{0, 0}, {2, 2}, {4, 4}}},
      {"invoice\u202Efdp.exe", "invoice\uFFFDfdp.exe", {{7, 7}, {10, 10}, {17, 17}}},
      {"x\ty", "x\u2409y", {{1, 1}, {4, 2}, {5, 3}}},
      {"caf\xE9!", "caf\uFFFD!", {{3, 3}, {6, 4}, {7, 5}}},
      {"a\U000E0041b", "a\uFFFDb", {{1, 1}, {4, 5}, {5, 6}}},
      {"\x7F\xFF\xFE", "\u2421\uFFFD\uFFFD", {{3, 1}, {6, 2}, {9, 3}}},
      // Joiners that join, in an emoji and in Persian, are shown as they are.
      {"\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469", {{4, 4}, {7, 7}}},
      {"\u0645\u06CC\u200C\u062E", "\u0645\u06CC\u200C\u062E", {{4, 4}, {7, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MarkedText marked(c.text, kRules);
    EXPECT_EQ(marked.Text(), c.text);
    EXPECT_EQ(marked.Shown(), c.shown);
    for (const auto& [shown, text] : c.offsets) EXPECT_EQ(marked.TextOffset(shown), text) << shown;
  }
}

// An edit changes the text only where it was: the marks beside it keep what they stand for,
// and what was typed is the text, shown with its own marks.
TEST(MarkedText, AnEditChangesTheTextOnlyWhereItWas) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;  // after the edit
    std::size_t caret;
    std::string expectedText;
    std::string expectedShown;
  };
  const Case cases[] = {
      {"typed at the end", "za\u200Bb", "za\uFFFDbc", 7, "za\u200Bbc", "za\uFFFDbc"},
      {"typed right after a mark", "invoice\u202Efdp.exe", "invoice\uFFFDXfdp.exe", 11,
       "invoice\u202EXfdp.exe", "invoice\uFFFDXfdp.exe"},
      {"typed before a mark", "a\u200Bb", "aX\uFFFDb", 2, "aX\u200Bb", "aX\uFFFDb"},
      {"a mark deleted", "za\u200Bb", "zab", 2, "zab", "zab"},
      {"the letter after a mark deleted", "za\u200Bb", "za\uFFFD", 5, "za\u200B", "za\uFFFD"},
      {"a format character pasted", "ab", "a\u200Cb", 4, "a\u200Cb", "a\uFFFDb"},
      {"a tab typed", "ab", "a\tb", 2, "a\tb", "a\u2409b"},
      {"typed after a byte that is not UTF-8", "caf\xE9", "caf\uFFFD!", 7, "caf\xE9!",
       "caf\uFFFD!"},
      {"a U+FFFD typed before a mark like it", "x\u200B", "x\uFFFD\uFFFD", 4, "x\uFFFD\u200B",
       "x\uFFFD\uFFFD"},
      {"a U+FFFD typed after a mark like it", "x\u200B", "x\uFFFD\uFFFD", 7, "x\u200B\uFFFD",
       "x\uFFFD\uFFFD"},
      {"a control picture typed before its mark", "\t", "\u2409\u2409", 3, "\u2409\t",
       "\u2409\u2409"},
      {"the whole text replaced", "a\tb", "q", 1, "q", "q"},
      {"a mark within a selection replaced", "a\u202Eb\tc", "aZ\u2409c", 2, "aZ\tc", "aZ\u2409c"},
      {"a four-byte format character kept", "\U000E0041", "\uFFFDz", 4, "\U000E0041z", "\uFFFDz"},
      {"nothing changed", "a\tb", "a\u2409b", 2, "a\tb", "a\u2409b"},
      {"a joiner pasted between two emoji", "\U0001F468\U0001F469", "\U0001F468\u200D\U0001F469", 7,
       "\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469"},
      {"a joiner typed at the end", "\U0001F468", "\U0001F468\u200D", 7, "\U0001F468\u200D",
       "\U0001F468\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkedText marked(c.text, kRules);
    marked.ApplyEdit(c.shown, c.caret, kRules);
    EXPECT_EQ(marked.Text(), c.expectedText);
    EXPECT_EQ(marked.Shown(), c.expectedShown);
  }
}

// The marks after an edit keep their places for the next one.
TEST(MarkedText, EditsFollowOneAnother) {
  MarkedText marked("za\u200Bb", kRules);
  marked.ApplyEdit("za\uFFFDbx", 7, kRules);  // a letter typed
  marked.ApplyEdit("za\uFFFDb", 6, kRules);   // and taken back with Backspace
  EXPECT_EQ(marked.Text(), "za\u200Bb");
  EXPECT_EQ(marked.Shown(), "za\uFFFDb");

  MarkedText tabs("a\tb\tc", kRules);
  tabs.ApplyEdit("a\u2409\u2409c", 4, kRules);  // the b deleted
  EXPECT_EQ(tabs.TextOffset(7), 3u);
  tabs.ApplyEdit("\u2409\u2409c", 0, kRules);  // the a deleted
  tabs.ApplyEdit("\u2409\u2409cX", 8, kRules);
  EXPECT_EQ(tabs.Text(), "\t\tcX");
  EXPECT_EQ(tabs.Shown(), "\u2409\u2409cX");
}

}  // namespace
}  // namespace zelvan
