#pragma once

#include <string>
#include <vector>

namespace zelvan {

// What the program was asked to do on its command line. Without arguments it starts as
// always; the arguments are additions for desktops where the hot key cannot be had.
enum class StartAction {
  Run,      // no arguments: start in the tray
  Show,     // --show: show the running copy's window, or start and show
  Quit,     // --quit: end the running copy, as its tray icon's Close does
  Help,     // --help
  Version,  // --version
  Usage     // anything else: a one-line usage, exit status 2
};

StartAction ParseCommandLine(const std::vector<std::string>& arguments);

// The statuses the program exits with.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // what it means differs between the programs
inline constexpr int kExitUsage = 2;

// The text of --help: the arguments, the window's keys, where the history lives and the exit
// statuses, with the program's own history place and meaning of status 1.
std::string HelpText(const std::string& historyPlace, const std::string& statusOne);

}  // namespace zelvan
