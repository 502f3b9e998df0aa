#pragma once

// GCC and Clang (mingw-w64 too): the compiler's own prefetch. CMake picks this file for them.

namespace zelvan {

// Asks for the cache line at `address` to be read ahead; changes nothing else.
inline void PrefetchForRead(const void* address) { __builtin_prefetch(address, 0); }

}  // namespace zelvan
