/*
 * Passes a file to the shell's "open" and sorts the answer into an OpenOutcome.
 */
#include "platform/win32/win32_shell.h"

#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace zelvan {

bool Win32Shell::Exists(const std::string& path) const {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

OpenOutcome OutcomeOfShellAnswer(unsigned long answer) {
  // ShellExecuteW's result is a number in the guise of a handle: above 32 it started, otherwise it
  // is an error code. So 2 gives NotFound, 31 NoProgramForType, and 5, access denied, falls
  // through to Refused.
  if (answer > 32) return OpenOutcome::Started;
  switch (answer) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return OpenOutcome::NotFound;
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return OpenOutcome::NoProgramForType;
    default:
      return OpenOutcome::Refused;
  }
}

OpenOutcome Win32Shell::Open(const std::string& file, const std::string& parameters) {
  // The parameters are never a null pointer: an empty string when there are none.
  const HINSTANCE result = ShellExecuteW(owner_, L"open", Wide(file).c_str(),
                                         Wide(parameters).c_str(), nullptr, SW_SHOWNORMAL);
  return OutcomeOfShellAnswer(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(result)));
}

}  // namespace zelvan
