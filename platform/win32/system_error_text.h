#pragma once

#include <string>

namespace zelvan {

// The system's description of an error code (FormatMessageW), in UTF-8.
std::string SystemErrorText(unsigned long errorCode);

// The full path of a file name (GetFullPathNameW); the name itself when that fails.
std::string FullPathName(const std::string& path);

}  // namespace zelvan
