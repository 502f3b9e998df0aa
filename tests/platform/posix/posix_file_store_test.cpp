#include "platform/posix/posix_file_store.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/file_errors.h"
#include "core/history.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/as_other_process.h"
#include "support/file_store_contract.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::InChildProcess;
using support::ReadText;
using support::TempFolder;
using support::WriteText;

constexpr uid_t kNobody = 65534;

// The POSIX store under the cases every store shares.
struct PosixStoreContract {
  using Store = PosixFileStore;
  using Folder = TempFolder;
  static std::string ReadBytes(const std::string& path) { return ReadText(path); }
  static std::vector<std::string> FolderContent(const Folder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0700); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(FileStoreContract, FileStoreContract,
                               ::testing::Types<PosixStoreContract>);

class PosixFileStoreTest : public ::testing::Test {
 protected:
  // Every file in the history's folder: a leftover temporary file would show here.
  std::vector<std::string> FolderContent() const {
    return PosixStoreContract::FolderContent(folder);
  }
  // Runs a write in a child and returns the error text, or "ok".
  std::string WriteInChild(const std::string& bytes, bool unprivileged) {
    return InChildProcess(
        [&] {
          try {
            PosixFileStore().Write(path, bytes);
            return std::string("ok");
          } catch (const FileError& error) {
            return std::string(error.what());
          }
        },
        unprivileged);
  }

  TempFolder folder;
  std::string path = folder / "history";
  PosixFileStore store;
};

TEST_F(PosixFileStoreTest, WriteCreatesFolderAndPrivateFile) {
  const std::string nested = folder / "data/zelvan/history";
  store.Write(nested, "a\r\nb\r\n");
  EXPECT_EQ(ReadText(nested), "a\r\nb\r\n");
  struct stat info {};
  ASSERT_EQ(stat(nested.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_TRUE(store.IsFile(nested));
  EXPECT_EQ(store.Read(nested), "a\r\nb\r\n");
}

TEST_F(PosixFileStoreTest, LargeFileReadsWholeAndExact) {
  // Large enough for the readied huge-page buffer, and of an odd size.
  std::string bytes(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  WriteText(path, bytes);
  EXPECT_EQ(store.Read(path), bytes);
}

TEST_F(PosixFileStoreTest, ReadyingABlockLeavesItsBytesAndTheirNeighbours) {
  std::vector<unsigned char> memory(5 * 1024 * 1024);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i % 253);
  const std::vector<unsigned char> before = memory;
  store.PrepareBlock(memory.data() + 3, memory.size() - 4099);
  store.PrepareBlock(memory.data() + 1, 100);
  EXPECT_EQ(memory, before);
}

// The flags of the memory mapping that holds `address`, from /proc/self/smaps.
std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &begin, &end) == 2) {
      inside = begin <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line + " ";
    }
  }
  return "";
}

// A block in malloc's heap stays there once freed, as room for small blocks: no huge pages
// may be asked for it afterwards.
TEST_F(PosixFileStoreTest, ReadyingABlockLeavesNoHugePageAdviceBehind) {
  std::vector<char> memory(6 * 1024 * 1024);
  store.PrepareBlock(memory.data(), memory.size());
  const std::string flags = MappingFlags(memory.data() + memory.size() / 2);
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(flags.find(" hg "), std::string::npos) << flags;
}

