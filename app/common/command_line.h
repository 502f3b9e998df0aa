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

// Whether a copy that finds another running hands it a show request and ends: `--show` always
// does; a plain start only where there is no tray, since a second copy there would be one more
// program out of reach; with a tray it runs on beside the first with its own icon.
bool HandsOverToARunningCopy(StartAction action, bool trayAvailable);

}  // namespace zelvan
