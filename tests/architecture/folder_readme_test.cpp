// Each folder's README names every file in it, so that a newcomer finds each file's job there.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "architecture/source_files.h"

namespace zelvan::tree {
namespace {

// What a README names: each text between backquotes, with ".cpp" and ".h" left off (a source
// file is named with its header, as `history`), split at ", " inside.
std::set<std::string> NamesIn(const std::string& readme) {
  std::set<std::string> names;
  for (const std::string& line : LinesOf(readme)) {
    for (std::size_t open = line.find('`'); open != std::string::npos;) {
      const std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      std::string name = line.substr(open + 1, close - open - 1);
      for (const char* extension : {".cpp", ".h"}) {
        if (name.ends_with(extension)) name.resize(name.size() - std::string(extension).size());
      }
      names.insert(name);
      open = line.find('`', close + 1);
    }
  }
  return names;
}

// Whether `names` (a README's in `folder`) names `file`: by its path from there or by its own
// name, either without ".cpp" or ".h", or as `*_shell` for posix/posix_shell and its kin.
bool Named(const std::set<std::string>& names, const std::string& folder, const std::string& file) {
  std::string path = file.substr(folder.size() + 1);
  for (const char* extension : {".cpp", ".h"}) {
    if (path.ends_with(extension)) path.resize(path.size() - std::string(extension).size());
  }
  const std::string own = path.substr(path.rfind('/') + 1);
  if (names.count(path) != 0 || names.count(own) != 0) return true;
  for (const std::string& name : names) {
    if (name.starts_with("*") && own.ends_with(name.substr(1))) return true;
  }
  return false;
}

TEST(FolderReadme, NamesAFileByItsPathItsNameOrAPattern) {
  const std::set<std::string> names = {"history", "qt/rows_model", "*_shell", "zelvan.desktop"};
  EXPECT_TRUE(Named(names, "core", "core/history.cpp"));
  EXPECT_TRUE(Named(names, "core", "core/history.h"));
  EXPECT_FALSE(Named(names, "core", "core/history_list.h"));
  EXPECT_TRUE(Named(names, "ui", "ui/qt/rows_model.h"));
  EXPECT_FALSE(Named(names, "ui", "ui/win32/rows_model_of_mine.h"));
  EXPECT_TRUE(Named(names, "platform", "platform/posix/posix_shell.cpp"));
  EXPECT_FALSE(Named(names, "platform", "platform/posix/shell_words.cpp"));
  EXPECT_TRUE(Named(names, "app", "app/linux/zelvan.desktop"));
  EXPECT_FALSE(Named(names, "app", "app/linux/zelvan-autostart.desktop"));
}

// The READMEs that may name a file: its folder's and those above it, up to the layer's own.
TEST(FolderReadme, EveryFileOfALayerIsNamedInAReadmeOfItsFolders) {
  int checked = 0;
  for (const std::string& file : LayerFiles()) {
    const std::string own = file.substr(file.rfind('/') + 1);
    if (own == "README.md" || own == "CMakeLists.txt") continue;
    ++checked;
    bool named = false;
    std::string readmes;
    for (std::string folder = FolderOf(file); !folder.empty() && !named;
         folder = FolderOf(folder)) {
      const std::string readme = folder + "/README.md";
      if (!std::filesystem::exists(kSourceRoot / readme)) continue;
      readmes += (readmes.empty() ? "" : " or ") + readme;
      named = Named(NamesIn(readme), folder, file);
    }
    if (!named) {
      ADD_FAILURE() << file << " is named in no README of its folders ("
                    << (readmes.empty() ? "there is none" : readmes) << ")";
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace zelvan::tree
