#pragma once

// What a history file may hold while writers record numbered commands into it at once: for
// every writer, its commands from 0 up to some number, in order. Anything else is a lost
// command or a torn file.

#include <map>
#include <string>

#include "core/history_format.h"
#include "support/history_text.h"

namespace zelvan::support {

// The faults in `fileText`, empty when it is sound; `counts` gets how many commands of each
// writer it holds and must never go down from one look to the next.
inline std::string RaceFaults(const std::string& fileText,
                              std::map<std::string, long long>& counts) {
  std::map<std::string, long long> seen;
  std::string faults;
  for (const auto entry : ParseHistoryText(fileText)) {
    const auto space = entry.rfind(' ');
    const std::string name(entry.substr(0, space == std::string_view::npos ? 0 : space));
    const std::string number(space == std::string_view::npos ? "" : entry.substr(space + 1));
    if (name.empty() || number != std::to_string(seen[name])) {
      faults += "unexpected entry \"" + std::string(entry) + "\"\n";
      continue;
    }
    ++seen[name];
  }
  for (const auto& [name, count] : counts) {
    if (seen[name] < count) {
      faults += name + ": " + std::to_string(count) + " commands seen before, now " +
                std::to_string(seen[name]) + "\n";
    }
  }
  counts = seen;
  return faults;
}

}  // namespace zelvan::support
