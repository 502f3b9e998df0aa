#pragma once

namespace zelvan {

// Asks the copy of Zelvan that runs to show its window (`zelvan --show`), and lets it take the
// foreground; false when none runs. Only a window of Zelvan's own class in a process whose
// program is a zelvan.exe is asked: no other program's window gets a message.
bool SendShowRequest();

// Asks the copy that runs to end, as its tray icon's Close does (`zelvan --quit`); false when
// none runs. Asks only as SendShowRequest does.
bool SendQuitRequest();

}  // namespace zelvan
