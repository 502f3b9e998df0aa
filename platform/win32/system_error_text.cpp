/*
 * Asks the system for a text and falls back to the error number or the path as given.
 */
#include "platform/win32/system_error_text.h"

#include <windows.h>

#include "platform/win32/local_memory.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

std::string SystemErrorText(unsigned long errorCode) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Owned before the conversion below, which can throw.
  const LocalMemory<wchar_t> owned(buffer);
  return length ? Utf8(std::wstring_view(buffer, length)) : "Error " + std::to_string(errorCode);
}

std::string FullPathName(const std::string& path) {
  const std::wstring wide = Wide(path);
  // This call's size counts the closing null, the next call's length does not. A length that
  // reaches `needed` means the path grew in between, and the buffer holds no usable result.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return Utf8(full);
}

}  // namespace zelvan
