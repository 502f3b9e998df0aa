#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvan {

// A failure of the history file's operations; what() is the text the error report shows.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file exists but cannot be opened or read.
class FileOpenError : public FileError {
 public:
  FileOpenError(std::string_view fullPath, std::string_view systemDescription);
};

// The file cannot be created, emptied or replaced.
class FileCreateError : public FileError {
 public:
  FileCreateError(std::string_view fullPath, std::string_view systemDescription);
};

// The write stopped part-way.
class WriteError : public FileError {
 public:
  WriteError();
};

// The system's description without trailing blanks and full stops.
std::string TrimDescription(std::string_view description);

// The text of the error report: the message, with a full stop added when its last character
// sorts after ".".
std::string ErrorReportText(std::string_view message);

}  // namespace zelvan
