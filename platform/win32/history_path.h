#pragma once

#include <string>

namespace zelvan {

// The file "history" in the folder that holds the running executable, in UTF-8.
std::string Win32HistoryFilePath();

}  // namespace zelvan
