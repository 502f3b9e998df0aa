#pragma once

#include <string>

namespace zelvan {

// What came of an "open" request.
enum class OpenOutcome {
  Started,           // the program started, or the file went to the program for its type
  NotFound,          // no such program, file or folder, or parameters that cannot be split
  NoProgramForType,  // the file exists, but nothing on the desktop opens its type
  Refused,           // the system said no for another reason
};

// The desktop's "open" operation.
class Shell {
 public:
  virtual ~Shell() = default;

  // Opens `file` with `parameters` (which keep their leading space).
  virtual OpenOutcome Open(const std::string& file, const std::string& parameters) = 0;

  // Whether `path` names an existing file or folder.
  virtual bool Exists(const std::string& path) const = 0;
};

}  // namespace zelvan
