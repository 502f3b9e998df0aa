#pragma once

#include <string>
#include <vector>

namespace zelvan {

// What came of an "open" request.
enum class OpenOutcome {
  Started,           // the program started, or the file went to the program for its type
  NotFound,          // no such program, file or folder, or parameters that cannot be split
  NoProgramForType,  // the file exists, but nothing on the desktop opens its type
  Refused,           // the system said no for another reason
};

// What the file system said of a file part, asked before the launch: a stalled disk can hold
// the asking thread, so a launch asks away from the window's thread and acts on the answer.
struct FileFacts {
  bool examined = false;  // the shell asked; otherwise Open asks for itself
  bool exists = false;    // an existing file or folder
  std::string program;    // the program that runs it: found on PATH, or the file itself
  std::string resolved;   // the path as the system resolves it (links followed), for a document
};

// The desktop's "open" operation.
class Shell {
 public:
  virtual ~Shell() = default;

  // Opens `file` with `parameters` (which keep their leading space).
  virtual OpenOutcome Open(const std::string& file, const std::string& parameters) = 0;

  // Whether `path` names an existing file or folder.
  virtual bool Exists(const std::string& path) const = 0;

  // Whether a whole path text names a file or folder that it is taken for, unsplit: one that
  // exists, and where users share folders, one the user trusts (not planted by another user).
  virtual bool NamesTrustedFile(const std::string& path) const { return Exists(path); }

  // Asks the file system what `file` names, ahead of OpenExamined; may be called on any thread.
  // By default nothing is asked ahead.
  virtual FileFacts Examine(const std::string&) const { return {}; }

  // The paths Examine will ask the file system about for `file`, in the order it asks them, so
  // that the devices they lie on are known before it asks; it goes no further than the first that
  // exists. By default `file` itself.
  virtual std::vector<std::string> PathsExamined(const std::string& file) const { return {file}; }

  // Whether OpenExamined may be called on any thread, as Examine may: the launch is then carried
  // out away from the window's thread too (a spawn and the desktop's look at a file can stall).
  // By default it is carried out on the thread that asked.
  virtual bool OpensOnAnyThread() const { return false; }

  // Opens `file` as Examine found it, without asking the file system again.
  virtual OpenOutcome OpenExamined(const std::string& file, const std::string& parameters,
                                   const FileFacts&) {
    return Open(file, parameters);
  }
};

}  // namespace zelvan
