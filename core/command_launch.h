#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/shell.h"

namespace zelvan {

class PathSyntax;

// A command text made ready for the shell.
struct LaunchRequest {
  std::string file;        // what the shell opens
  std::string parameters;  // empty, or beginning with the space at which the text was split
  std::string recorded;    // what the history keeps: file followed by parameters
  bool operator==(const LaunchRequest&) const = default;
};

// Checks and splits a command text; nothing for a blank or refused text. The shell tells
// whether a path text names something, where the path syntax asks. A text that begins with a
// double quote closed later opens what the quotes hold, with what follows as parameters.
std::optional<LaunchRequest> PrepareCommand(std::string_view commandText, const PathSyntax& paths,
                                            const Shell& shell);

// Whether the text is handed on at all: neither blank, nor refused (the separator row, a doubled
// backslash after the start, a NUL, which would cut what runs), asking nothing of the system.
bool IsRunnable(std::string_view commandText);

// A command text made ready and its file part looked at: the part of a launch that asks the file
// system, which may stall, and so may run away from the window's thread.
struct CheckedCommand {
  LaunchRequest request;
  FileFacts facts;
};
std::optional<CheckedCommand> CheckCommand(std::string_view commandText, const PathSyntax& paths,
                                           const Shell& shell);

// What came of a command text.
struct LaunchResult {
  bool started = false;
  // What the history keeps of a started command; nothing for a text with a line break, which
  // the history's lines cannot hold.
  std::optional<std::string> toRecord;
  bool operator==(const LaunchResult&) const = default;
};

// Hands a checked command to the shell.
LaunchResult CarryOut(const CheckedCommand& command, Shell& shell);

// Hands the command text to the shell, unless it is blank or refused: CheckCommand, then CarryOut.
LaunchResult CheckAndCarryOut(std::string_view commandText, const PathSyntax& paths, Shell& shell);

}  // namespace zelvan
