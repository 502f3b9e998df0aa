#pragma once

#include <string>
#include <string_view>

namespace zelvan {

// The program keeps its texts as UTF-8; the system's wide calls take and give UTF-16. These
// convert at that edge. A sequence that is not UTF-8 becomes U+FFFD, and so does a lone
// surrogate going the other way: neither can name a file.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace zelvan
