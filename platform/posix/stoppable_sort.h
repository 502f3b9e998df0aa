#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace zelvan {

// Sorts `order` by `less`, stably; gives up soon after `stop` is requested and then tells so,
// leaving `order` in no particular order. Short runs are sorted, then merged pair by pair, the
// stop request looked at between runs and every run's length of merged entries.
template <typename Less>
bool SortUnlessStopped(std::vector<std::uint32_t>& order, Less less, const std::stop_token& stop) {
  constexpr std::size_t kRun = 1024;
  const std::size_t count = order.size();
  for (std::size_t start = 0; start < count; start += kRun) {
    if (stop.stop_requested()) return false;
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(start);
    std::stable_sort(first, first + static_cast<std::ptrdiff_t>(std::min(kRun, count - start)),
                     less);
  }
  std::vector<std::uint32_t> merged(count > kRun ? count : 0);
  for (std::size_t width = kRun; width < count; width *= 2) {
    for (std::size_t start = 0; start < count; start += 2 * width) {
      const std::size_t middle = std::min(start + width, count);
      const std::size_t end = std::min(start + 2 * width, count);
      std::size_t left = start;
      std::size_t right = middle;
      std::size_t out = start;
      while (left < middle && right < end) {
        if (out % kRun == 0 && stop.stop_requested()) return false;
        merged[out++] = less(order[right], order[left]) ? order[right++] : order[left++];
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < end) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  return !stop.stop_requested();
}

}  // namespace zelvan
