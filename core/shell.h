#pragma once

#include <string>

namespace zelvan {

// The desktop's "open" operation.
class Shell {
 public:
  virtual ~Shell() = default;

  // Opens `file` with `parameters` (which keep their leading space) and answers with the
  // shell's number: above 32 means the shell accepted the request.
  virtual unsigned long Open(const std::string& file, const std::string& parameters) = 0;

  // Whether `path` names an existing file or folder.
  virtual bool Exists(const std::string& path) const = 0;
};

}  // namespace zelvan
