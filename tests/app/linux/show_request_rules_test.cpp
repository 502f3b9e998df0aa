/*
 * Checks the rules for asking a running copy to show its window: when a start hands over, and how
 * the one-line request is written and read back. Writing and reading are tested against each other
 * and against fixed bytes.
 */
#include "app/linux/show_request_rules.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(HandsOverToARunningCopy, ShowAlwaysAPlainStartOnlyWithoutATray) {
  EXPECT_TRUE(HandsOverToARunningCopy(StartAction::Show, true));
  EXPECT_TRUE(HandsOverToARunningCopy(StartAction::Show, false));
  EXPECT_TRUE(HandsOverToARunningCopy(StartAction::Run, false));
  EXPECT_FALSE(HandsOverToARunningCopy(StartAction::Run, true));
}

TEST(ShowRequest, TokenTravelsWhole) {
  const std::string token = "kwin-1234_TIME5678:abc/+=";
  const std::string message = FormatShowRequest(token);
  EXPECT_EQ(message, "show " + token + "\n");
  const auto parsed = ParseShowRequest(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->activationToken, token);
}

TEST(ShowRequest, WithoutTokenIsThePlainRequest) {
  EXPECT_EQ(FormatShowRequest(""), "show\n");
  // Reading is laxer than writing: the line break may be missing, and whatever follows it is
  // ignored.
  for (const char* bytes : {"show\n", "show", "show\nleft over"}) {
    const auto parsed = ParseShowRequest(bytes);
    ASSERT_TRUE(parsed) << bytes;
    EXPECT_EQ(parsed->activationToken, "") << bytes;
  }
}

TEST(ShowRequest, ForeignBytesAreNoRequest) {
  // The word must match exactly, in lower case, from the first byte, and end there: "shower" does
  // not pass for "show".
  for (const char* bytes : {"", "\n", "shower\n", "SHOW\n", "hide\n", " show\n"}) {
    EXPECT_FALSE(ParseShowRequest(bytes)) << bytes;
  }
  // Five bytes over the limit, so refused as a whole rather than shown without its token.
  EXPECT_FALSE(ParseShowRequest("show " + std::string(kMaxShowRequest, 'a')));
}

// A token that could smuggle a second line or odd bytes into the running copy is dropped;
// the window is still shown.
TEST(ShowRequest, MalformedTokensAreDroppedNotPassedOn) {
  // The explicit length keeps the bytes after the NUL, where a plain literal would end at "nul".
  const std::string bad[] = {"two words",   std::string("nul\0byte", 8), "tab\there",
                             "caf\xC3\xA9", std::string(1025, 'a'),      "\x7F"};
  for (const std::string& token : bad) {
    EXPECT_FALSE(IsActivationToken(token));
    EXPECT_EQ(FormatShowRequest(token), "show\n");
    // Built by hand, as FormatShowRequest would already have dropped the token; the reader has to
    // drop it too.
    const auto parsed = ParseShowRequest("show " + token + "\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->activationToken, "");
  }
  // The longest token allowed, one byte shorter than the one refused above.
  EXPECT_TRUE(IsActivationToken(std::string(1024, 'a')));
}

}  // namespace
}  // namespace zelvan
