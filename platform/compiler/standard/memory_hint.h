#pragma once

// Any other compiler: standard C++ has no prefetch, and a plain early read holds the processor
// up where a prefetch does not, so the hint is left out. CMake picks this file for them.

namespace zelvan {

// Asks for the cache line at `address` to be read ahead; changes nothing else.
inline void PrefetchForRead(const void*) {}

}  // namespace zelvan
