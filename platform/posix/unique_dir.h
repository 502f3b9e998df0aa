#pragma once

#include <dirent.h>

#include <memory>

namespace zelvan {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The one owner of an open folder stream, which owns the descriptor it was opened on.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace zelvan
