#include "platform/win32/history_path.h"

#include <windows.h>

namespace zelvan {

std::string Win32HistoryFilePath() {
  std::string module(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    module.resize(module.size() * 2);
  }
  return module.substr(0, module.rfind('\\') + 1) + "history";
}

}  // namespace zelvan
