#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvan {

class PathSyntax;
class Shell;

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

// What came of a command text.
struct LaunchResult {
  bool started = false;
  // What the history keeps of a started command; nothing for a text with a line break, which
  // the history's lines cannot hold.
  std::optional<std::string> toRecord;
  bool operator==(const LaunchResult&) const = default;
};

// Hands the command text to the shell, unless it is blank or refused.
LaunchResult RunCommand(std::string_view commandText, const PathSyntax& paths, Shell& shell);

}  // namespace zelvan
