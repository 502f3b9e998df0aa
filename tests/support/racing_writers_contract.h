#pragma once

// Processes that record commands into one history file at random moments through a platform's
// real store: the file must hold every command each recorded, and never be torn meanwhile.
// Written once; a platform instantiates it with a type that starts and watches its writers:
//   using Folder = ...;                         // a temporary folder: operator/(name)
//   using Writer = ...;                         // a running writer process
//   static constexpr long long kCommandsEach;   // how many each records
//   static Writer Start(history, name, count);  // posix_history_writer HISTORY --race ...
//   static std::optional<bool> Ended(Writer&);  // whether it exited well; nothing while it runs
//   static void Kill(Writer&);
//   static std::optional<std::string> Look(history);  // nothing for a look that met no file
//   static void WriteBytes(path, bytes);
//   static std::string ReadBytes(path);
//
// INSTANTIATE_TYPED_TEST_SUITE_P(Name, RacingWriters, ::testing::Types<Platform>);

#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/race_check.h"

namespace zelvan {

// Waits for the writers, looking at the file meanwhile; the number of looks.
template <class Platform>
int WatchUntilDone(const std::string& history,
                   std::map<std::string, typename Platform::Writer> running,
                   std::map<std::string, long long>& counts) {
  int looks = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
    // A look may meet a writer replacing the file where that is not one step; the next sees it.
    if (const std::optional<std::string> text = Platform::Look(history)) {
      const std::string faults = support::RaceFaults(*text, counts);
      ++looks;
      EXPECT_EQ(faults, "") << "look " << looks;
      if (!faults.empty()) break;
    }
    for (auto it = running.begin(); it != running.end();) {
      if (const std::optional<bool> ended = Platform::Ended(it->second)) {
        EXPECT_TRUE(*ended) << it->first << " failed";
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& [name, writer] : running) {
    ADD_FAILURE() << name << " did not finish";
    Platform::Kill(writer);
  }
  return looks;
}

template <class Platform>
class RacingWriters : public ::testing::Test {};

TYPED_TEST_SUITE_P(RacingWriters);

TYPED_TEST_P(RacingWriters, TwoProcessesLoseNothingAndNeverTearTheFile) {
  typename TypeParam::Folder folder;
  const std::string history = folder / "history";
  constexpr long long kEach = TypeParam::kCommandsEach;
  TypeParam::WriteBytes(history, "before 0\r\n");
  std::map<std::string, long long> counts;
  const int looks = WatchUntilDone<TypeParam>(history,
                                              {{"one", TypeParam::Start(history, "one", kEach)},
                                               {"two", TypeParam::Start(history, "two", kEach)}},
                                              counts);
  EXPECT_EQ(support::RaceFaults(TypeParam::ReadBytes(history), counts), "");
  EXPECT_EQ(counts,
            (std::map<std::string, long long>{{"before", 1}, {"one", kEach}, {"two", kEach}}));
  std::cout << "looks at the file while both wrote: " << looks << "\n";
}

REGISTER_TYPED_TEST_SUITE_P(RacingWriters, TwoProcessesLoseNothingAndNeverTearTheFile);

}  // namespace zelvan
