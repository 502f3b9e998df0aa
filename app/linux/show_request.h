#pragma once

#include <QString>

class QLocalServer;

namespace zelvan {

// `zelvan --show` asks the copy that runs for the same user to show its window, through a
// local socket in $XDG_RUNTIME_DIR, a folder only that user can enter.
QString ShowRequestSocketPath();

// Sends the request; false when no copy answers.
bool SendShowRequest();

// Whether a copy answers on the socket; it is asked nothing.
bool RunningCopyAnswers();

}  // namespace zelvan
