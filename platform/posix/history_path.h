#pragma once

#include <string>

namespace zelvan {

// $XDG_DATA_HOME/zelvan/history, or ~/.local/share/zelvan/history when that is unset or not
// an absolute path.
std::string PosixHistoryFilePath();

// $HOME, or the user's home folder from the password file when HOME is unset or empty.
std::string PosixHomeFolder();

}  // namespace zelvan