TEST_F(PosixFileStoreTest, ReadOnlyFileStaysUnchangedEvenForRoot) {
  WriteText(path, "keep\r\n");
  chmod(path.c_str(), 0444);
  try {
    store.Write(path, "new\r\n");
    FAIL() << "the write went through";
  } catch (const FileCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". Permission denied");
  }
  EXPECT_EQ(ReadText(path), "keep\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(PosixFileStoreTest, HistoryNameThatIsAFolder) {
  mkdir(path.c_str(), 0755);
  EXPECT_FALSE(store.IsFile(path));
  EXPECT_THROW(store.Read(path), FileOpenError);
  try {
    store.Write(path, "x\r\n");
    FAIL() << "the write went through";
  } catch (const FileCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(PosixFileStoreTest, MissingFileCannotBeOpened) {
  EXPECT_FALSE(store.IsFile(path));
  try {
    store.Read(path);
    FAIL();
  } catch (const FileOpenError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + path + "\". No such file or directory");
  }
}

TEST_F(PosixFileStoreTest, ShortWriteReportsStreamWriteErrorAndKeepsOldFile) {
  WriteText(path, "old\r\n");
  const std::string report = InChildProcess([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      PosixFileStore().Write(path, std::string(5000, 'x'));
      return std::string("ok");
    } catch (const FileError& error) {
      return std::string(error.what());
    }
  });
  EXPECT_EQ(report, "Stream write error");
  EXPECT_EQ(ReadText(path), "old\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

// A history is never written larger than a read takes in: a write past the limit is refused as
// the read refuses such a file, before a byte is written; one of the limit is written. The
// bytes are pages never touched, and the child may write 1000 bytes of them at most.
TEST_F(PosixFileStoreTest, AWritePastTheSizeLimitIsRefusedUnwritten) {
  WriteText(path, "old\r\n");
  const std::size_t size = kHistoryFileLimit + 1;
  void* const pages =
      mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  const auto writeInChild = [&](std::size_t length) {
    return InChildProcess([&] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1000, 1000};
      setrlimit(RLIMIT_FSIZE, &limit);
      try {
        PosixFileStore().Write(path, std::string_view(static_cast<const char*>(pages), length));
        return std::string("ok");
      } catch (const FileError& error) {
        return std::string(error.what());
      }
    });
  };
  EXPECT_EQ(writeInChild(size),
            "Cannot open file \"" + path + "\". File too large for a history: over 1 GiB");
  EXPECT_EQ(writeInChild(size - 1), "Stream write error");  // written, up to the child's limit
  munmap(pages, size);
  EXPECT_EQ(ReadText(path), "old\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(PosixFileStoreTest, FolderThatCannotBeWrittenKeepsOldFile) {
  WriteText(path, "old\r\n");
  chmod(path.c_str(), 0644);
  chmod(folder.path().c_str(), 0555);
  // The user's own folder and file, which the user may not write.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
  }
  const std::string report = WriteInChild("new\r\n", true);
  EXPECT_EQ(report, "Cannot create file \"" + path + "\". Permission denied");
  EXPECT_EQ(ReadText(path), "old\r\n");
  // Recording takes the lock first; the folder's refusal is still the reason given.
  const std::string recorded = InChildProcess(
      [&] {
        PosixFileStore files;
        Utf8TextRules text;
        History history(files, text, path);
        try {
          history.LoadHistory();
          history.RecordCommand("new");
          return std::string("ok");
        } catch (const FileError& error) {
          return std::string(error.what());
        }
      },
      true);
  EXPECT_EQ(recorded, "Cannot create file \"" + path + "\". Permission denied");
}

TEST_F(PosixFileStoreTest, UnreadableHistoryIsNeverReplacedByAShorterList) {
  WriteText(path, "one\r\ntwo\r\n");
  chmod(path.c_str(), 0000);
  // The user's own folder and file, which the user may not read.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
  }
  const std::string report = InChildProcess(
      [&] {
        PosixFileStore files;
        Utf8TextRules text;
        History history(files, text, path);
        std::string seen;
        try {
          history.LoadHistory();
        } catch (const FileError& error) {
          seen += error.what() + std::string("|");
        }
        try {
          history.RecordCommand("three");
        } catch (const FileError& error) {
          seen += error.what();
        }
        return seen;
      },
      true);
  const std::string message = "Cannot open file \"" + path + "\". Permission denied";
  EXPECT_EQ(report, message + "|" + message);
  EXPECT_EQ(ReadText(path), "one\r\ntwo\r\n");
}

