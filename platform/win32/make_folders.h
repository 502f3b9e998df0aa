#pragma once

#include <string>

namespace zelvan {

// Makes `folder` and every folder above it that is missing, as the history's file calls
// name them; true when the folder is there afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace zelvan
