/*
 * Converts in two calls with the same input: the first only measures, the second fills a string of
 * just that size.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace zelvan {

namespace {

// The conversions count in int: a longer text is a fault, not a text to cut.
int CountOf(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("text too long for the system");
  }
  return static_cast<int>(size);
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  // The system calls treat a count of 0 as an error, so empty text never reaches them.
  if (utf8.empty()) return {};
  const int count = CountOf(utf8.size());
  // An explicit count means the text needs no closing null and the result counts none: the two
  // bytes C3 A9 give a size of 1.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int count = CountOf(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), count, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace zelvan
