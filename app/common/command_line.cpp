/*
 * Turns the arguments into one action by exact match and builds the --help text; printing and
 * exiting are left to the caller.
 */
#include "app/common/command_line.h"

#include "core/user_texts.h"

namespace zelvan {

// Expects the arguments without the program's name: with it, a plain start would give Usage.
StartAction ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartAction::Run;
  // Known arguments do not combine: --show --quit gives Usage.
  if (arguments.size() > 1) return StartAction::Usage;
  const std::string& argument = arguments.front();
  if (argument == "--show") return StartAction::Show;
  if (argument == "--quit") return StartAction::Quit;
  if (argument == "--help" || argument == "-h") return StartAction::Help;
  if (argument == "--version") return StartAction::Version;
  return StartAction::Usage;
}

std::string HelpText(const std::string& historyPlace, const std::string& statusOne) {
  // The numbers come from the exit constants, so the text follows their values.
  return std::string(texts::kHelpStart) + "The history, one command a line:\n  " + historyPlace +
         "\n\nExit status:\n  " + std::to_string(kExitDone) + "  done\n  " +
         std::to_string(kExitFailed) + "  " + statusOne + "\n  " + std::to_string(kExitUsage) +
         "  an unknown argument\n";
}

}  // namespace zelvan