// Holds the history's lock the way another copy of the program does.
class OtherCopysLock {
 public:
  explicit OtherCopysLock(const std::string& lockPath)
      : fd_(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherCopysLock() { close(fd_); }

 private:
  int fd_;
};

TEST_F(PosixFileStoreTest, LockHeldByAnotherCopyIsReportedAfterASecondAndNothingIsWritten) {
  Utf8TextRules text;
  History history(store, text, path);
  WriteText(path, "a\r\n");
  history.LoadHistory();
  OtherCopysLock other(folder / ".history.lock");
  const auto started = std::chrono::steady_clock::now();
  try {
    history.RecordCommand("b");
    FAIL() << "recorded without the lock";
  } catch (const FileCreateError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + path + "\". Resource temporarily unavailable");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_EQ(ReadText(path), "a\r\n");
}

// The user or a cleaning tool removes the lock file while this copy holds the lock, and
// another copy may lock a new one: this copy's write must not go through beside the other's.
TEST_F(PosixFileStoreTest, LockFileRemovedWhileHeldStopsTheWrite) {
  for (const bool otherCopyLocks : {false, true}) {
    SCOPED_TRACE(otherCopyLocks ? "another copy locked a new lock file" : "lock file removed");
    WriteText(path, "a\r\n");
    auto lock = store.Lock(path);
    std::filesystem::remove(folder / ".history.lock");
    std::optional<OtherCopysLock> other;
    if (otherCopyLocks) other.emplace(folder / ".history.lock");
    try {
      store.Write(path, "b\r\n");
      ADD_FAILURE() << "written without the lock";
    } catch (const FileCreateError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot create file \"" + path + "\". Resource temporarily unavailable");
    }
    EXPECT_EQ(ReadText(path), "a\r\n");
    for (const auto& name : FolderContent()) EXPECT_EQ(name.find(".zelvan-"), std::string::npos);

    other.reset();
    lock.reset();
    lock = store.Lock(path);
    EXPECT_NO_THROW(store.Write(path, "c\r\n"));
    lock.reset();
    std::filesystem::remove(folder / ".history.lock");
  }
}

TEST_F(PosixFileStoreTest, SomethingInTheLockFilesPlaceIsNamedInTheReport) {
  const std::string lockPath = folder / ".history.lock";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  for (const auto& [name, make] : std::vector<Case>{
           {"folder", [&] { std::filesystem::create_directory(lockPath); }},
           {"link", [&] { std::filesystem::create_symlink("elsewhere", lockPath); }}}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(lockPath);
    make();
    try {
      store.Lock(path);
      ADD_FAILURE() << "the lock was had";
    } catch (const FileCreateError& error) {
      EXPECT_NE(std::string(error.what()).find(lockPath), std::string::npos) << error.what();
    }
  }
}

int WithoutFlock(int) { return ENOLCK; }

std::string ThisHost() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// Where flock fails with ENOLCK (NFS without its lock service, some FUSE and SMB mounts), the
// lock is a file made beside the history that only one copy can create: records go through,
// a second copy waits for the first, and the file goes with the lock.
TEST_F(PosixFileStoreTest, WithoutFlockTheLockIsAFileOnlyOneCopyMakes) {
  store.LockWith(WithoutFlock);
  Utf8TextRules text;
  History history(store, text, path);
  history.LoadHistory();
  history.RecordCommand("a");
  history.RecordCommand("b");
  EXPECT_EQ(ReadText(path), "a\r\nb\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / ".history.lock.held"));

  PosixFileStore other;
  other.LockWith(WithoutFlock);
  auto held = other.Lock(path);
  EXPECT_TRUE(std::filesystem::exists(folder / ".history.lock.held"));
  const auto started = std::chrono::steady_clock::now();
  try {
    history.RecordCommand("c");
    ADD_FAILURE() << "recorded beside another copy's lock";
  } catch (const FileCreateError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + path + "\". Resource temporarily unavailable");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held.reset();
  });
  history.RecordCommand("c");
  release.join();
  EXPECT_EQ(ReadText(path), "a\r\nb\r\nc\r\n");

  // A removed lock file stops the write of the copy that held it, as with flock.
  auto lock = store.Lock(path);
  std::filesystem::remove(folder / ".history.lock.held");
  auto taken = other.Lock(path);
  EXPECT_THROW(store.Write(path, "lost\r\n"), FileCreateError);
  lock.reset();
  EXPECT_TRUE(std::filesystem::exists(folder / ".history.lock.held"));  // the other copy's
  taken.reset();
  EXPECT_FALSE(std::filesystem::exists(folder / ".history.lock.held"));
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot.
std::string StartOf(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return field;
}

