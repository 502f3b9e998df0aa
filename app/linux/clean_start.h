#pragma once

namespace zelvan {

// Makes what the launcher starts begin as the user's session would begin it: in the home
// folder (which relative names then resolve against), without the platform choice the launcher
// made for itself (`platformSetHere`) and without the start-up tokens the desktop gave the
// launcher. Call it once Qt has read its environment.
void PrepareCleanStarts(bool platformSetHere);

}  // namespace zelvan
