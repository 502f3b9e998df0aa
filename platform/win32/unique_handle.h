#pragma once

#include <windows.h>

#include <utility>

namespace zelvan {

// Owns one Win32 handle and releases it with `Close` on every way out. `Invalid` is the value the
// call that makes the handle returns on failure.
template <BOOL(WINAPI* Close)(HANDLE), HANDLE (*Invalid)()>
class UniqueHandleOf {
 public:
  UniqueHandleOf() = default;
  explicit UniqueHandleOf(HANDLE handle) : handle_(handle) {}
  ~UniqueHandleOf() { reset(); }
  UniqueHandleOf(UniqueHandleOf&& other) noexcept : handle_(other.release()) {}
  UniqueHandleOf& operator=(UniqueHandleOf&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandleOf(const UniqueHandleOf&) = delete;
  UniqueHandleOf& operator=(const UniqueHandleOf&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != Invalid() && handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, Invalid()); }
  void reset(HANDLE handle = Invalid()) {
    const HANDLE old = std::exchange(handle_, handle);
    if (old != Invalid() && old != nullptr) Close(old);
  }

 private:
  HANDLE handle_ = Invalid();
};

inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }

// A file, event or process handle (CloseHandle).
using UniqueHandle = UniqueHandleOf<CloseHandle, InvalidHandleValue>;
// A running FindFirstFile search (FindClose).
using UniqueFindHandle = UniqueHandleOf<FindClose, InvalidHandleValue>;

}  // namespace zelvan
