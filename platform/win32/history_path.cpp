#include "platform/win32/history_path.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace zelvan {

std::string Win32HistoryFilePath() {
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    module.resize(module.size() * 2);
  }
  return Utf8(module.substr(0, module.rfind(L'\\') + 1)) + "history";
}

}  // namespace zelvan
