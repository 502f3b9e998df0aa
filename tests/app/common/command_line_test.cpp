#include "app/common/command_line.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(ParseCommandLine, NoArgumentsRunsAsAlways) {
  EXPECT_EQ(ParseCommandLine({}), StartAction::Run);
}

TEST(ParseCommandLine, KnownArgumentsAndUsage) {
  const std::pair<std::vector<std::string>, StartAction> cases[] = {
      {{"--show"}, StartAction::Show},
      {{"--help"}, StartAction::Help},
      {{"-h"}, StartAction::Help},
      {{"--version"}, StartAction::Version},
      {{"--shw"}, StartAction::Usage},
      {{"show"}, StartAction::Usage},
      {{""}, StartAction::Usage},
      {{"--show", "--show"}, StartAction::Usage},
      {{"--show", "x"}, StartAction::Usage},
  };
  for (const auto& [arguments, action] : cases) {
    EXPECT_EQ(ParseCommandLine(arguments), action) << (arguments.empty() ? "" : arguments[0]);
  }
}

TEST(HandsOverToARunningCopy, ShowAlwaysAPlainStartOnlyWithoutATray) {
  EXPECT_TRUE(HandsOverToARunningCopy(StartAction::Show, true));
  EXPECT_TRUE(HandsOverToARunningCopy(StartAction::Show, false));
  EXPECT_TRUE(HandsOverToARunningCopy(StartAction::Run, false));
  EXPECT_FALSE(HandsOverToARunningCopy(StartAction::Run, true));
}

}  // namespace
}  // namespace zelvan
