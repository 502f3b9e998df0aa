// The program's own files (core/, ui/, platform/, app/) as the source tree holds them, for the
// tests that check the tree's rules.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zelvan::tree {

inline const std::filesystem::path kSourceRoot = ZELVAN_SOURCE_DIR;
inline const char* const kLayers[] = {"core", "ui", "platform", "app"};

// Every file under the layers' folders, as a path relative to the source root with '/' between
// folders, in order.
inline std::vector<std::string> LayerFiles() {
  std::vector<std::string> files;
  for (const char* layer : kLayers) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSourceRoot / layer)) {
      if (entry.is_regular_file()) {
        files.push_back(entry.path().lexically_relative(kSourceRoot).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<std::string> LinesOf(const std::string& file) {
  std::ifstream in(kSourceRoot / file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The folder part of a relative path: "ui/qt" of "ui/qt/rows_view.h", "" of "memory_hint.h".
inline std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace zelvan::tree
