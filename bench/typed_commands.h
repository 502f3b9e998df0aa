#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelvan::bench {

// `count` commands of the kinds people type, all distinct: each one of `heads` in turn, then a
// number that repeats only after a million.
template <std::size_t N>
std::vector<std::string> CommandsFrom(std::size_t count, const char* const (&heads)[N]) {
  std::vector<std::string> commands;
  commands.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    commands.push_back(heads[i % N] + std::to_string(i * 7919 % 1000003));
  }
  return commands;
}

}  // namespace zelvan::bench