// How long ago this process started, in whole seconds.
int SecondsSinceStart() {
  double uptime = 0;
  std::istringstream(ReadText("/proc/uptime")) >> uptime;
  const double started = std::stod(StartOf(getpid())) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<int>(uptime - started);
}

// A lock file left by a copy that was killed is taken over: at once when its holder is known to
// be gone (its number free, or taken by a process started since), after a while when it cannot
// be told; never while its holder runs on this machine.
TEST_F(PosixFileStoreTest, WithoutFlockALockFileLeftBehindIsTakenOver) {
  store.LockWith(WithoutFlock);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  struct Case {
    const char* name;
    std::string holder;
    int ageSeconds;
    bool taken;
  };
  const std::string host = ThisHost();
  const std::string self = std::to_string(getpid()) + " " + host;
  for (const auto& [name, holder, ageSeconds, taken] : std::vector<Case>{
           {"a copy gone from this machine", std::to_string(gone) + " " + host + "\n", 0, true},
           {"a copy on another machine, long ago", "1 elsewhere.example\n", 600, true},
           {"a copy on another machine, just now", "1 elsewhere.example\n", 0, false},
           {"no holder written, long ago", "", 600, true},
           {"no holder written, just now", "", 0, false},
           {"no holder written, seconds ago", "", 10, true},
           {"a copy that runs here", self + " " + StartOf(getpid()) + "\n", 120, false},
           {"a copy that runs here, no start written", self + "\n", 0, false},
           {"a process started since took the number", self + " 1\n", 0, true},
           {"a process started since took the number, no start written", self + "\n",
            SecondsSinceStart() + 60, true}}) {
    SCOPED_TRACE(name);
    const std::string held = folder / ".history.lock.held";
    WriteText(held, holder);
    const timespec times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, held.c_str(), times, 0), 0);
    if (taken) {
      EXPECT_NO_THROW(store.Lock(path));
      EXPECT_FALSE(std::filesystem::exists(held));
    } else {
      EXPECT_THROW(store.Lock(path), FileCreateError);
      EXPECT_EQ(ReadText(held), holder);
    }
    std::filesystem::remove(held);
  }
}

TEST_F(PosixFileStoreTest, LockIsTakenOnceTheOtherCopyLetsGo) {
  auto first = store.Lock(path);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.reset();
  });
  EXPECT_NO_THROW(store.Lock(path));
  release.join();
}

