#include "platform/posix/stoppable_sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stop_token>
#include <vector>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

std::vector<std::uint32_t> Shuffled(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

// Sizes around the lengths sorted and merged in one piece, and keys that repeat: equal keys keep
// their order.
TEST(SortUnlessStopped, SortsStablyWhenNotStopped) {
  for (const std::size_t count : {0u, 1u, 2u, 4095u, 4096u, 4097u, 12289u, 100000u}) {
    for (const std::uint32_t buckets : {1u, 7u, 1000000u}) {
      const std::vector<std::uint32_t> values = Shuffled(count, static_cast<std::uint32_t>(count));
      std::vector<std::uint32_t> order(count);
      for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
      const auto less = [&](std::uint32_t a, std::uint32_t b) {
        return values[a] % buckets < values[b] % buckets;
      };
      std::vector<std::uint32_t> expected = order;
      std::stable_sort(expected.begin(), expected.end(), less);
      ASSERT_TRUE(SortUnlessStopped(order, less, std::stop_token{}));
      EXPECT_EQ(order, expected) << count << " entries in " << buckets << " keys";
    }
  }
}

// A listing no longer wanted stops being sorted within a few thousand comparisons, wherever the
// sort has come to; a whole sort of these takes millions.
TEST(SortUnlessStopped, StopsSoonAfterTheStopRequest) {
  constexpr std::size_t kCount = 300000;
  for (const long stopAfter : {0L, 1000L, 500000L, 3000000L}) {
    std::vector<std::uint32_t> order = Shuffled(kCount, 7);
    std::stop_source stop;
    if (stopAfter == 0) stop.request_stop();
    long comparisons = 0;
    long afterStop = 0;
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
      if (++comparisons == stopAfter) stop.request_stop();
      if (stop.stop_requested()) ++afterStop;
      return a < b;
    };
    EXPECT_FALSE(SortUnlessStopped(order, less, stop.get_token())) << stopAfter;
    EXPECT_LT(afterStop, 20000) << "stopped after " << stopAfter << " comparisons";
  }
}

}  // namespace
}  // namespace zelvan
