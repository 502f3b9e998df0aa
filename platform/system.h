#pragma once

#include <string>

namespace zelvan {

class FileStore;
class FolderSearch;
class PathSyntax;
class Shell;
class TextRules;

// The system calls behind the core's interfaces, as this platform provides them. Each
// platform folder implements DefaultSystem(); the build links exactly one.
struct System {
  Shell& shell;
  FolderSearch& folders;
  FileStore& files;
  const TextRules& text;
  const PathSyntax& paths;
  // The full path of the history file.
  std::string historyFilePath;
};

System& DefaultSystem();

}  // namespace zelvan
