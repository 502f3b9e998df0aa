#include "platform/posix/history_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvan {

std::string PosixHomeFolder() {
  // A relative HOME would put the history below whatever folder the program started in.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string PosixHistoryFilePath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string base =
      dataHome && dataHome[0] == '/' ? std::string(dataHome) : PosixHomeFolder() + "/.local/share";
  return base + "/zelvan/history";
}

}  // namespace zelvan
