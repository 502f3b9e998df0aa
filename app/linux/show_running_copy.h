#pragma once

#include <string>

namespace zelvan {

// Asks the copy that runs for this user to show its window, passing on the desktop's
// activation token (may be empty). True when it did: this copy then has nothing more to do.
// A copy that is there but cannot be asked is reported on standard error.
bool ShowRunningCopy(const std::string& activationToken);

}  // namespace zelvan
