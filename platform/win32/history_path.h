#pragma once

#include <string>

namespace zelvan {

// The file "history" in the folder that holds the running executable.
std::string Win32HistoryFilePath();

}  // namespace zelvan
