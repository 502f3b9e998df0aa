/*
 * Checks the text rules of the request one copy sends a running one, without sockets or processes.
 * Most cases build a line with FormatShowRequest and read it back with ParseShowRequest, so the
 * two have to agree on words, order and line break. The remaining tests take a parsed request
 * further: to the token, startup id and time used for activation, and to the message that ends a
 * startup notice. The functions are called with plain values and the tests share no state, so
 * their order is free.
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
  // ASSERT_TRUE has to precede each use of the result, as an empty optional may not be
  // dereferenced.
  const auto parsed = ParseShowRequest(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->activationToken, token);
}

TEST(ShowRequest, WithoutTokenIsThePlainRequest) {
  EXPECT_EQ(FormatShowRequest(""), "show\n");
  // The line break is optional, and whatever follows the first one is ignored.
  for (const char* bytes : {"show\n", "show", "show\nleft over"}) {
    const auto parsed = ParseShowRequest(bytes);
    ASSERT_TRUE(parsed) << bytes;
    EXPECT_EQ(parsed->activationToken, "") << bytes;
  }
}

TEST(ShowRequest, ForeignBytesAreNoRequest) {
  // The word must match exactly: case, a leading space and extra letters all count.
  for (const char* bytes : {"", "\n", "shower\n", "SHOW\n", "hide\n", " show\n"}) {
    EXPECT_FALSE(ParseShowRequest(bytes)) << bytes;
  }
  // Over the size limit by the five bytes of "show ", so the whole request is refused instead of
  // being shown without its token.
  EXPECT_FALSE(ParseShowRequest("show " + std::string(kMaxShowRequest, 'a')));
}

// A token that could smuggle a second line or odd bytes into the running copy is dropped;
// the window is still shown.
TEST(ShowRequest, MalformedTokensAreDroppedNotPassedOn) {
  // The explicit length 8 keeps the bytes after the nul; without it the string would end at "nul",
  // a valid token. 1025 is one byte over the longest token accepted below.
  const std::string bad[] = {"two words",   std::string("nul\0byte", 8), "tab\there",
                             "caf\xC3\xA9", std::string(1025, 'a'),      "\x7F"};
  for (const std::string& token : bad) {
    EXPECT_FALSE(IsActivationToken(token));
    EXPECT_EQ(FormatShowRequest(token, token), "show\n");
    if (token == "two words") continue;  // sent as it is, that reads as a token and an id
    EXPECT_EQ(FormatShowRequest(token), "show\n");
    // Goes round the formatter, so that the parser is shown to drop a bad token by itself.
    const auto parsed = ParseShowRequest("show " + token + "\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->activationToken, "");
  }
  EXPECT_TRUE(IsActivationToken(std::string(1024, 'a')));
}

TEST(ShowRequest, AStartupIdTravelsBesideTheTokenOrInItsPlace) {
  struct Case {
    const char* token;
    const char* id;
    const char* message;
  };
  // A lone id needs "-" in the token's place: "show xterm-1-host-0_TIME42" would read back as a
  // token. The parser turns "-" into an empty token again.
  const Case cases[] = {
      {"tok", "xterm-1-host-0_TIME42", "show tok xterm-1-host-0_TIME42\n"},
      {"", "xterm-1-host-0_TIME42", "show - xterm-1-host-0_TIME42\n"},
      {"tok", "", "show tok\n"},
      {"", "", "show\n"},
      {"tok", "two words", "show tok\n"},
  };
  for (const Case& c : cases) {
    const std::string message = FormatShowRequest(c.token, c.id);
    EXPECT_EQ(message, c.message) << c.token << " " << c.id;
    const auto parsed = ParseShowRequest(message);
    ASSERT_TRUE(parsed) << message;
    EXPECT_EQ(parsed->kind, ShowRequest::Kind::Show);
    EXPECT_EQ(parsed->activationToken, c.token);
    EXPECT_EQ(parsed->startupId, IsActivationToken(c.id) ? c.id : "");
  }
  // Three words or a bad id pass nothing on; the window still shows.
  for (const char* bytes : {"show a b c\n", "show a \n", "show a b\x01\n"}) {
    // One bad part discards both: in "show a b\x01" the token "a" is valid but is dropped with the
    // id.
    const auto parsed = ParseShowRequest(bytes);
    ASSERT_TRUE(parsed) << bytes;
    EXPECT_EQ(parsed->activationToken, "") << bytes;
    EXPECT_EQ(parsed->startupId, "") << bytes;
  }
}

TEST(ShowRequest, QuitIsItsOwnWord) {
  EXPECT_EQ(FormatQuitRequest(), "quit\n");
  EXPECT_EQ(FormatShowRequest(ShowRequest{.kind = ShowRequest::Kind::Quit}), "quit\n");
  for (const char* bytes : {"quit\n", "quit"}) {
    const auto parsed = ParseShowRequest(bytes);
    ASSERT_TRUE(parsed) << bytes;
    EXPECT_EQ(parsed->kind, ShowRequest::Kind::Quit) << bytes;
  }
  // Unlike "show", which survives bad words after it, "quit" with anything added on its line is no
  // request.
  for (const char* bytes : {"quit now\n", "quitting\n", "QUIT\n", " quit\n"}) {
    EXPECT_FALSE(ParseShowRequest(bytes)) << bytes;
  }
}

TEST(StartupIdTime, IsTheNumberAfterTheLastTimeMark) {
  // 4294967295 is the largest 32-bit value; one more would wrap to 0, so it must give no time.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"xterm-1234-host-0_TIME5678", 5678u},
      {"gsd-media-keys-99-host-sh-3_TIME4294967295", 4294967295u},
      {"a_TIME1_TIME22", 22u},
      {"a_TIME77x", std::nullopt},  // digits only, to the end of the id
      {"a_TIME12abc", std::nullopt},
      {"a_TIME12 ", std::nullopt},
      {"a_TIME4294967296", std::nullopt},  // beyond a server time
      {"a_TIME0", std::nullopt},           // "now": no proof of a user's action
      {"a_TIME", std::nullopt},
      {"a_TIME-5", std::nullopt},
      {"kwin-4f1c5e2a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [id, time] : cases) EXPECT_EQ(StartupIdTime(id), time) << id;
}

TEST(ActivationFor, EachWindowSystemTakesItsOwnProofFirstAndTheOtherElse) {
  const ShowRequest both{.activationToken = "tok", .startupId = "id_TIME9"};
  const ShowRequest tokenOnly{.activationToken = "gnome-shell/x_TIME7"};
  const ShowRequest idOnly{.startupId = "wl-token"};
  EXPECT_EQ(ActivationFor(both, true).startupId, "id_TIME9");
  EXPECT_EQ(ActivationFor(both, true).time, 9u);
  EXPECT_EQ(ActivationFor(both, true).token, "");
  // With no id, the token stands in for it, and its _TIME7 ending supplies the time.
  EXPECT_EQ(ActivationFor(tokenOnly, true).startupId, "gnome-shell/x_TIME7");
  EXPECT_EQ(ActivationFor(tokenOnly, true).time, 7u);
  EXPECT_EQ(ActivationFor(idOnly, true).time, 0u);
  EXPECT_EQ(ActivationFor(both, false).token, "tok");
  EXPECT_EQ(ActivationFor(both, false).startupId, "");
  // The time belongs to the startup id, so _TIME9 is not reported when the token is used.
  EXPECT_EQ(ActivationFor(both, false).time, 0u);
  EXPECT_EQ(ActivationFor(idOnly, false).token, "wl-token");
  EXPECT_EQ(ActivationFor(ShowRequest{}, true).startupId, "");
}

TEST(StartupRemoveMessage, QuotesTheId) {
  EXPECT_EQ(StartupRemoveMessage("xterm-1_TIME5"), "remove: ID=\"xterm-1_TIME5\"");
  // Quotes and backslashes each gain a backslash, so a quote in the id cannot end the quoted value
  // early.
  EXPECT_EQ(StartupRemoveMessage("a\"b\\c"), "remove: ID=\"a\\\"b\\\\c\"");
}

}  // namespace
}  // namespace zelvan
