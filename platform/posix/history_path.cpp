#include "platform/posix/history_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace zelvan {

std::string PosixHomeFolder() {
  // A relative HOME would put the history below whatever folder the program started in.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

namespace {

// The home folder is, or leads through (at `through`, empty for the home itself), another
// user's link.
std::string ForeignLinkProblem(const std::string& said, const std::string& through, uid_t owner,
                               const std::string& notThisUsers) {
  const std::string link = "a symbolic link of user " + std::to_string(owner) + "'s";
  if (through.empty()) return said + " is " + link + notThisUsers;
  return said + " leads through " + link + notThisUsers + ": " + through;
}

}  // namespace

std::string HomeFolderProblem(const std::string& homeFolder, uid_t user) {
  std::string home = homeFolder;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string said = "HOME (" + home + ")";
  const std::string notThisUsers = ", not this user's (" + std::to_string(user) + ")";
  // Every link on the way, the home folder itself included: another user could point it at
  // any folder.
  for (std::size_t end = home.find('/', 1);; end = home.find('/', end + 1)) {
    const std::string prefix = home.substr(0, end);
    struct stat info {};
    if (lstat(prefix.c_str(), &info) != 0) return {};  // not there: nothing is made in it
    if (S_ISLNK(info.st_mode) && info.st_uid != user && info.st_uid != 0) {
      return ForeignLinkProblem(said, prefix.size() == home.size() ? std::string() : prefix,
                                info.st_uid, notThisUsers);
    }
    if (end == std::string::npos) break;
  }
  struct stat info {};
  if (stat(home.c_str(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode)) return said + " is not a folder";
  if (info.st_uid != user) {
    return said + " belongs to user " + std::to_string(info.st_uid) + ", not to this user (" +
           std::to_string(user) + ")";
  }
  if (user != 0) return {};
  // Root owns /etc as it owns its home: only the password file's home, or a folder private to
  // root, is root's own.
  const passwd* entry = getpwuid(user);
  struct stat own {};
  if (entry && entry->pw_dir && stat(entry->pw_dir, &own) == 0 && own.st_dev == info.st_dev &&
      own.st_ino == info.st_ino) {
    return {};
  }
  if ((info.st_mode & 077) == 0) return {};
  return said + " is not root's home folder (" +
         (entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string("none")) +
         ") and others may enter it";
}

std::string PosixHistoryFilePath(std::string* problem) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/zelvan/history";
  const std::string home = PosixHomeFolder();
  if (std::string why = HomeFolderProblem(home); !why.empty()) {
    if (problem) *problem = std::move(why);
    return "/dev/null";
  }
  return home + "/.local/share/zelvan/history";
}

}  // namespace zelvan
