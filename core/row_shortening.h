#pragma once

#include <string>
#include <string_view>

namespace zelvan {

class TextRules;

// The list's width taken off 50 pixels, divided by the width of one character, to the nearest
// integer (halves to even). A character width of 0 or less shortens nothing.
int MaxRowChars(int listWidth, int charWidth);

// The display text of a row: whole while it has fewer than `maxRowChars` characters or holds
// "------"; else its head, "......" and its tail, cut between characters.
std::string ShortenRow(std::string_view fullText, int maxRowChars, const TextRules& text);

}  // namespace zelvan
