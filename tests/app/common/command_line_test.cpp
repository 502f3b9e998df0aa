/*
 * Checks which action a list of arguments leads to, and that the help text names the keys, places
 * and statuses a user needs.
 */
#include "app/common/command_line.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(ParseCommandLine, NoArgumentsRunsAsAlways) {
  EXPECT_EQ(ParseCommandLine({}), StartAction::Run);
}

TEST(ParseCommandLine, KnownArgumentsAndUsage) {
  // Two arguments are a usage error even when both are known or equal, and an empty string counts
  // as an argument, unlike the empty list above.
  const std::pair<std::vector<std::string>, StartAction> cases[] = {
      {{"--show"}, StartAction::Show},
      {{"--quit"}, StartAction::Quit},
      {{"--quit", "--show"}, StartAction::Usage},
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

TEST(HelpText, ListsArgumentsKeysTheHistoryAndTheExitStatuses) {
  const std::string help = HelpText("HISTORY-PLACE", "STATUS-ONE");
  // The two leading spaces find an entry's own row: the usage line has "[--show" and "| --quit"
  // instead.
  for (const char* said :
       {"usage: zelvan [--show | --quit | --help | --version]\n", "  --show ", "  --quit ",
        "  --version ", "  Enter ", "  Escape ", "  Up, Down ", "  Ctrl+Delete ", "  Tab ",
        "  Alt+F4 ", "The history, one command a line:\n  HISTORY-PLACE\n",
        "Exit status:\n  0  done\n  1  STATUS-ONE\n  2  an unknown argument\n"}) {
    EXPECT_NE(help.find(said), std::string::npos) << said << "\n" << help;
  }
  // The loop below stops at the last newline, so text after it would go unmeasured.
  EXPECT_EQ(help.back(), '\n');
  // Every line fits a terminal of 80 columns.
  std::size_t start = 0;
  // `end - start` leaves out the newline: 80 bytes pass, 81 fail.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace zelvan
