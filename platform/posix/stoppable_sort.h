#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string_view>
#include <utility>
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

namespace sort_detail {

// Eight bytes of `text` from `at` as one number that orders as the bytes do, unsigned; bytes
// past the end count as zero, which no text holds, so a text ending there comes first.
inline std::uint64_t EightBytes(std::string_view text, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    value <<= 8;
    if (at + i < text.size()) value |= static_cast<unsigned char>(text[at + i]);
  }
  return value;
}

struct Item {
  std::uint64_t bytes;
  std::uint32_t index;
};

// Orders items by their eight bytes: a byte at a time from the last (a radix sort), leaving out
// bytes that every item shares; the stop request is looked at between bytes.
inline bool SortByEightBytes(Item* first, std::size_t count, std::vector<Item>& spare,
                             const std::stop_token& stop) {
  if (count < 256) {
    std::sort(first, first + count, [](const Item& a, const Item& b) { return a.bytes < b.bytes; });
    return true;
  }
  spare.resize(std::max(spare.size(), count));
  Item* from = first;
  Item* to = spare.data();
  for (int shift = 0; shift < 64; shift += 8) {
    if (stop.stop_requested()) return false;
    std::size_t starts[257] = {};
    for (std::size_t i = 0; i < count; ++i) ++starts[((from[i].bytes >> shift) & 0xFF) + 1];
    if (starts[((from[0].bytes >> shift) & 0xFF) + 1] == count) continue;
    for (int digit = 0; digit < 256; ++digit) starts[digit + 1] += starts[digit];
    for (std::size_t i = 0; i < count; ++i) to[starts[(from[i].bytes >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + count, first);
  return true;
}

}  // namespace sort_detail

// Sorts `order` by `keyOf` and, between equal keys, by `nameOf`: what comparing the two as
// std::string_view gives (bytes as unsigned), where neither holds a zero byte. No text is
// compared whole: the entries are ordered by eight bytes of their keys at a time, held as one
// number, and only those that tie there go on to the next eight, so a million names cost a few
// passes over numbers. Gives up soon after `stop` is requested and then tells so, leaving
// `order` in no particular order.
template <typename KeyOf, typename NameOf>
bool SortByKeyThenName(std::vector<std::uint32_t>& order, KeyOf keyOf, NameOf nameOf,
                       const std::stop_token& stop) {
  using sort_detail::Item;
  std::vector<Item> items(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) items[i] = {0, order[i]};
  std::vector<Item> spare;
  struct Range {
    std::size_t first, end, at;
    bool byName;  // the keys of the range are all equal
  };
  std::vector<Range> left{{0, items.size(), 0, false}};
  while (!left.empty()) {
    if (stop.stop_requested()) return false;
    const Range range = left.back();
    left.pop_back();
    const auto textOf = [&](std::uint32_t index) -> std::string_view {
      return range.byName ? nameOf(index) : keyOf(index);
    };
    for (std::size_t i = range.first; i < range.end; ++i) {
      items[i].bytes = sort_detail::EightBytes(textOf(items[i].index), range.at);
    }
    if (!sort_detail::SortByEightBytes(items.data() + range.first, range.end - range.first, spare,
                                       stop)) {
      return false;
    }
    for (std::size_t start = range.first; start < range.end;) {
      std::size_t end = start + 1;
      while (end < range.end && items[end].bytes == items[start].bytes) ++end;
      if (end - start > 1) {
        // Of a tie, the texts that end within these bytes are equal, and before the others.
        Item* const ended = std::partition(
            items.data() + start, items.data() + end,
            [&](const Item& item) { return textOf(item.index).size() <= range.at + 8; });
        const auto middle = static_cast<std::size_t>(ended - items.data());
        if (!range.byName && middle - start > 1) left.push_back({start, middle, 0, true});
        if (end - middle > 1) left.push_back({middle, end, range.at + 8, range.byName});
      }
      start = end;
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = items[i].index;
  return !stop.stop_requested();
}

}  // namespace zelvan