struct LinkCase {
  const char* name;
  std::string link;    // the history path, a link
  std::string target;  // what the link says
  std::string file;    // the file the link ends at, from the test folder
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkedHistory : public PosixFileStoreTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedHistory, WriteReplacesTheTargetAndKeepsTheLink) {
  const LinkCase& c = GetParam();
  mkdir((folder / "dotfiles").c_str(), 0700);
  mkdir((folder / "data").c_str(), 0700);
  WriteText(folder / c.file, "old\r\n");
  ASSERT_EQ(symlink(c.target.c_str(), (folder / c.link).c_str()), 0);
  if (std::string(c.name) == "Chain") {
    ASSERT_EQ(symlink("dotfiles/history", (folder / "middle").c_str()), 0);
  }

  Utf8TextRules text;
  History history(store, text, folder / c.link);
  history.LoadHistory();
  history.RecordCommand("new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / c.link));
  EXPECT_EQ(ReadText(folder / c.file), "old\r\nnew\r\n");
  // The lock and the temporary files live beside the file, not beside the link.
  EXPECT_TRUE(std::filesystem::exists(folder / "dotfiles/.history.lock"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedHistory,
                         ::testing::Values(LinkCase{"Relative", "data/history",
                                                    "../dotfiles/history", "dotfiles/history"},
                                           LinkCase{"Chain", "data/history", "../middle",
                                                    "dotfiles/history"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PosixFileStoreTest, LinkLoopIsReportedAndLeftAlone) {
  ASSERT_EQ(symlink("loop2", (folder / "history").c_str()), 0);
  ASSERT_EQ(symlink("history", (folder / "loop2").c_str()), 0);
  EXPECT_THROW(store.Write(path, "x\r\n"), FileCreateError);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

// A pipe stands for any file of the system's (a link to /dev/null turns the history off): it
// reads as empty at once, and nothing is written into, locked beside or put in its place.
TEST_F(PosixFileStoreTest, HistoryLinkedToAPipeKeepsNothingAndReplacesNothing) {
  std::filesystem::create_directory(folder / "system");
  const std::string pipe = folder / "system/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink("system/pipe", path.c_str()), 0);

  EXPECT_EQ(store.Read(path), "");
  {
    const auto lock = store.Lock(path);
    store.Write(path, "secret\r\n");
  }
  store.RemoveLeftovers(path);

  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "system")) {
    beside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"pipe"});
}

TEST_F(PosixFileStoreTest, StartRemovesOnlyOldLeftoversAndOnlyWithTheLock) {
  const auto age = [&](const std::string& name, int seconds) {
    WriteText(folder / name, "partial");
    const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
  };
  WriteText(path, "a\r\n");
  age(".history.zelvan-Ab12Cd", 120);   // left by a killed writer
  age(".history.zelvan-Xy34Zw", 5);     // perhaps a write in progress
  age(".history.backup", 120);          // the user's own
  age("history.zelvan-Ab12Cd", 120);    // not ours
  age(".history.zelvan-Ab12Cde", 120);  // not ours

  {
    OtherCopysLock other(folder / ".history.lock");
    store.RemoveLeftovers(path);
    EXPECT_TRUE(std::filesystem::exists(folder / ".history.zelvan-Ab12Cd"));
  }
  store.RemoveLeftovers(path);
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{
                                 ".history.backup", ".history.lock", ".history.zelvan-Ab12Cde",
                                 ".history.zelvan-Xy34Zw", "history", "history.zelvan-Ab12Cd"}));
}

TEST_F(PosixFileStoreTest, StartInAFolderThatIsNotThereCreatesNothing) {
  store.RemoveLeftovers(folder / "data/zelvan/history");
  EXPECT_FALSE(std::filesystem::exists(folder / "data"));
}

int OpenDescriptors() {
  const auto listing = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<int>(std::distance(begin(listing), end(listing)));
}

// Every entry under `root`, with its owner, its mode and its content or link target: what a
// program that leaves it alone leaves unchanged.
std::string TreeOf(const std::string& root) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    std::string line = entry.path().string().substr(root.size()) + " uid " +
                       std::to_string(info.st_uid) + " mode " + std::to_string(info.st_mode);
    if (S_ISLNK(info.st_mode)) line += " -> " + std::filesystem::read_symlink(entry).string();
    if (S_ISREG(info.st_mode)) line += " holds " + ReadText(entry.path());
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string tree;
  for (const auto& line : lines) tree += line + "\n";
  return tree;
}

// Starts, records a command, writes, locks and tidies up at `path` as the program does, and
// tells how each went.
std::string EverythingAt(const std::string& path) {
  PosixFileStore files;
  Utf8TextRules text;
  History history(files, text, path);
  const auto attempt = [](const char* name, const std::function<void()>& step) {
    try {
      step();
      return std::string(name) + ": ok\n";
    } catch (const FileError& error) {
      return std::string(name) + ": " + error.what() + "\n";
    }
  };
  return attempt("start", [&] { history.LoadHistory(); }) +
         attempt("record", [&] { history.RecordCommand("new"); }) +
         attempt("write", [&] { files.Write(path, "new\r\n"); }) +
         attempt("lock", [&] { files.Lock(path); });
}

std::string Refusals(const std::string& path, bool readRefused) {
  const std::string owned = "\". Owned by another user\n";
  return "start: " + (readRefused ? "Cannot open file \"" + path + owned : "ok\n") +
         "record: Cannot create file \"" + path + owned + "write: Cannot create file \"" + path +
         owned + "lock: Cannot create file \"" + path + owned;
}

