#pragma once

#include <string>

namespace zelvan {

// The system's description of an error code (FormatMessageA).
std::string SystemErrorText(unsigned long errorCode);

// The full path of a file name (GetFullPathNameA); the name itself when that fails.
std::string FullPathName(const std::string& path);

}  // namespace zelvan
