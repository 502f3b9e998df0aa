#include "platform/posix/history_path.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

// Restores one environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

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
