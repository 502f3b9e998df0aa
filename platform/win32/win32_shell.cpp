/*
 * Hands a file or address to the shell in three steps: the text becomes UTF-16, its length is
 * checked before ShellExecuteW sees it, and the returned number is turned into an OpenOutcome.
 * Open does not call Exists, so a missing file shows only in the shell's answer.
 */
#include "platform/win32/win32_shell.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace zelvan {

bool Win32Shell::Exists(const std::string& path) const {
  // Folders count too; a failed query, even for lack of access, reads as absent.
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

OpenOutcome OutcomeOfShellAnswer(unsigned long answer) {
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

namespace {

// An address's scheme: a letter, then letters, digits, "+", "-" or ".", then a colon. One letter
// alone is a drive.
bool HasScheme(std::wstring_view file) {
  const auto colon = file.find(L':');
  // In "C:\a" the colon is at 1, so it is a path; in "mailto:x" it is at 6.
  if (colon == std::wstring_view::npos || colon < 2) return false;
  const auto letter = [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  };
  if (!letter(file[0])) return false;
  return std::all_of(
      file.begin() + 1, file.begin() + static_cast<std::ptrdiff_t>(colon), [&](wchar_t c) {
        return letter(c) || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
      });
}

}  // namespace

bool FitsTheShell(std::wstring_view file) {
  if (HasScheme(file)) return file.size() <= kLongestAddress;
  constexpr std::wstring_view longPathPrefix = L"\\\\?\\";
  if (file.starts_with(longPathPrefix)) return file.size() - longPathPrefix.size() < MAX_PATH;
  // Strictly less leaves room for the ending null: with MAX_PATH at 260, 259 units pass.
  return file.size() < MAX_PATH;
}

OpenOutcome Win32Shell::Open(const std::string& file, const std::string& parameters) {
  const std::wstring wideFile = Wide(file);
  if (!FitsTheShell(wideFile)) return OpenOutcome::Refused;
  // The parameters are never a null pointer: an empty string when there are none.
  const HINSTANCE result = ShellExecuteW(owner_, L"open", wideFile.c_str(),
                                         Wide(parameters).c_str(), nullptr, SW_SHOWNORMAL);
  // The HINSTANCE carries a number, not a module; ULONG_PTR holds it at pointer width before
  // narrowing.
  return OutcomeOfShellAnswer(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(result)));
}

}  // namespace zelvan
