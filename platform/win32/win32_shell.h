#pragma once

#include <windows.h>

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

// What ShellExecuteW's answer means: only a number above 32 is a start; the numbers up to 32
// are the system's errors.
OpenOutcome OutcomeOfShellAnswer(unsigned long answer);

}  // namespace zelvan
