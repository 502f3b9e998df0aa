/*
 * Runs a table of patterns through WildcardMatch with the UTF-8 rules: a star takes any run of
 * characters or none, a question mark exactly one, brackets stand for themselves, and the pattern
 * must cover the name from its start.
 */
#include "platform/posix/wildcard_match.h"

#include <gtest/gtest.h>

#include "platform/posix/utf8_text_rules.h"

namespace zelvan {
namespace {

TEST(WildcardMatch, StarAndQuestionMark) {
  const Utf8TextRules rules;
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*", "", true},
      {"*", "anything", true},
      {"LO*", "LOCAL", true},
      {"LO*", "LO", true},
      {"LO*", "XLO", false},
      {"L?C*", "LOCAL", true},
      {"L?C*", "LC", false},
      {"*.TXT*", "A.TXT", true},
      {"*.TXT*", "A.TXTX", true},
      {"A*B*C*", "AXBYC", true},
      {"A*B*C*", "AXCYB", false},
      {"?*", "\xD0\x96", true},
      {"??*", "\xD0\x96", false},
      {"[A]*", "[A]B", true},
      {"[A]*", "AB", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name, rules), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace zelvan
