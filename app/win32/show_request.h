#pragma once

#include "platform/win32/unique_handle.h"

namespace zelvan {

// Asks the copy of Zelvan that runs to show its window (`zelvan --show`), and lets it take the
// foreground; false when none runs. Only a window of Zelvan's own class in a process whose
// program is a zelvan.exe is asked: no other program's window gets a message.
bool SendShowRequest();

// Asks the copy that runs to end, as its tray icon's Close does (`zelvan --quit`); false when
// none runs. Asks only as SendShowRequest does.
bool SendQuitRequest();

// The election of the one copy that runs for this user in this session: a named mutex of the
// user's own (Local\Zelvan.<the user's SID>), taken before the window is made, and held by the
// copy that took it until it ends. Copies started together thus leave one.
class CopyElection {
 public:
  // Takes part: the copy wins when no other holds the mutex.
  CopyElection();
  ~CopyElection();
  CopyElection(const CopyElection&) = delete;
  CopyElection& operator=(const CopyElection&) = delete;

  bool Won() const { return won_; }

  // For a copy that lost: waits, until `timeoutMs` have passed, for the winner's window, and asks
  // it to show itself; true once asked. False when the winner ended first (this copy has then
  // won, and starts) or when the time passed.
  bool ShowWinner(unsigned long timeoutMs);

 private:
  UniqueHandle mutex_;
  bool won_ = false;
};

}  // namespace zelvan
