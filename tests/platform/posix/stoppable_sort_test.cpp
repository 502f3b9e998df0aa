#include "platform/posix/stoppable_sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>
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

// Keys and names of the kinds a folder holds: long shared heads, keys that are heads of others,
// lengths either side of eight and sixteen bytes, bytes above 0x7F, and equal keys (names that
// differ only in case) that the names must order.
TEST(SortByKeyThenName, OrdersAsComparingKeysThenNames) {
  std::mt19937 random(11);
  const std::vector<std::string> heads = {"",          "a",
                                          "entry-",    "ENTRY-12",
                                          "file_0000", "\xc3\xa9t\xc3\xa9",
                                          "\xff\xfe",  "longer-than-sixteen-bytes-"};
  for (const std::size_t count : {0u, 1u, 2u, 255u, 256u, 3000u, 70000u}) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
      std::string name = heads[random() % heads.size()];
      const std::size_t tail = random() % 12;
      for (std::size_t j = 0; j < tail; ++j) name += "aAbB9\x80\xe4-"[random() % 8];
      name += std::to_string(i % 97);
      names.push_back(name);
    }
    std::vector<std::string> keys;
    for (const std::string& name : names) {
      std::string key = name;
      for (char& c : key) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      keys.push_back(key);
    }
    std::vector<std::uint32_t> order = Shuffled(count, 3);
    const auto keyOf = [&](std::uint32_t i) { return std::string_view(keys[i]); };
    const auto nameOf = [&](std::uint32_t i) { return std::string_view(names[i]); };
    std::vector<std::uint32_t> expected = order;
    std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
      return keyOf(a) != keyOf(b) ? keyOf(a) < keyOf(b) : nameOf(a) < nameOf(b);
    });
    ASSERT_TRUE(SortByKeyThenName(order, keyOf, nameOf, std::stop_token{}));
    std::vector<std::string> got, wanted;
    for (std::uint32_t i : order) got.push_back(names[i]);
    for (std::uint32_t i : expected) wanted.push_back(names[i]);
    EXPECT_EQ(got, wanted) << count << " names";
  }
}

// A listing no longer wanted stops being sorted within a pass over its entries; a whole sort of
// these reads every key many times.
TEST(SortByKeyThenName, StopsSoonAfterTheStopRequest) {
  constexpr std::size_t kCount = 300000;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < kCount; ++i) keys.push_back("ENTRY-" + std::to_string(i * 7919));
  for (const long stopAfter : {0L, 1000L, 400000L}) {
    std::vector<std::uint32_t> order = Shuffled(kCount, 7);
    std::stop_source stop;
    if (stopAfter == 0) stop.request_stop();
    long reads = 0;
    long afterStop = 0;
    const auto keyOf = [&](std::uint32_t i) {
      if (++reads == stopAfter) stop.request_stop();
      if (stop.stop_requested()) ++afterStop;
      return std::string_view(keys[i]);
    };
    EXPECT_FALSE(SortByKeyThenName(order, keyOf, keyOf, stop.get_token())) << stopAfter;
    EXPECT_LE(afterStop, static_cast<long>(2 * kCount)) << "stopped after " << stopAfter;
  }
}

}  // namespace
}  // namespace zelvan
