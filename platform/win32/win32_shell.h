#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "core/shell.h"

namespace zelvan {

// ShellExecuteW's "open", owned by the launcher window.
class Win32Shell final : public Shell {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  OpenOutcome Open(const std::string& file, const std::string& parameters) override;
  bool Exists(const std::string& path) const override;

 private:
  HWND owner_ = nullptr;
};

// The longest address the shell is given. The system's own address calls take 2,083
// characters, but Wine 8's shell overruns its stack from about 1,030 (1,007 lived, 1,107 did
// not): an address refused is better than the program killed, and browsers' addresses are short.
inline constexpr std::size_t kLongestAddress = 1000;

// Whether the shell is asked to open `file`: a name or path must fit the system's path length
// (MAX_PATH, its end included), a "\\?\" path too after its prefix, since the shell is not
// made for longer paths and some of its versions overrun their buffers on them. An address with
// a scheme (https:, mailto:) goes up to kLongestAddress.
bool FitsTheShell(std::wstring_view file);

// What ShellExecuteW's answer means: only a number above 32 is a start; the numbers up to 32
// are the system's errors.
OpenOutcome OutcomeOfShellAnswer(unsigned long answer);

}  // namespace zelvan
