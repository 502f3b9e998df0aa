#pragma once

#include <windows.h>

#include <memory>

namespace zelvan {

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

// Memory the system allocated for the caller with LocalAlloc (FormatMessage's buffer,
// CommandLineToArgvW's words), freed with LocalFree on every way out.
template <typename T>
using LocalMemory = std::unique_ptr<T, LocalFreeDeleter>;

}  // namespace zelvan
