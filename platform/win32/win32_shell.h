#pragma once

#include <windows.h>

#include "core/shell.h"

namespace zelvan {

// ShellExecuteA's "open", owned by the launcher window; its number is passed on unchanged.
class Win32Shell final : public Shell {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  unsigned long Open(const std::string& file, const std::string& parameters) override;
  bool Exists(const std::string& path) const override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace zelvan
