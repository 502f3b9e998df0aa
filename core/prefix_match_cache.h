#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/history_list.h"

namespace zelvan {

// The history's matches of the last few texts typed, so that a keystroke seldom looks through
// the whole history: a text met again (after Backspace) takes its matches as they were, and a
// text whose upper-cased form extends a kept one's is looked for only among that one's matches.
// Kept for one history snapshot at a time, which it does not keep alive.
class PrefixMatchCache {
 public:
  using Matches = std::shared_ptr<const std::vector<std::uint32_t>>;

  // The indices of `history`'s entries whose key begins with `upperPrefix`, in order.
  Matches Find(const std::shared_ptr<const HistoryList>& history, const std::string& upperPrefix);

 private:
  struct Kept {
    std::string upperPrefix;
    Matches matches;
  };
  // Texts kept at most.
  static constexpr std::size_t kTexts = 8;

  void Keep(std::string upperPrefix, Matches matches, std::size_t historySize);

  std::weak_ptr<const HistoryList> history_;
  std::vector<Kept> kept_;  // the newest last
};

}  // namespace zelvan
