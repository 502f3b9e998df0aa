#include "app/common/command_line.h"

namespace zelvan {

StartAction ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartAction::Run;
  if (arguments.size() > 1) return StartAction::Usage;
  const std::string& argument = arguments.front();
  if (argument == "--show") return StartAction::Show;
  if (argument == "--help" || argument == "-h") return StartAction::Help;
  if (argument == "--version") return StartAction::Version;
  return StartAction::Usage;
}

bool HandsOverToARunningCopy(StartAction action, bool trayAvailable) {
  return action == StartAction::Show || !trayAvailable;
}

}  // namespace zelvan
