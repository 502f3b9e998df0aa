#pragma once

#include <cstdint>

namespace zelvan {

// When a show on GNOME leaves the Overview and, once the shell has left it, takes the keyboard
// again: only where the Overview was open at that show, with one wait for the shell at a time
// however many shows come, and never after the window has lost the keyboard to the user or
// hidden, so that a user who closes the Overview later gets back the window they had chosen.
class OverviewLeaving {
 public:
  enum class Step {
    Nothing,         // the Overview was closed, or the show is no longer current
    Leave,           // ask the shell to leave it; the wait under way hears it
    LeaveAndListen,  // ask the shell to leave it and start the wait for its word
  };

  // A show: its number, handed back with what the shell said of the Overview.
  std::uint64_t Shown() { return ++shows_; }
  // What to do for show `show`, told whether the Overview is open.
  Step Read(std::uint64_t show, bool overviewOpen);
  // The shell says the Overview is gone: whether the window takes the keyboard again. The wait
  // ends either way.
  bool Left();
  // The window lost the keyboard or hid, or the shell never said: the wait ends, and what the
  // shell says later of shows before this is not acted on.
  void End();
  bool Listening() const { return listening_; }

 private:
  std::uint64_t shows_ = 0;
  bool listening_ = false;
};

}  // namespace zelvan
