#include "platform/posix/history_path.h"

#include <cstdlib>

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

}  // namespace
}  // namespace zelvan
