#pragma once

// The histories the benchmarks run over: commands of the kinds people type, in memory or in a
// history file of their own.

#include <string>
#include <vector>

#include "bench/typed_commands.h"
#include "core/history_format.h"
#include "platform/posix/posix_file_store.h"
#include "support/temp_folder.h"

namespace zelvan::bench {

// Commands of a Linux user, some with capitals and Cyrillic.
inline std::vector<std::string> MakeCommands(std::size_t count) {
  return CommandsFrom(count, {"\xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82 ",
                              "abcdef ", "ssh build-host-", "/usr/bin/python3 script_"});
}

// A history file in a fresh temporary folder.
class HistoryFileFixture {
 public:
  explicit HistoryFileFixture(std::size_t count) : commands_(MakeCommands(count)) {
    store_.Write(path_, FormatHistoryText(commands_));
  }

  const std::string& path() const { return path_; }
  const std::vector<std::string>& commands() const { return commands_; }
  PosixFileStore& store() { return store_; }

 private:
  support::TempFolder folder_;
  std::string path_ = folder_ / "history";
  std::vector<std::string> commands_;
  PosixFileStore store_;
};

}  // namespace zelvan::bench
