#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace zelvan {

// $XDG_DATA_HOME/zelvan/history, or ~/.local/share/zelvan/history when that is unset or not
// an absolute path. A home folder that is not the user's own (see HomeFolderProblem) keeps no
// history: the path is then /dev/null, which the store reads as empty and never writes, and
// `problem`, when given, says why.
std::string PosixHistoryFilePath(std::string* problem = nullptr);

// $HOME, or the user's home folder from the password file when HOME is unset or empty.
std::string PosixHomeFolder();

// Why `home` is not `user`'s own folder to keep the history below, or nothing when it is (or is
// not there, when nothing is made in it). It must belong to the user and be reached through no
// symbolic link of another user's (root's aside); for root, whose are all the system's folders,
// it must also be root's home folder in the password file, or a folder no one else may enter.
std::string HomeFolderProblem(const std::string& home, uid_t user = geteuid());

}  // namespace zelvan
