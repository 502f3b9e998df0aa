#pragma once

#include <string>

namespace zelvan {

class TextRules;

// The text the history keeps of a file's bytes, judged whole: UTF-8 is kept as it is; anything
// else, where the system has an older character set, was written in it and comes converted to
// UTF-8, so that the next write, always UTF-8, loses nothing of it. Without an older character
// set the bytes stay.
std::string HistoryTextOfFile(std::string fileBytes, const TextRules& text);

}  // namespace zelvan
