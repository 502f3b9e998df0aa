#include "core/prefix_match_cache.h"

#include <utility>

namespace zelvan {

PrefixMatchCache::Matches PrefixMatchCache::Find(const std::shared_ptr<const HistoryList>& history,
                                                 const std::string& upperPrefix) {
  // An expired snapshot's address may have been taken by a new one: locked, it compares unequal.
  if (history_.lock() != history) {
    kept_.clear();
    history_ = history;
  }
  const Kept* narrowest = nullptr;
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->upperPrefix == upperPrefix) {
      Kept found = std::move(*it);
      kept_.erase(it);
      kept_.push_back(std::move(found));
      return kept_.back().matches;
    }
    if (upperPrefix.starts_with(it->upperPrefix) &&
        (!narrowest || it->upperPrefix.size() > narrowest->upperPrefix.size())) {
      narrowest = &*it;
    }
  }
  auto matches = std::make_shared<const std::vector<std::uint32_t>>(
      narrowest ? history->MatchPrefix(upperPrefix, *narrowest->matches)
                : history->MatchPrefix(upperPrefix));
  Keep(upperPrefix, matches, history->size());
  return matches;
}

// The oldest texts go first: beyond kTexts, and while the older ones hold more indices than twice
// the history's entries, so that the cache never costs more than two full sets of matches besides
// the newest (a few texts typed and erased again, each matching most of the history, stay).
void PrefixMatchCache::Keep(std::string upperPrefix, Matches matches, std::size_t historySize) {
  kept_.push_back({std::move(upperPrefix), std::move(matches)});
  std::size_t older = 0;
  for (std::size_t i = 0; i + 1 < kept_.size(); ++i) older += kept_[i].matches->size();
  std::size_t drop = 0;
  while (drop + 1 < kept_.size() && (kept_.size() - drop > kTexts || older > 2 * historySize)) {
    older -= kept_[drop].matches->size();
    ++drop;
  }
  kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace zelvan