// Run as root with a user's home (sudo -E, su -m): nothing of the user's is read, replaced,
// made root's or created in, and a link of the user's leads nowhere.
TEST_F(PosixFileStoreTest, RootLeavesAnotherUsersFilesAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string home = folder / "home";
  const auto nobodys = [](const std::string& name, bool isFolder) {
    if (isFolder) {
      mkdir(name.c_str(), 0700);
    } else {
      WriteText(name, "mine\r\n");
      chmod(name.c_str(), 0600);
    }
    ASSERT_EQ(lchown(name.c_str(), kNobody, kNobody), 0);
  };
  nobodys(home, true);
  nobodys(home + "/data", true);
  nobodys(home + "/data/history", false);
  nobodys(home + "/empty", true);
  std::filesystem::create_directory(folder / "system");
  WriteText(folder / "system/passwd", "root:x:0:0\n");
  chmod((folder / "system/passwd").c_str(), 0644);
  std::filesystem::create_directory(folder / "links");
  ASSERT_EQ(symlink("../system/passwd", (folder / "links/history").c_str()), 0);
  ASSERT_EQ(lchown((folder / "links/history").c_str(), kNobody, kNobody), 0);

  struct Case {
    const char* name;
    std::string path;
    bool readRefused;
  };
  for (const auto& [name, history, readRefused] :
       std::vector<Case>{{"the user's history", home + "/data/history", true},
                         {"the user's folder without a history", home + "/empty/history", false},
                         {"the user's home without the data folders",
                          home + "/.local/share/zelvan/history", false},
                         {"the user's link to root's file", folder / "links/history", true}}) {
    SCOPED_TRACE(name);
    const std::string before = TreeOf(folder.path());
    EXPECT_EQ(EverythingAt(history), Refusals(history, readRefused));
    EXPECT_EQ(TreeOf(folder.path()), before);
  }
}

// Run as root, a link on the way to the history's folder that is not root's leads nowhere,
// even when the folder it names is root's own: a user could point it at any folder of root's.
TEST_F(PosixFileStoreTest, RootFollowsNoUsersLinkOnTheWayToTheHistory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string home = folder / "home";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  std::filesystem::create_directories(folder / "system/share/zelvan");
  const auto nobodysLink = [](const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), kNobody, kNobody), 0);
  };
  // A root-owned home and a nobody-owned one, each holding the links in turn.
  const std::string usersHome = folder / "users";
  ASSERT_EQ(mkdir(usersHome.c_str(), 0700), 0);
  ASSERT_EQ(lchown(usersHome.c_str(), kNobody, kNobody), 0);

  struct Case {
    const char* name;
    std::string link;
    std::string target;
  };
  const std::string system = folder / "system";
  for (const std::string& base : {home, usersHome}) {
    for (const auto& [name, link, target] : std::vector<Case>{
             {"~/.local", "/.local", system},
             {"~/.local/share", "/.local/share", system + "/share"},
             {"~/.local/share/zelvan", "/.local/share/zelvan", system + "/share/zelvan"}}) {
      SCOPED_TRACE(base + ": " + name);
      std::filesystem::remove_all(base + "/.local");
      std::filesystem::create_directories(base + "/.local/share");
      // The folders on the way are the home's owner's.
      const uid_t owner = base == home ? 0 : kNobody;
      ASSERT_EQ(lchown((base + "/.local").c_str(), owner, owner), 0);
      ASSERT_EQ(lchown((base + "/.local/share").c_str(), owner, owner), 0);
      std::filesystem::remove_all(base + link);
      nobodysLink(target, base + link);
      const std::string history = base + "/.local/share/zelvan/history";
      const std::string before = TreeOf(folder.path());
      EXPECT_EQ(EverythingAt(history), Refusals(history, false));
      EXPECT_EQ(TreeOf(folder.path()), before);
    }
  }
}

