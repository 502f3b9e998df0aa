#include "platform/posix/history_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/as_other_process.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::InChildProcess;
using support::ScopedEnv;
using support::TempFolder;

constexpr uid_t kNobody = 65534;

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

// A home folder that is not the user's own keeps no history, and the reason names it: another
// user's folder, one reached through another user's link, and for root a folder of the system's
// (HOME=/etc) that is not root's home. Root's own links, a private folder of root's and a home
// that is not there are taken.
TEST(PosixHistoryFilePath, AHomeThatIsNotTheUsersOwnKeepsNoHistory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempFolder folder;
  const std::string nobodys = folder / "nobodys";
  ASSERT_EQ(mkdir(nobodys.c_str(), 0700), 0);
  ASSERT_EQ(lchown(nobodys.c_str(), kNobody, kNobody), 0);
  const std::string rootsOwn = folder / "private";
  ASSERT_EQ(mkdir(rootsOwn.c_str(), 0700), 0);
  const std::string open = folder / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  const std::string nobodysLink = folder / "nobodys-link";
  ASSERT_EQ(symlink(rootsOwn.c_str(), nobodysLink.c_str()), 0);
  ASSERT_EQ(lchown(nobodysLink.c_str(), kNobody, kNobody), 0);
  const std::string rootsLink = folder / "roots-link";
  ASSERT_EQ(symlink(rootsOwn.c_str(), rootsLink.c_str()), 0);
  const passwd* root = getpwuid(0);
  ASSERT_NE(root, nullptr);

  struct Case {
    std::string home;
    const char* problem;  // what the reason says, or nothing for a home that is taken
  };
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  for (const auto& [home, problem] :
       std::vector<Case>{{"/etc", "HOME (/etc) is not root's home folder"},
                         {open, "is not root's home folder"},
                         {nobodys, "belongs to user 65534, not to this user (0)"},
                         {nobodysLink, "is a symbolic link of user 65534's, not this user's (0)"},
                         {nobodysLink + "/below", "leads through a symbolic link of user 65534's"},
                         {rootsLink, nullptr},
                         {rootsOwn, nullptr},
                         {root->pw_dir, nullptr},
                         {folder / "gone", nullptr}}) {
    SCOPED_TRACE(home);
    ScopedEnv variable("HOME", home.c_str());
    std::string said;
    const std::string path = PosixHistoryFilePath(&said);
    if (problem) {
      EXPECT_EQ(path, "/dev/null");
      EXPECT_NE(said.find(problem), std::string::npos) << said;
    } else {
      EXPECT_EQ(path, home + "/.local/share/zelvan/history");
      EXPECT_EQ(said, "");
    }
  }
  // XDG_DATA_HOME names the place without the home folder.
  ScopedEnv variable("HOME", "/etc");
  ScopedEnv elsewhere("XDG_DATA_HOME", rootsOwn.c_str());
  EXPECT_EQ(PosixHistoryFilePath(), rootsOwn + "/zelvan/history");
}

// Run as a user, a folder of root's is not the user's home, and the user's own folder is.
TEST(PosixHistoryFilePath, AUsersHomeMustBeTheUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempFolder folder;
  const std::string own = folder / "own";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(lchown(own.c_str(), kNobody, kNobody), 0);
  const std::string report = InChildProcess(
      [&] {
        std::string said;
        setenv("HOME", folder.path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        std::string report = PosixHistoryFilePath(&said) + ": " + said + "\n";
        said.clear();
        setenv("HOME", own.c_str(), 1);
        return report + PosixHistoryFilePath(&said) + ": " + said;
      },
      true);
  EXPECT_EQ(report, "/dev/null: HOME (" + folder.path() +
                        ") belongs to user 0, not to this user (65534)\n" + own +
                        "/.local/share/zelvan/history: ");
}

}  // namespace
}  // namespace zelvan
