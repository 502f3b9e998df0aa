/*
 * Pins how the number a shell call answers is sorted into an outcome, with values on both sides of
 * the border at 32.
 */
#include "platform/win32/win32_shell.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(OutcomeOfShellAnswer, OnlyNumbersAbove32AreAStart) {
  // 33 is the lowest start; 0xFFFFFFFF would be negative if it were compared as a signed 32-bit
  // number.
  for (unsigned long answer : {33UL, 42UL, 0xFFFFFFFFUL}) {
    EXPECT_EQ(OutcomeOfShellAnswer(answer), OpenOutcome::Started) << answer;
  }
  for (unsigned long answer : {2UL, 3UL}) {
    EXPECT_EQ(OutcomeOfShellAnswer(answer), OpenOutcome::NotFound) << answer;
  }
  for (unsigned long answer : {27UL, 31UL}) {
    EXPECT_EQ(OutcomeOfShellAnswer(answer), OpenOutcome::NoProgramForType) << answer;
  }
  for (unsigned long answer : {0UL, 9UL, 10UL, 11UL, 26UL, 32UL}) {
    EXPECT_EQ(OutcomeOfShellAnswer(answer), OpenOutcome::Refused) << answer;
  }
}

}  // namespace
}  // namespace zelvan
