#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zelvan {

// The user's data folder ($XDG_DATA_HOME) can lie on a network mount that has stalled; the
// libraries the window needs at start look in it (fontconfig for the user's fonts, Qt for icon
// themes) on the window's thread and would wait there for good. When the folder does not answer
// in time, they are shown a data folder that does not exist while they read their settings,
// and the user's is given back once they have, for the programs the launcher starts.
class StalledDataHome {
 public:
  // Before the application is made: asks whether the folder answers within `deadline`.
  explicit StalledDataHome(std::chrono::milliseconds deadline);
  ~StalledDataHome() { GiveBack(); }
  StalledDataHome(const StalledDataHome&) = delete;
  StalledDataHome& operator=(const StalledDataHome&) = delete;

  bool Stalled() const { return stalled_; }
  // Once the application is made: has the libraries read their settings, then gives the user's
  // data folder back.
  void LibrariesRead();

 private:
  void GiveBack();

  bool stalled_ = false;
  std::optional<std::string> original_;  // the variable's value; nothing when it was not set
};

}  // namespace zelvan
