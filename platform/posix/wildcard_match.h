#pragma once

#include <string_view>

namespace zelvan {

class TextRules;

// Whether `name` matches `pattern`, where "*" stands for any run of characters and "?" for
// one character; every other character matches itself. Callers upper-case both sides to
// match without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name, const TextRules& text);

}  // namespace zelvan
