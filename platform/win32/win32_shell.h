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

// The longest address the shell is given: what the system's own address calls take.
inline constexpr std::size_t kLongestAddress = 2083;

// Whether the shell is asked to open `file`: a name or path must fit the system's path length
// (MAX_PATH, its end included), unless it is a "\\?\" path, which goes as it is; the shell
// cannot open a longer one, and some of its versions overrun their buffers on it. An address
// with a scheme (https:, mailto:) goes up to the length that the system's address calls take.
bool FitsTheShell(std::wstring_view file);

// What ShellExecuteW's answer means: only a number above 32 is a start; the numbers up to 32
// are the system's errors.
OpenOutcome OutcomeOfShellAnswer(unsigned long answer);

}  // namespace zelvan
