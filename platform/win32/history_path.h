#pragma once

#include <string>

namespace zelvan {

// What the choice of the history's place asks of the system.
class HistoryPlaceFacts {
 public:
  virtual ~HistoryPlaceFacts() = default;
  // Something named `path` is there.
  virtual bool Exists(const std::string& path) const = 0;
  // A file can be made in `folder` now.
  virtual bool CanWriteIn(const std::string& folder) const = 0;
};

// The file "history" beside the program where one is there already or the program's folder can
// be written (a copy on a stick keeps its own); otherwise "<localAppData>\Zelvan\history", the
// user's own, as under Program Files. Without a `localAppData` it stays beside the program.
std::string ChooseHistoryPath(const std::string& programFolder, const std::string& localAppData,
                              const HistoryPlaceFacts& facts);

// The history's place for the running program: its own folder, %LOCALAPPDATA% and the system's
// answers, in UTF-8. Makes no file.
std::string Win32HistoryFilePath();

}  // namespace zelvan
