/*
 * Walks the name once and, on a mismatch, goes back only to the latest star, which then takes one
 * more character.
 */
#include "platform/posix/wildcard_match.h"

#include "core/text_rules.h"

namespace zelvan {

bool WildcardMatch(std::string_view pattern, std::string_view name, const TextRules& text) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starP = std::string_view::npos;  // last "*" seen, to retry from on a mismatch
  std::size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += text.CharLength(name, n);
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // With "A*BC" and "ABBC" the star first takes nothing, C fails on the second B, and the
      // retry from there matches.
      p = starP + 1;
      starN += text.CharLength(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace zelvan
