// The folder part of a path text is a beginning of the text, and joining a name to it gives a
// path whose separators never come doubled.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/path_syntax.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckWith(const std::string& text, const zelvan::PathSyntax& paths) {
  const std::string part = paths.DirectoryPart(text);
  Check(text.starts_with(part));
  const char separator = paths.Separator();
  const std::string built = zelvan::CollapseSeparators(part + separator + "name", separator);
  Check(built.find(std::string(2, separator)) == std::string::npos);
  Check(built.ends_with("name"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckWith(text, zelvan::WindowsPathSyntax());
  CheckWith(text, zelvan::PosixPathSyntax());
  return 0;
}
