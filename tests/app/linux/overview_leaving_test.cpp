#include "app/linux/overview_leaving.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

using Step = OverviewLeaving::Step;

// A show with the Overview closed does nothing: closing the Overview later, after the user has
// chosen another window, must not take the keyboard back.
TEST(OverviewLeaving, AShowWithTheOverviewClosedLeavesNothingWaiting) {
  OverviewLeaving leaving;
  EXPECT_EQ(leaving.Read(leaving.Shown(), false), Step::Nothing);
  EXPECT_FALSE(leaving.Listening());
  EXPECT_FALSE(leaving.Left());
}

TEST(OverviewLeaving, AShowInTheOverviewLeavesItAndTakesTheKeyboardOnceItIsGone) {
  OverviewLeaving leaving;
  EXPECT_EQ(leaving.Read(leaving.Shown(), true), Step::LeaveAndListen);
  EXPECT_TRUE(leaving.Left());
  EXPECT_FALSE(leaving.Left());  // once: the next close of the Overview is the user's own
}

// Ten fast presses in the Overview start one wait, not ten.
TEST(OverviewLeaving, ManyShowsStartOneWait) {
  OverviewLeaving leaving;
  EXPECT_EQ(leaving.Read(leaving.Shown(), true), Step::LeaveAndListen);
  for (int press = 0; press < 9; ++press)
    EXPECT_EQ(leaving.Read(leaving.Shown(), true), Step::Leave);
  EXPECT_TRUE(leaving.Left());
  EXPECT_FALSE(leaving.Listening());
}

// The window loses the keyboard to the user, or hides, while the shell is still to answer or
// to say the Overview is gone: nothing is taken back.
TEST(OverviewLeaving, LosingTheKeyboardOrHidingEndsTheWait) {
  OverviewLeaving listening;
  EXPECT_EQ(listening.Read(listening.Shown(), true), Step::LeaveAndListen);
  listening.End();
  EXPECT_FALSE(listening.Listening());
  EXPECT_FALSE(listening.Left());

  OverviewLeaving reading;
  const auto show = reading.Shown();
  reading.End();
  EXPECT_EQ(reading.Read(show, true), Step::Nothing);
  EXPECT_FALSE(reading.Listening());
  // A show after the end is its own again.
  EXPECT_EQ(reading.Read(reading.Shown(), true), Step::LeaveAndListen);
}

// Answers come in the order asked; one overtaken by a later show is left to that show's own.
TEST(OverviewLeaving, AnOvertakenShowsAnswerIsNotActedOn) {
  OverviewLeaving leaving;
  const auto first = leaving.Shown();
  const auto second = leaving.Shown();
  EXPECT_EQ(leaving.Read(first, true), Step::Nothing);
  EXPECT_EQ(leaving.Read(second, false), Step::Nothing);
  EXPECT_FALSE(leaving.Listening());
}

}  // namespace
}  // namespace zelvan
