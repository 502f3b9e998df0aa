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

// A name or path longer than the system's paths, a "\\?\" path among them, is refused before the
// shell sees it (Wine's shell overran its stack on one of 1,000 characters); so is an address
// longer than Wine's shell survives.
TEST(FitsTheShell, NamesAndLongPathsFitAPathAddressesWhatTheShellSurvives) {
  const std::pair<std::wstring, bool> cases[] = {
      {L"notepad", true},
      {std::wstring(259, L'a'), true},
      {std::wstring(260, L'a'), false},
      {std::wstring(5000, L'a'), false},
      {L"C:\\" + std::wstring(300, L'a'), false},
      {L"\\\\server\\share\\" + std::wstring(300, L'a'), false},
      {L"\\\\?\\C:\\" + std::wstring(256, L'a'), true},
      {L"\\\\?\\C:\\" + std::wstring(257, L'a'), false},
      {L"\\\\?\\C:\\" + std::wstring(1100, L'a'), false},
      {L"https://example.org/" + std::wstring(900, L'a'), true},
      {L"https://example.org/" + std::wstring(2000, L'a'), false},
      {L"mailto:" + std::wstring(993, L'd'), true},
      {L"mailto:" + std::wstring(994, L'd'), false},
      {L"mailto:" + std::wstring(1100, L'd'), false},
      {L"zz:" + std::wstring(1100, L'c'), false},
      {L"web+zelvan:" + std::wstring(900, L'a'), true},
      {L"a b:" + std::wstring(300, L'a'), false},  // a space is no part of a scheme
      {L"1a:" + std::wstring(300, L'a'), false},   // nor a digit first
  };
  for (const auto& [file, fits] : cases) {
    EXPECT_EQ(FitsTheShell(file), fits) << file.size() << " " << file.substr(0, 24).size();
  }
}

}  // namespace
}  // namespace zelvan
