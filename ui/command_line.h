#pragma once

#include <string>
#include <vector>

namespace zelvan {

// What the program was asked to do on its command line. Without arguments it starts as
// always; the arguments are additions for desktops where the hot key cannot be had.
enum class StartAction {
  Run,      // no arguments: start in the tray
  Show,     // --show: show the running copy's window, or start and show
  Help,     // --help
  Version,  // --version
  Usage     // anything else: a one-line usage, exit status 2
};

StartAction ParseCommandLine(const std::vector<std::string>& arguments);

constexpr const char* kUsage = "usage: zelvan [--show | --help | --version]";
constexpr const char* kHelp =
    "usage: zelvan [--show | --help | --version]\n"
    "\n"
    "Zelvan waits in the tray; Alt+Space brings up its window. Type a command, a path or an\n"
    "address and press Enter.\n"
    "\n"
    "  --show     show the window of the copy that runs (or start one and show it); bind this\n"
    "             to a key where the desktop keeps Alt+Space for itself\n"
    "  --help     this text\n"
    "  --version  the version\n";

}  // namespace zelvan
