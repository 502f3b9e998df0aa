#pragma once

// The histories the benchmarks run over: commands of the kinds people type, in memory or in a
// history file of their own.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/history_format.h"
#include "platform/posix/posix_file_store.h"

namespace zelvan::bench {

// Commands of the kinds people type, some with capitals and Cyrillic, all distinct.
inline std::vector<std::string> MakeCommands(std::size_t count) {
  static const char* kHeads[] = {
      "firefox https://example.org/page/",
      "gimp ~/Pictures/photo-",
      "libreoffice /home/ada/Documents/Report ",
      "Code /srv/project/src/module_",
      "xterm -e htop #",
      "\xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82 ",
      "abcdef ",
      "ssh build-host-",
      "/usr/bin/python3 script_"};
  std::vector<std::string> commands;
  commands.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    commands.push_back(kHeads[i % std::size(kHeads)] + std::to_string(i * 7919 % 1000003));
  }
  return commands;
}

// A history file in a fresh temporary folder.
class HistoryFileFixture {
 public:
  explicit HistoryFileFixture(std::size_t count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvan-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    path_ = folder_ + "/history";
    commands_ = MakeCommands(count);
    store_.Write(path_, FormatHistoryText(commands_));
  }
  ~HistoryFileFixture() { std::filesystem::remove_all(folder_); }

  const std::string& path() const { return path_; }
  const std::vector<std::string>& commands() const { return commands_; }
  PosixFileStore& store() { return store_; }

 private:
  std::string folder_;
  std::string path_;
  std::vector<std::string> commands_;
  PosixFileStore store_;
};

}  // namespace zelvan::bench
