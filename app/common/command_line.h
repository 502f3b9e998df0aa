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

}  // namespace zelvan
