/*
 * Tells from a text's first characters whether it is a path, cuts a path back to its folder and
 * squeezes repeated separators. All of this works on the text alone, without asking the disk. A
 * text with no separator in it has an empty folder part.
 */
#include "core/path_syntax.h"

namespace zelvan {

bool WindowsPathSyntax::IsPathText(std::string_view text) const {
  return text.size() >= 3 && text[1] == ':' && text[2] == '\\';
}

std::string WindowsPathSyntax::DirectoryPart(std::string_view text) const {
  // A colon ends the folder part too, so "C:new" gives "C:".
  const auto last = text.find_last_of("\\:");
  if (last == std::string_view::npos) return {};
  std::string_view part = text.substr(0, last + 1);
  // "C:\Tools\" names C:\Tools, but "C:\" and "\\" keep their backslash.
  if (part.back() == '\\' && part.size() >= 2 && part[part.size() - 2] != ':' &&
      part[part.size() - 2] != '\\') {
    part.remove_suffix(1);
  }
  return std::string(part);
}

bool PosixPathSyntax::IsPathText(std::string_view text) const {
  return !text.empty() && text.front() == '/';
}

std::string PosixPathSyntax::DirectoryPart(std::string_view text) const {
  const auto last = text.rfind('/');
  if (last == std::string_view::npos) return {};
  // "/usr/lo" names /usr, while "/u" names the root itself.
  return std::string(text.substr(0, last == 0 ? 1 : last));
}

std::string CollapseSeparators(std::string_view path, char separator) {
  std::string result;
  result.reserve(path.size());
  for (char c : path) {
    // A leading run collapses as well: "//usr///lib" becomes "/usr/lib".
    if (c == separator && !result.empty() && result.back() == separator) continue;
    result.push_back(c);
  }
  return result;
}

}  // namespace zelvan
