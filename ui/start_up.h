#pragma once

#include <functional>
#include <string>

#include "ui/hot_key_failure.h"
#include "ui/show_request_gate.h"

namespace zelvan {

class InputController;

// What start-up needs of a program: its way of asking for the hot key, of saying that the key
// could not be had, and of running a step under the error report. A desktop may show no tray
// icon at all; the last three let such a program be reached, and are left empty by a program
// whose icon is always shown.
struct StartUpSteps {
  // Asks for the hot key and calls `answer` with whether it was had, at once or later.
  std::function<void(std::function<void(bool had)> answer)> registerHotKey;
  // Shows the box that says so, with this text.
  std::function<void(const std::string& text)> reportHotKeyFailure;
  std::function<void(const std::function<void()>& step)> guarded;
  // Whether the desktop shows the tray icon; empty means it always does.
  std::function<bool()> trayIconShown{};
  // Calls `known` once whether there is a tray can be told: at once where one shows the icon,
  // else when a tray host comes or a few seconds after the start, as a session may start its
  // panel after the launcher. Empty: it is known at once.
  std::function<void(std::function<void()> known)> whenTrayKnown{};
  // Tells the user, where there is no tray, that Zelvan runs and what shows it (a desktop
  // notification); `told` hears whether it could.
  std::function<void(std::function<void(bool told)> told)> tellRunning{};
  // Tells the user how to bring up the window without the hot key.
  std::function<void()> tellWayIn{};
  // Shows the window as the hot key does.
  std::function<void()> showWindow{};
  // Whose ways to a key of one's own the box names.
  Desktop desktop{};
  // The copy was started by the user's own key (`--show`), which is already a way in: a
  // failed hot key is told through `tellWayIn` alone, and no box is shown.
  bool startedToShow = false;
  // The window's show requests, held while start-up's messages are up and until the first
  // rows are built; none when empty.
  ShowRequestGate* showRequests = nullptr;
};

// The start-up of both programs, once the window exists: asks for the hot key and reports the
// first failure, and only it. A key refused at start is said in a box at once, which names the
// tray only where one shows the icon already, then the way in once the box is closed and the
// wait for a tray has ended; a copy started to show says the way in alone, and a key had at
// first and lost later is said in the box once the wait has ended; a key lost again is not
// reported again. Then it reads the history and builds the first rows. Show requests wait
// while a report is up and until the first rows are built. A failed read is reported and
// start-up goes on; the list stays empty until the box changes. Where no tray shows the icon
// when the wait ends, the start is made visible: when the first answer is a failure the window
// is shown once, after the first rows and the box, so that the program is not left
// unreachable; when the key was had, the user is told that Zelvan runs (or, where that cannot
// be told, the window is shown once), unless the copy was started to show. A show request
// carried out before then (the user had the window up) drops that one show.
void StartLauncher(InputController& controller, const StartUpSteps& steps);

}  // namespace zelvan
