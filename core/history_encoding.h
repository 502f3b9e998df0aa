#pragma once

#include <string>

namespace zelvan {

class TextRules;

// The text the history keeps of a file's bytes, in UTF-8, so that the next write, always UTF-8
// without a byte-order mark, loses nothing of it. Where the system's text files are Unicode, a
// file that begins with a byte-order mark holds the text the mark names (UTF-16 of either byte
// order, UTF-8); one without a mark whose every other byte is nearly always a NUL, and the
// others never, is UTF-16 of the byte order the NULs say; and a NUL, which no text of that
// system holds, reads as U+FFFD. Otherwise each line is judged by itself: UTF-8 is kept as it
// is; any other line, where the system has an older character set, was written in it and comes
// converted. Without an older character set and Unicode text files the bytes stay as they are.
std::string HistoryTextOfFile(std::string fileBytes, const TextRules& text);

}  // namespace zelvan
