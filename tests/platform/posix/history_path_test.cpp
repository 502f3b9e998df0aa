#include "platform/posix/history_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace zelvan {
namespace {

using support::ScopedEnv;

TEST(PosixHistoryFilePath, FollowsXdgDataHomeElseHome) {
  ScopedEnv home("HOME", "/home/ada");
  {
    ScopedEnv data("XDG_DATA_HOME", "/data/ada");
    EXPECT_EQ(PosixHistoryFilePath(), "/data/ada/zelvan/history");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(PosixHistoryFilePath(), "/home/ada/.local/share/zelvan/history");
  }
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(PosixHistoryFilePath(), "/home/ada/.local/share/zelvan/history");
}

// An empty or relative HOME is not taken: the history would go below whatever folder the program
// was started in, making a home there. The user's entry in the password database is taken instead.
TEST(PosixHistoryFilePath, AnEmptyOrRelativeHomeGivesTheUsersOwn) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  for (const char* value : {"", "gone", "./home/ada"}) {
    SCOPED_TRACE(value);
    ScopedEnv home("HOME", value);
    EXPECT_EQ(PosixHomeFolder(), user->pw_dir);
    EXPECT_EQ(PosixHistoryFilePath(), std::string(user->pw_dir) + "/.local/share/zelvan/history");
  }
}

}  // namespace
}  // namespace zelvan
