#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelvan::bench {

// `count` commands of the kinds people type, all distinct: each one of the heads in turn (those
// of every desktop, then `platformHeads`), then a number that repeats only after a million.
inline std::vector<std::string> CommandsFrom(std::size_t count,
                                             std::initializer_list<const char*> platformHeads) {
  std::vector<const char*> heads = {
      "firefox https://example.org/page/",
      "gimp ~/Pictures/photo-",
      "libreoffice /home/ada/Documents/Report ",
      "Code /srv/project/src/module_",
      "xterm -e htop #",
  };
  heads.insert(heads.end(), platformHeads);
  std::vector<std::string> commands;
  commands.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    commands.push_back(heads[i % heads.size()] + std::to_string(i * 7919 % 1000003));
  }
  return commands;
}

}  // namespace zelvan::bench