// Run as a user, a link of the user's own to a folder of root's that the user may write leads
// to no folder made there: folders are made only inside the user's own.
TEST_F(PosixFileStoreTest, FoldersAreMadeOnlyInsideTheUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string home = folder / "home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(lchown(home.c_str(), kNobody, kNobody), 0);
  std::filesystem::create_directory(folder / "shared");
  chmod((folder / "shared").c_str(), 0777);
  ASSERT_EQ(symlink((folder / "shared").c_str(), (home + "/.local").c_str()), 0);
  ASSERT_EQ(lchown((home + "/.local").c_str(), kNobody, kNobody), 0);
  const std::string history = home + "/.local/share/zelvan/history";
  const std::string before = TreeOf(folder.path());
  EXPECT_EQ(InChildProcess([&] { return EverythingAt(history); }, true), Refusals(history, false));
  EXPECT_EQ(TreeOf(folder.path()), before);

  // The user's own folder behind the user's own link takes the history, folders and all.
  std::filesystem::create_directory(folder / "mine");
  ASSERT_EQ(lchown((folder / "mine").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(unlink((home + "/.local").c_str()), 0);
  ASSERT_EQ(symlink((folder / "mine").c_str(), (home + "/.local").c_str()), 0);
  ASSERT_EQ(lchown((home + "/.local").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(InChildProcess(
                [&] {
                  PosixFileStore files;
                  files.Write(history, "mine\r\n");
                  return files.Read(history);
                },
                true),
            "mine\r\n");
  struct stat info {};
  ASSERT_EQ(stat((folder / "mine/share/zelvan").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// The home folder is taken as the system gives it: one reached through a folder of another
// user's (an automounted /home) takes the history all the same.
TEST_F(PosixFileStoreTest, AHomeReachedThroughAnotherUsersFolderTakesTheHistory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string others = folder / "others";
  ASSERT_EQ(mkdir(others.c_str(), 0755), 0);
  ASSERT_EQ(lchown(others.c_str(), kNobody, kNobody), 0);
  const std::string home = others + "/me";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  const std::string history = home + "/.local/share/zelvan/history";
  EXPECT_EQ(InChildProcess([&] {
              setenv("HOME", home.c_str(), 1);
              return EverythingAt(history);
            }),
            "start: ok\nrecord: ok\nwrite: ok\nlock: ok\n");
  EXPECT_EQ(ReadText(history), "new\r\n");
}

// A home folder that is not there is never made: the history's folders are made inside it only.
TEST_F(PosixFileStoreTest, AHomeThatIsNotThereIsNotMade) {
  const std::string home = folder / "gone";
  for (const std::string& history :
       {home + "/.local/share/zelvan/history", home + "/data/zelvan/history"}) {
    SCOPED_TRACE(history);
    const std::string report = InChildProcess([&] {
      setenv("HOME", home.c_str(), 1);
      return EverythingAt(history);
    });
    const std::string missing = "\". No such file or directory\n";
    EXPECT_EQ(report, "start: ok\nrecord: Cannot create file \"" + history + missing +
                          "write: Cannot create file \"" + history + missing +
                          "lock: Cannot create file \"" + history + missing);
    EXPECT_FALSE(std::filesystem::exists(home));
  }
}

// Run as a user, a history link of the user's own is followed only to the user's own file: a
// file of root's that the user may write is left alone, and so is a lock file of root's.
TEST_F(PosixFileStoreTest, AHistoryLinkIsFollowedOnlyToTheUsersOwnFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const auto nobodys = [](const std::string& name) {
    ASSERT_EQ(lchown(name.c_str(), kNobody, kNobody), 0);
  };
  std::filesystem::create_directory(folder / "shared");
  chmod((folder / "shared").c_str(), 0777);
  WriteText(folder / "shared/notes", "root's\n");
  chmod((folder / "shared/notes").c_str(), 0666);
  std::filesystem::create_directory(folder / "own");
  nobodys(folder / "own");
  ASSERT_EQ(symlink("../shared/notes", (folder / "own/history").c_str()), 0);
  nobodys(folder / "own/history");
  std::filesystem::create_directory(folder / "locked");
  nobodys(folder / "locked");
  WriteText(folder / "locked/.history.lock", "");
  chmod((folder / "locked/.history.lock").c_str(), 0644);

  const std::string before = TreeOf(folder.path());
  const std::string linked = folder / "own/history";
  EXPECT_EQ(InChildProcess([&] { return EverythingAt(linked); }, true), Refusals(linked, true));
  const std::string locked = folder / "locked/history";
  const std::string report = InChildProcess(
      [&] {
        PosixFileStore files;
        try {
          files.Lock(locked);
          return std::string("locked");
        } catch (const FileError& error) {
          return std::string(error.what());
        }
      },
      true);
  EXPECT_EQ(report, "Cannot create file \"" + locked + "\". Owned by another user");
  EXPECT_EQ(TreeOf(folder.path()), before);

  // The user's own file behind the user's own link is written, in its place.
  std::filesystem::create_directory(folder / "own/dotfiles");
  nobodys(folder / "own/dotfiles");
  ASSERT_EQ(symlink("dotfiles/history", (folder / "own/linked").c_str()), 0);
  nobodys(folder / "own/linked");
  EXPECT_EQ(InChildProcess(
                [&] {
                  PosixFileStore files;
                  const auto lock = files.Lock(folder / "own/linked");
                  files.Write(folder / "own/linked", "mine\r\n");
                  return files.Read(folder / "own/linked");
                },
                true),
            "mine\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "own/linked"));
  EXPECT_EQ(ReadText(folder / "own/dotfiles/history"), "mine\r\n");
}

// Run as root, a user swaps the history's name between a file of the user's and a link of the
// user's to a file only root may read, as fast as the user can, in the user's own folder and in
// a sticky folder anyone may write in: root never reads the file the link leads to.
TEST_F(PosixFileStoreTest, RootNeverReadsTheFileALinkSwappedInLeadsTo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string secret = folder / "secret";
  WriteText(secret, "root's secret\r\n");
  chmod(secret.c_str(), 0600);
  for (const bool sticky : {false, true}) {
    SCOPED_TRACE(sticky ? "a sticky folder" : "the user's folder");
    const std::string place = folder / (sticky ? "sticky" : "users");
    ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
    if (sticky) {
      chmod(place.c_str(), 01777);
    } else {
      ASSERT_EQ(lchown(place.c_str(), kNobody, kNobody), 0);
    }
    const std::string history = place + "/history";
    const pid_t swapper = fork();
    if (swapper == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
      const std::string link = place + "/link.new";
      const std::string file = place + "/file.new";
      for (;;) {
        if (symlink(secret.c_str(), link.c_str()) == 0) rename(link.c_str(), history.c_str());
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
          const ssize_t ignored = write(fd, "mine\r\n", 6);
          (void)ignored;
          close(fd);
          rename(file.c_str(), history.c_str());
        }
      }
    }
    ASSERT_GT(swapper, 0);
    int leaked = 0;
    int reads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Enough reads that the race, one read in about a hundred before, shows many times.
    while (reads < 20000 && std::chrono::steady_clock::now() < deadline) {
      try {
        if (store.Read(history).find("secret") != std::string::npos) ++leaked;
      } catch (const FileError&) {
      }
      ++reads;
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(leaked, 0) << "of " << reads << " reads";
    std::filesystem::remove_all(place);
  }
}

// The links in /proc/self/fd to files under `folder` that have been removed.
std::vector<std::string> RemovedFilesHeld(const std::string& folder) {
  std::vector<std::string> held;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(folder) && target.ends_with(" (deleted)")) {
      held.push_back(target);
    }
  }
  return held;
}

// A history that another copy replaced must not live on in this one's stamp, holding its disk
// space and its file system busy; the stamp still tells the new file from the old.
TEST_F(PosixFileStoreTest, StampHoldsNoFileOpen) {
  store.Write(path, "a\r\n");
  const int before = OpenDescriptors();
  {
    const FileStamp stamp = store.Stamp(path);
    const FileStamp copy = stamp;
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(WriteInChild("b\r\n", false), "ok");
    EXPECT_EQ(RemovedFilesHeld(folder.path()), std::vector<std::string>{});
    EXPECT_NE(store.Stamp(path), stamp);
    EXPECT_EQ(copy, stamp);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_FALSE(store.Stamp(folder / "none").exists);
  mkdir((folder / "folder").c_str(), 0700);
  EXPECT_FALSE(store.Stamp(folder / "folder").exists);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace zelvan
