#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

// How a name looks rather than what it holds, from Unicode's own data (through ICU): which
// characters draw nothing, and which texts read alike.

// Whether the character draws no ink: a space or separator, a control or format character, a
// default-ignorable one (joiners, selectors, the Hangul fillers), one unassigned or for private
// use (no font of the desktop draws it as a letter), the braille blank, the object replacement,
// the musical null notehead.
bool DrawsNoInk(char32_t c);

// `text` without the characters at its end that draw no letter of their own: those that draw
// no ink, combining marks (drawn onto the letter before them), full stops and their look-alikes.
// Bytes that are no UTF-8 end the cut: they show as a mark.
std::string WithoutBlankTail(std::string_view text);

// `text` without any character that draws no ink.
std::string WithoutBlanks(std::string_view text);

// The texts of `text`'s confusable skeleton (Unicode TR39) that a name could mean: the skeleton
// itself and its forms with the ASCII characters whose skeleton it holds (m for "rn", 1 and I
// for l, 0 for O), so that "рdf" in Cyrillic gives "pdf" and "htrnl" gives "html"; at most
// `limit`. Nothing for a text that is no UTF-8.
std::vector<std::string> LookAlikes(std::string_view text, std::size_t limit = 64);

// The file names `name` reads as: its confusable skeleton without a blank tail, its extension
// (after the last dot, a look-alike of the dot included) in each of its LookAlikes forms, so
// that "report\u2024\u0440df" gives "report.pdf"; at most `limit`. Nothing for a name that is no
// UTF-8.
std::vector<std::string> LookAlikeNames(std::string_view name, std::size_t limit = 64);

}  // namespace zelvan
