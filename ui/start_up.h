#pragma once

#include <functional>

namespace zelvan {

class InputController;

// What start-up needs of a program: its way of asking for the hot key, of saying that the key
// could not be had, and of running a step under the error report.
struct StartUpSteps {
  // Asks for the hot key and calls `answer` with whether it was had, at once or later.
  std::function<void(std::function<void(bool had)> answer)> registerHotKey;
  std::function<void()> reportHotKeyFailure;
  std::function<void(const std::function<void()>& step)> guarded;
};

// The start-up of both programs, once the window exists: asks for the hot key (a failure is
// reported when the answer comes), then reads the history and builds the first rows. A failed
// read is reported and start-up goes on; the list stays empty until the box changes.
void StartLauncher(InputController& controller, const StartUpSteps& steps);

}  // namespace zelvan
