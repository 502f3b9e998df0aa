#pragma once

#include <string>
#include <string_view>

namespace zelvan {

// Whole-file access for the history file. Failures throw the errors of file_errors.h.
class FileStore {
 public:
  virtual ~FileStore() = default;

  // An entry exists at `path` and is not a folder.
  virtual bool IsFile(const std::string& path) = 0;

  // The whole content; throws FileOpenError.
  virtual std::string Read(const std::string& path) = 0;

  // Replaces the file with `bytes` as a whole: afterwards it holds either the old content or
  // the new one. Throws FileCreateError or WriteError and then leaves the file unchanged.
  virtual void Write(const std::string& path, std::string_view bytes) = 0;
};

}  // namespace zelvan
