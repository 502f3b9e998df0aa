// The mount table, read again only when the kernel says a mount changed, and the walk that
// names each mount a path's resolution asks, links followed.
#include "platform/posix/mount_table.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::TempFolder;
using Mounts = std::vector<std::string>;

// A tmpfs mounted for the test, in a folder of its own, and unmounted after it.
class MountedFolder {
 public:
  explicit MountedFolder(std::string point) : point_(std::move(point)) {
    mkdir(point_.c_str(), 0755);
    mounted_ = mount("zelvan-test", point_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~MountedFolder() { Unmount(); }
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;

  bool Mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) umount2(point_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::string point_;
  bool mounted_ = false;
};

Mounts Walk(MountTable& mounts, const std::string& path, std::size_t refuseAfter = 100) {
  Mounts entered;
  WalkMounts(mounts, path, [&](const std::string& mount) {
    entered.push_back(mount);
    return entered.size() < refuseAfter;
  });
  return entered;
}

// What the table's reads were, as a number per step, from a child in a mount namespace of its
// own: mounts made meanwhile by other programs on the machine reach it no more.
int ReadsSeenInOwnNamespace(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(100);
    const std::string point = folder + "/a mount";
    MountTable mounts;
    const std::string around = mounts.MountOf(folder);
    for (int i = 0; i < 100; ++i) {
      if (mounts.MountOf(point + "/sub") != around) _exit(1);
    }
    if (mounts.Reads() != 1) _exit(2);
    MountedFolder mounted(point);
    if (!mounted.Mounted()) _exit(101);
    // With a space, which the table writes escaped; whole names only.
    if (mounts.MountOf(point + "/sub") != point || mounts.MountOf(point) != point ||
        mounts.MountOf(folder) != around || mounts.MountOf(point + "x") != around)
      _exit(3);
    if (mounts.Reads() != 2) _exit(4);
    mounted.Unmount();
    if (mounts.MountOf(point + "/sub") != around || mounts.Reads() != 3) _exit(5);
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(MountTable, IsReadOnceAndAgainOnlyWhenAMountChanges) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const TempFolder folder;
  const int seen = ReadsSeenInOwnNamespace(folder.path());
  if (seen >= 100) GTEST_SKIP() << "no private mount namespace or tmpfs here";
  EXPECT_EQ(seen, 0) << "1: a path looked up anew, 2: read again without a change, 3: the new "
                        "mount not found, 4: not read once after it, 5: the unmount not seen";
}

TEST(MountTable, KnowsTheSystemsOwnMounts) {
  MountTable mounts;
  EXPECT_EQ(mounts.MountOf("/proc/self/fd"), "/proc");
  EXPECT_NE(mounts.MountOf("/procedures"), "/proc");
  EXPECT_EQ(mounts.MountOf("/"), "/");
}

// A link on one disk into a mount is judged by where it leads: the walk names the mount before
// it looks up anything in it, and ".." after a link leaves what the link led to.
TEST(WalkMounts, NamesTheMountALinkLeadsInto) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const TempFolder folder;
  const std::string point = folder / "mounted";
  MountedFolder mounted(point);
  if (!mounted.Mounted()) GTEST_SKIP() << "no tmpfs mount here";
  mkdir((point + "/inner").c_str(), 0755);
  ASSERT_EQ(symlink(point.c_str(), (folder / "via").c_str()), 0);
  ASSERT_EQ(symlink("../inner", (point + "/inner/up").c_str()), 0);
  MountTable mounts;
  const std::string around = mounts.MountOf(folder.path());

  EXPECT_EQ(Walk(mounts, folder / "via/inner/file"), (Mounts{around, point}));
  EXPECT_EQ(Walk(mounts, folder / "via"), (Mounts{around, point}));  // the mount's own root
  EXPECT_EQ(Walk(mounts, folder / "plain/file"), (Mounts{around}));
  // A relative link inside the mount, then ".." out of the folder the link leads to.
  EXPECT_EQ(Walk(mounts, folder / "via/inner/up/../.."), (Mounts{around, point, around}));
  // Refused, the walk stops there and says so.
  EXPECT_EQ(Walk(mounts, folder / "via/inner/file", 1), (Mounts{around}));
  EXPECT_FALSE(WalkMounts(mounts, folder / "via/inner", [](const std::string&) { return false; }));
}

TEST(WalkMounts, ALinkLoopEnds) {
  const TempFolder folder;
  ASSERT_EQ(symlink("b", (folder / "a").c_str()), 0);
  ASSERT_EQ(symlink("a", (folder / "b").c_str()), 0);
  MountTable mounts;
  EXPECT_TRUE(WalkMounts(mounts, folder / "a/x", [](const std::string&) { return true; }));
}

}  // namespace
}  // namespace zelvan
