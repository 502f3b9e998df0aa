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
// whether a path text names something, where the path syntax asks.
std::optional<LaunchRequest> PrepareCommand(std::string_view commandText, const PathSyntax& paths,
                                            const Shell& shell);

// Only a number above 32 means that the shell accepted a request.
bool ShellAccepted(unsigned long shellResult);

// What a successful launch does besides the shell request, in the order the calls come.
class LaunchEffects {
 public:
  virtual ~LaunchEffects() = default;
  virtual void HideWindow() = 0;
  virtual void EmptyCommandBox() = 0;
  virtual void RecordCommand(const std::string& recorded) = 0;
  virtual void RefreshCommandList() = 0;
};

// Hands the command text to the shell; when the shell accepts it, hides the window, empties
// the box, records the command (unless it holds a line break, which the history's lines
// cannot) and rebuilds the rows. Tells whether the shell accepted it.
bool RunCommand(std::string_view commandText, const PathSyntax& paths, Shell& shell,
                LaunchEffects& effects);

}  // namespace zelvan
