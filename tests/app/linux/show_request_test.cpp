#include "app/linux/show_request.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/linux/show_request_rules.h"
#include "support/as_other_process.h"
#include "support/qt_wait.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

extern char** environ;

namespace zelvan {
namespace {

using support::RunEventsFor;
using support::RunEventsUntil;

using support::ScopedEnv;

// Whether the server listens on the socket; the problem it met when it does not.
::testing::AssertionResult Listens(ShowRequestServer& server, const QString& socketPath) {
  const ListenOutcome listened = server.Listen(socketPath);
  if (listened.result == ListenOutcome::Listening) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << listened.problem.toStdString();
}

constexpr uid_t kNobody = 65534;

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
  return address;
}

// A client connected without waiting; -1 when the server's queue of connections is full.
int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un address = Address(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A socket bound at `path` that listens with `backlog` and never reads: a copy that hangs. With
// a negative backlog it does not listen at all: the file a killed copy leaves behind.
int RawServer(const std::string& path, int backlog) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = Address(path);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  if (backlog >= 0) {
    EXPECT_EQ(listen(fd, backlog), 0);
  }
  return fd;
}

// Whether the server closed the connection, read or not; it never writes.
bool ClosedByPeer(int fd) {
  char byte;
  const ssize_t got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

unsigned Mode(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
}

std::string MakeFolder(const std::string& path, mode_t mode) {
  EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  EXPECT_EQ(chmod(path.c_str(), mode), 0);  // past the umask
  return path;
}

class ShowRequestTest : public ::testing::Test {
 protected:
  // A runtime folder is the user's alone.
  ShowRequestTest() { chmod(folder_.path().c_str(), 0700); }

  std::string Path() const { return folder_ / "zelvan.socket"; }
  QString SocketPath() const { return QString::fromStdString(Path()); }

  std::function<void(const std::string&)> Record() {
    return [this](const std::string& token) { shown_.push_back(token); };
  }

  // A folder below the test's whose socket path would not fit a socket's address.
  std::string FolderTooLongForASocket() const {
    std::string folder = folder_.path();
    while (folder.size() < 120) folder = MakeFolder(folder + "/deeper-and-deeper", 0700);
    return folder;
  }

  // Asks from another thread, as `zelvan --show` does from another process, while this one
  // serves.
  ShowRequestOutcome Ask(const std::string& token, uid_t peer = geteuid()) {
    auto asked = std::async(std::launch::async, [socket = SocketPath(), token, peer] {
      return SendShowRequest(socket, token, peer);
    });
    RunEventsUntil(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20000);
    return asked.get();
  }

  int RawClient() const {
    const int fd = Connect(Path());
    EXPECT_GE(fd, 0);
    return fd;
  }

  support::TempFolder folder_;
  std::vector<std::string> shown_;
  ShowRequestServer server_{Record()};
};

TEST_F(ShowRequestTest, RequestReachesTheRunningCopyWithItsToken) {
  ASSERT_TRUE(Listens(server_, SocketPath()));
  for (const std::string token : {"gnome-shell/zelvan/1234-TIME5678", ""}) {
    const ShowRequestOutcome asked = Ask(token);
    EXPECT_EQ(asked.result, ShowRequestOutcome::Shown) << asked.problem.toStdString();
  }
  ASSERT_TRUE(RunEventsUntil([&] { return shown_.size() == 2; }));
  EXPECT_EQ(shown_, (std::vector<std::string>{"gnome-shell/zelvan/1234-TIME5678", ""}));
}

TEST_F(ShowRequestTest, OnlyTheUserCanReachTheSocket) {
  ASSERT_TRUE(Listens(server_, SocketPath()));
  struct stat status {};
  ASSERT_EQ(stat(SocketPath().toLocal8Bit().constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 077, 0u);
}

TEST_F(ShowRequestTest, NoCopyRunning) {
  EXPECT_EQ(Ask("token").result, ShowRequestOutcome::NoCopy);
  EXPECT_FALSE(RunningCopyAnswers(SocketPath()));
  EXPECT_EQ(SendShowRequest(QString(), "token").result, ShowRequestOutcome::Failed);
}

// A later copy started without arguments only asks whether one answers: nothing is shown,
// and it neither takes the socket from the running copy nor removes it when it ends.
TEST_F(ShowRequestTest, ASecondCopyNeitherShowsNorTakesTheSocket) {
  ASSERT_TRUE(Listens(server_, SocketPath()));
  {
    ShowRequestServer second([](const std::string&) { FAIL() << "the second copy was asked"; });
    EXPECT_TRUE(RunningCopyAnswers(SocketPath()));
    const ListenOutcome refused = second.Listen(SocketPath());
    EXPECT_NE(refused.result, ListenOutcome::Listening);
    EXPECT_TRUE(refused.problem.contains(SocketPath())) << refused.problem.toStdString();
    RunEventsFor(200);
    EXPECT_TRUE(shown_.empty());
  }
  EXPECT_EQ(Ask("").result, ShowRequestOutcome::Shown);
  EXPECT_TRUE(RunEventsUntil([&] { return shown_.size() == 1; }));
}

TEST_F(ShowRequestTest, SocketLeftByAKilledCopyIsTakenOver) {
  close(RawServer(Path(), -1));  // the file stays, nobody listens
  EXPECT_EQ(Ask("").result, ShowRequestOutcome::NoCopy);
  ASSERT_TRUE(Listens(server_, SocketPath()));
  EXPECT_EQ(Ask("").result, ShowRequestOutcome::Shown);
  EXPECT_TRUE(RunEventsUntil([&] { return shown_.size() == 1; }));
}

TEST_F(ShowRequestTest, PiecesMakeOneRequestAndForeignBytesNone) {
  ASSERT_TRUE(Listens(server_, SocketPath()));
  const int pieces = RawClient();
  ASSERT_EQ(write(pieces, "sh", 2), 2);
  RunEventsFor(100);
  ASSERT_EQ(write(pieces, "ow tok", 6), 6);
  RunEventsFor(100);
  EXPECT_TRUE(shown_.empty());  // no line break yet
  ASSERT_EQ(write(pieces, "en\n", 3), 3);
  ASSERT_TRUE(RunEventsUntil([&] { return shown_.size() == 1; }));
  EXPECT_EQ(shown_[0], "token");
  close(pieces);

  for (const std::string& bytes : {std::string("hide\n"), std::string(5000, 's')}) {
    const int client = RawClient();
    ASSERT_EQ(write(client, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(client);
  }
  const int unfinished = RawClient();  // the line ends with the connection
  ASSERT_EQ(write(unfinished, "show", 4), 4);
  close(unfinished);
  ASSERT_TRUE(RunEventsUntil([&] { return shown_.size() == 2; }));
  RunEventsFor(200);
  EXPECT_EQ(shown_, (std::vector<std::string>{"token", ""}));
}

// Where another user may have put a socket of theirs, neither end goes: the copy does not
// listen (nor removes what is there) and `zelvan --show` does not connect, and both say why.
TEST_F(ShowRequestTest, UnsafeRuntimeFolderIsNotUsed) {
  struct Unsafe {
    const char* name;
    std::function<std::string()> make;  // the runtime folder
    const char* reason;
    bool holdsSocket;  // a socket someone else put there waits for connections
  };
  std::vector<Unsafe> cases = {
      {"writable by its group", [&] { return MakeFolder(folder_ / "group", 0770); },
       "lets its group or others in (mode 0770", true},
      {"readable by its group", [&] { return MakeFolder(folder_ / "read", 0740); }, "mode 0740",
       true},
      {"open to others", [&] { return MakeFolder(folder_ / "others", 0701); }, "mode 0701", true},
      {"a symbolic link to a safe folder",
       [&] {
         MakeFolder(folder_ / "safe", 0700);
         EXPECT_EQ(symlink("safe", (folder_ / "link").c_str()), 0);
         return folder_ / "link";
       },
       "is a symbolic link", true},
      {"not a folder",
       [&] {
         support::WriteText(folder_ / "file", "");
         return folder_ / "file";
       },
       "is not a folder", false},
      {"missing", [&] { return folder_ / "missing"; }, "No such file or directory", false},
  };
  if (geteuid() == 0) {  // only root can give a folder away
    cases.push_back({"another user's",
                     [&] {
                       const std::string folder = MakeFolder(folder_ / "theirs", 0700);
                       EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
                       return folder;
                     },
                     "belongs to user 65534", true});
  }
  for (const Unsafe& unsafe : cases) {
    SCOPED_TRACE(unsafe.name);
    const std::string runtime = unsafe.make();
    const std::string socketFile = runtime + "/zelvan.socket";
    const QString socketPath = QString::fromStdString(socketFile);
    const int theirs = unsafe.holdsSocket ? RawServer(socketFile, 16) : -1;

    ShowRequestServer server(Record());
    const ListenOutcome refused = server.Listen(socketPath);
    EXPECT_NE(refused.result, ListenOutcome::Listening);
    const std::string problem = refused.problem.toStdString();
    EXPECT_NE(problem.find(runtime), std::string::npos) << problem;
    EXPECT_NE(problem.find(unsafe.reason), std::string::npos) << problem;
    EXPECT_EQ(Exists(socketFile), unsafe.holdsSocket);  // theirs stays; none of ours appears

    const ShowRequestOutcome asked = SendShowRequest(socketPath, "secret");
    EXPECT_EQ(asked.result, ShowRequestOutcome::Failed);
    EXPECT_EQ(asked.problem.toStdString(), problem);
    if (theirs >= 0) {
      pollfd waiting{theirs, POLLIN, 0};
      EXPECT_EQ(poll(&waiting, 1, 0), 0) << "`zelvan --show` connected to a socket in the folder";
      close(theirs);
    }
  }
  const std::string mine = MakeFolder(folder_ / "mine", 0700);
  EXPECT_EQ(RuntimeFolderProblem(QString::fromStdString(mine)), QString());
  EXPECT_TRUE(RuntimeFolderProblem(QString::fromStdString(mine), geteuid() + 1)
                  .contains(QStringLiteral("belongs to user %1").arg(geteuid())));
  EXPECT_TRUE(shown_.empty());
}

// Where the file system cannot lock (ENOLCK, some network file systems), the socket's own bind
// decides: one copy listens, a second finds it answering, and a dead copy's file is taken over.
int NoLocks(int) { return ENOLCK; }

TEST_F(ShowRequestTest, WithoutLocksTheSocketsBindDecidesWhoListens) {
  close(RawServer(Path(), -1));  // a killed copy's file
  server_.LockWith(&NoLocks);
  ASSERT_TRUE(Listens(server_, SocketPath()));
  ShowRequestServer second([](const std::string&) { FAIL() << "the second copy was asked"; });
  second.LockWith(&NoLocks);
  const ListenOutcome refused = second.Listen(SocketPath());
  EXPECT_NE(refused.result, ListenOutcome::Listening);
  EXPECT_EQ(refused.result, ListenOutcome::AnotherCopyHolds) << refused.problem.toStdString();
  EXPECT_EQ(Ask("token").result, ShowRequestOutcome::Shown);
  EXPECT_TRUE(RunEventsUntil([&] { return shown_ == std::vector<std::string>{"token"}; }));
  EXPECT_EQ(Mode(Path()) & 0777, 0600u);
}

// Without locks a copy started beside a running one tries the socket first and hands it the
// request, rather than starting a second copy.
TEST_F(ShowRequestTest, WithoutLocksASecondCopyHandsItsRequestToTheRunningOne) {
  server_.LockWith(&NoLocks);
  ASSERT_TRUE(Listens(server_, SocketPath()));
  const QString path = SocketPath();
  auto claimed = std::async(std::launch::async, [path] {
    ShowRequestServer starting([](const std::string&) { ADD_FAILURE() << "the second listens"; });
    starting.LockWith(&NoLocks);
    return ListenOrHandOver(starting, path, "second", 3000).result;
  });
  EXPECT_TRUE(RunEventsUntil(
      [&] { return claimed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));
  EXPECT_EQ(claimed.get(), ShowSocketClaim::HandedOver);
  EXPECT_TRUE(RunEventsUntil([&] { return shown_ == std::vector<std::string>{"second"}; }));
}

// An $XDG_RUNTIME_DIR too long for a socket's address, and a <temp>/runtime-<user> of another
// user, leave the socket in a private folder of this user's named by the uid.
TEST_F(ShowRequestTest, ATooLongRuntimeFolderUsesAShortPrivateOne) {
  const std::string longFolder = FolderTooLongForASocket();
  ScopedEnv temp("TMPDIR", folder_.path().c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", longFolder.c_str());
  ::testing::internal::CaptureStderr();
  const QString path = ShowRequestSocketPath();
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string folder = folder_ / ("zelvan-" + std::to_string(geteuid()));
  EXPECT_EQ(path.toStdString(), folder + "/zelvan.socket");
  EXPECT_NE(said.find("too long"), std::string::npos) << said;
  EXPECT_EQ(Mode(folder), 0700u);
  ShowRequestServer server(Record());
  ASSERT_TRUE(Listens(server, path));
  auto asked = std::async(std::launch::async, [path] { return SendShowRequest(path, "t"); });
  RunEventsUntil(
      [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
  EXPECT_EQ(asked.get().result, ShowRequestOutcome::Shown);
}

// With TMPDIR as long as the runtime folder, the private folder goes in /tmp, where an address
// fits.
TEST_F(ShowRequestTest, ATemporaryFolderTooLongToo) {
  const std::string inTmp = "/tmp/zelvan-" + std::to_string(geteuid());
  struct stat before {};
  const bool wasThere = lstat(inTmp.c_str(), &before) == 0;
  const std::string longFolder = FolderTooLongForASocket();
  ScopedEnv temp("TMPDIR", longFolder.c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", longFolder.c_str());
  ::testing::internal::CaptureStderr();
  const QString path = ShowRequestSocketPath();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(path.toStdString().rfind("/tmp/zelvan-" + std::to_string(geteuid()), 0), 0u)
      << path.toStdString();
  {
    ShowRequestServer server(Record());
    EXPECT_TRUE(Listens(server, path));
  }
  if (!wasThere) rmdir(inTmp.c_str());  // the machine's own /tmp: leave it as it was
}

TEST_F(ShowRequestTest, ARuntimeFolderOfAnotherUserIsSaidAndLeftForAPrivateOne) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  ScopedEnv temp("TMPDIR", folder_.path().c_str());
  // The socket goes in this user's private folder, and why is said.
  const auto passedOver = [this](const std::string& taken) {
    ::testing::internal::CaptureStderr();
    const QString path = ShowRequestSocketPath();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(path.toStdString(), folder_ / "zelvan-0/zelvan.socket");
    EXPECT_NE(said.find(taken + " belongs to user 65534"), std::string::npos) << said;
    ShowRequestServer server(Record());
    EXPECT_TRUE(Listens(server, path));
  };
  {
    SCOPED_TRACE("another user's $XDG_RUNTIME_DIR, as `sudo -E` leaves it");
    const std::string theirs = MakeFolder(folder_ / "run-user-65534", 0700);
    ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", theirs.c_str());
    passedOver(theirs);
  }
  SCOPED_TRACE("another user's <temp>/runtime-<user>");
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string taken = MakeFolder(folder_ / (std::string("runtime-") + user->pw_name), 0700);
  ASSERT_EQ(chown(taken.c_str(), kNobody, kNobody), 0);
  passedOver(taken);
}

// Another user can make <temp>/zelvan-<uid> first, in a temporary folder open to all, to get
// this user's socket and token. The socket then goes in a folder of this user's that no one
// else can make or take (which is said), and `zelvan --show` finds it there and reaches the
// running copy, whether the runtime folder was too long or another user's too.
TEST_F(ShowRequestTest, ATakenPrivateFolderIsSaidAndLeftForOneNoOtherUserCanTake) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(chmod(folder_.path().c_str(), 0711), 0);  // the other user reaches the temp folder
  const std::string temp = MakeFolder(folder_ / "tmp", 01777);
  const std::string taken = temp + "/zelvan-" + std::to_string(geteuid());
  // The other user takes the name, and ones of the form a folder of this user's would have.
  ASSERT_EQ(support::InChildProcess(
                [&] {
                  const bool made = mkdir(taken.c_str(), 0777) == 0 &&
                                    chmod(taken.c_str(), 0777) == 0 &&
                                    mkdir((taken + ".aaaaaa").c_str(), 0700) == 0 &&
                                    symlink(taken.c_str(), (taken + ".000000").c_str()) == 0;
                  return std::string(made ? "taken" : std::strerror(errno));
                },
                true),
            "taken");
  const std::string longFolder = MakeFolder(folder_ / std::string(110, 'l'), 0700);
  const std::string runtimeOfUser = MakeFolder(temp + "/runtime-" + user->pw_name, 0700);
  ASSERT_EQ(chown(runtimeOfUser.c_str(), kNobody, kNobody), 0);
  ScopedEnv temporary("TMPDIR", temp.c_str());
  std::string used;  // the folder the first case settles on, which the second keeps
  for (const char* runtime : {longFolder.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(runtime != nullptr ? "a runtime folder too long" : "another user's runtime-");
    ScopedEnv variable("XDG_RUNTIME_DIR", runtime);
    ::testing::internal::CaptureStderr();
    const std::string path = ShowRequestSocketPath().toStdString();
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string folder = path.substr(0, path.rfind('/'));
    EXPECT_EQ(folder.rfind(taken + ".", 0), 0u) << folder;
    EXPECT_NE(folder, taken + ".aaaaaa");
    EXPECT_NE(folder, taken + ".000000");
    EXPECT_NE(said.find("goes in " + folder), std::string::npos) << said;
    if (used.empty()) {  // said once a run
      used = folder;
      EXPECT_NE(said.find(taken + " belongs to user 65534"), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find(runtimeOfUser + " belongs to user 65534"), std::string::npos) << said;
    }
    EXPECT_EQ(folder, used);
    struct stat status {};
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(ShowRequestSocketPath().toStdString(), path);

    std::vector<std::string> shown;
    ShowRequestServer server([&shown](const std::string& token) { shown.push_back(token); });
    ASSERT_TRUE(Listens(server, QString::fromStdString(path)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));  // a copy started by mistake fails at once
    }
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(temp));
    if (runtime != nullptr) {
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    } else {
      environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("through"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZELVAN_PROGRAM), {QStringLiteral("--show")});
    const bool finished = RunEventsUntil([&] { return program.state() == QProcess::NotRunning; },
                                         kShowRequestTimeoutMs + 15000);
    if (!finished) {
      program.kill();
      program.waitForFinished();
    }
    ASSERT_TRUE(finished);
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors;
    EXPECT_NE(errors.find(taken + " belongs to user 65534"), std::string::npos) << errors;
    EXPECT_TRUE(RunEventsUntil([&] { return !shown.empty(); })) << errors;
    EXPECT_EQ(shown, std::vector<std::string>{"through"});
  }
  EXPECT_TRUE(std::filesystem::is_empty(taken)) << "something of this user's went in the other's";
}

// $XDG_RUNTIME_DIR as it is; unset or relative, the folder Qt uses then, made user-only, and
// an existing one is checked as it is rather than mended.
TEST_F(ShowRequestTest, RuntimeFolderIsXdgRuntimeDirOrQtsFallback) {
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4321/");
    EXPECT_EQ(ShowRequestSocketPath(), QStringLiteral("/run/user/4321/zelvan.socket"));
  }
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  ScopedEnv temp("TMPDIR", folder_.path().c_str());
  const std::string fallback = folder_ / (std::string("runtime-") + user->pw_name);
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
    SCOPED_TRACE(value != nullptr ? value : "unset");
    ScopedEnv runtime("XDG_RUNTIME_DIR", value);
    EXPECT_EQ(ShowRequestSocketPath().toStdString(), fallback + "/zelvan.socket");
    struct stat status {};
    ASSERT_EQ(lstat(fallback.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, geteuid());
    ShowRequestServer server(Record());
    EXPECT_TRUE(Listens(server, ShowRequestSocketPath()));
  }
  ASSERT_EQ(chmod(fallback.c_str(), 0777), 0);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ShowRequestServer server(Record());
  const ListenOutcome refused = server.Listen(ShowRequestSocketPath());
  EXPECT_NE(refused.result, ListenOutcome::Listening);
  EXPECT_TRUE(refused.problem.contains(QStringLiteral("mode 0777")))
      << refused.problem.toStdString();
  EXPECT_EQ(Mode(fallback), 0777u);
}

// The program itself: `zelvan --show` says on stderr why it does not ask, and fails, rather
// than start a copy of its own or wait for ever.
TEST_F(ShowRequestTest, ProgramSaysWhyItCannotAsk) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the runtime folder
    const char* reason;
  };
  std::vector<int> sockets;
  const std::vector<Case> cases = {
      {"runtime folder writable by others", [&] { return MakeFolder(folder_ / "open", 0777); },
       "lets its group or others in (mode 0777"},
      {"runtime folder a symbolic link",
       [&] {
         MakeFolder(folder_ / "safe", 0700);
         EXPECT_EQ(symlink("safe", (folder_ / "link").c_str()), 0);
         return folder_ / "link";
       },
       "is a symbolic link"},
      {"copy that never takes the request",
       [&] {
         const std::string folder = MakeFolder(folder_ / "stuck", 0700);
         sockets.push_back(RawServer(folder + "/zelvan.socket", 16));
         return folder;
       },
       "did not take the request"},
  };
  MakeFolder(folder_ / "home", 0700);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string runtime = each.make();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));  // a copy started by mistake fails at once
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(folder_ / "home"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder_ / "home"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZELVAN_PROGRAM), {QStringLiteral("--show")});
    const bool finished = program.waitForFinished(kShowRequestTimeoutMs + 15000);
    if (!finished) program.kill();
    ASSERT_TRUE(finished);
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << errors;
    EXPECT_NE(errors.find("zelvan --show: " + runtime), std::string::npos) << errors;
    EXPECT_NE(errors.find(each.reason), std::string::npos) << errors;
  }
  for (const int fd : sockets) close(fd);
}

// A copy that hangs cannot hang `zelvan --show`: it gives up after its timeout and says so.
TEST_F(ShowRequestTest, AskingGivesUpOnACopyThatDoesNotTakeTheRequest) {
  struct Stuck {
    const char* name;
    int backlog;
    bool accepts;
  };
  for (const Stuck& stuck : {Stuck{"accepts and never reads", 16, true},
                             Stuck{"never accepts, its queue full", 0, false}}) {
    SCOPED_TRACE(stuck.name);
    const std::string path = folder_ / (std::string("stuck-") + (stuck.accepts ? "a" : "q"));
    const int server = RawServer(path, stuck.backlog);
    std::vector<int> held;
    for (int fd; !stuck.accepts && held.size() < 100 && (fd = Connect(path)) >= 0;) {
      held.push_back(fd);
    }
    auto asked = std::async(std::launch::async, [&path] {
      return SendShowRequest(QString::fromStdString(path), "token");
    });
    if (stuck.accepts) {
      pollfd waiting{server, POLLIN, 0};
      EXPECT_EQ(poll(&waiting, 1, 15000), 1);
      if (waiting.revents & POLLIN) held.push_back(accept(server, nullptr, nullptr));
    }
    const bool done = asked.wait_for(std::chrono::milliseconds(kShowRequestTimeoutMs + 15000)) ==
                      std::future_status::ready;
    close(server);  // wakes a client that would wait for ever
    for (const int fd : held) close(fd);
    ASSERT_TRUE(done) << "`zelvan --show` hung";
    const ShowRequestOutcome outcome = asked.get();
    EXPECT_EQ(outcome.result, ShowRequestOutcome::Failed);
    EXPECT_TRUE(outcome.problem.contains(QStringLiteral("did not take the request")))
        << outcome.problem.toStdString();
  }
}

// A client that says nothing, or not a whole line, is closed once its time is up, and the
// running copy goes on serving.
TEST_F(ShowRequestTest, SilentClientsAreClosedAfterTwoSeconds) {
  ASSERT_TRUE(Listens(server_, SocketPath()));
  QElapsedTimer clock;
  clock.start();
  const int silent = RawClient();
  const int unfinished = RawClient();
  ASSERT_EQ(write(unfinished, "show", 4), 4);
  ASSERT_TRUE(RunEventsUntil([&] { return ClosedByPeer(silent) && ClosedByPeer(unfinished); },
                             ShowRequestServer::kRequestTimeoutMs + 15000));
  EXPECT_GE(clock.elapsed(), ShowRequestServer::kRequestTimeoutMs * 3 / 4);  // not before
  EXPECT_TRUE(shown_.empty());
  close(silent);
  close(unfinished);
  EXPECT_EQ(Ask("").result, ShowRequestOutcome::Shown);
}

// However many clients connect and say nothing, a request is taken: beyond the cap the client
// that has waited longest is closed (after a last look at what it sent), so that no number of
// them holds more descriptors, and the one that asks is never closed unread.
TEST_F(ShowRequestTest, IdleConnectionsNeverCostARequest) {
  constexpr int kClients = 300;
  constexpr int kCap = static_cast<int>(ShowRequestServer::kMaxConnections);
  ShowRequestServer server(Record(), geteuid(), 600000);  // none runs out of time here
  ASSERT_TRUE(Listens(server, SocketPath()));
  const int before = OpenDescriptors();
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) {
    int fd = -1;
    ASSERT_TRUE(RunEventsUntil([&] { return (fd = Connect(Path())) >= 0; }));
    clients.push_back(fd);
  }
  const auto closed = [&] { return std::count_if(clients.begin(), clients.end(), ClosedByPeer); };
  ASSERT_TRUE(RunEventsUntil([&] { return closed() >= kClients - kCap; }, 15000)) << closed();
  for (int i = kClients - kCap; i < kClients; ++i) EXPECT_FALSE(ClosedByPeer(clients[i])) << i;
  EXPECT_LE(OpenDescriptors(), before + kClients + kCap);

  for (int i = 0; i < 3; ++i) {
    const ShowRequestOutcome asked = Ask("taken");
    EXPECT_EQ(asked.result, ShowRequestOutcome::Shown) << asked.problem.toStdString();
  }
  for (const int fd : std::exchange(clients, {})) close(fd);

  // A request sent before the copy got round to it, among hundreds of silent clients that came
  // after it, is read all the same.
  const int early = RawClient();
  const std::string request = FormatShowRequest("early");
  ASSERT_EQ(send(early, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  for (int i = 0; i < kClients; ++i) clients.push_back(RawClient());
  EXPECT_TRUE(RunEventsUntil([&] { return ClosedByPeer(early); }));
  close(early);
  for (const int fd : clients) close(fd);
  RunEventsFor(100);
  EXPECT_EQ(shown_, (std::vector<std::string>{"taken", "taken", "taken", "early"}));
}

struct BurstOutcome {
  int shown = 0;    // the server read the request and closed the connection
  int refused = 0;  // closed unread
  int late = 0;     // not taken within the time `zelvan --show` waits
};

// `total` requests sent as `zelvan --show` sends them, up to `atOnce` connected at a time, from
// one thread: each is sent whole the moment it connects, then waits for the server to close.
BurstOutcome SendBurst(const std::string& path, int total, int atOnce) {
  using Clock = std::chrono::steady_clock;
  BurstOutcome outcome;
  const std::string request = FormatShowRequest("");
  std::vector<pollfd> waiting;
  std::vector<Clock::time_point> started;
  int begun = 0;
  const auto end = Clock::now() + std::chrono::seconds(120);
  while ((begun < total || !waiting.empty()) && Clock::now() < end) {
    while (begun < total && static_cast<int>(waiting.size()) < atOnce) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      const sockaddr_un address = Address(path);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);  // the queue is full: again when some have been taken
        break;
      }
      if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(request.size())) {
        ++outcome.refused;
        close(fd);
      } else {
        waiting.push_back({fd, POLLIN, 0});
        started.push_back(Clock::now());
      }
      ++begun;
    }
    poll(waiting.data(), waiting.size(), 5);
    for (std::size_t i = waiting.size(); i-- > 0;) {
      bool done = false;
      if (waiting[i].revents != 0) {
        char byte;
        const ssize_t got = recv(waiting[i].fd, &byte, 1, MSG_DONTWAIT);
        if (got == 0) {
          ++outcome.shown;
          done = true;
        } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
          ++outcome.refused;
          done = true;
        }
      }
      if (!done && Clock::now() - started[i] > std::chrono::milliseconds(kShowRequestTimeoutMs)) {
        ++outcome.late;
        done = true;
      }
      if (done) {
        close(waiting[i].fd);
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        started.erase(started.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const pollfd& left : waiting) close(left.fd);
  outcome.late += total - outcome.shown - outcome.refused - outcome.late;
  return outcome;
}

// A burst of 10,000 requests, 1,000 at a time, while the window is shown (the first request
// keeps the copy busy for a while, as mapping the window does): every one is taken in time.
TEST_F(ShowRequestTest, ABurstOfRequestsWhileTheWindowShowsIsTakenWhole) {
  constexpr int kRequests = 10000;
  int shows = 0;
  ShowRequestServer server([&](const std::string&) {
    if (shows++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  ASSERT_TRUE(Listens(server, SocketPath()));
  auto burst =
      std::async(std::launch::async, [path = Path()] { return SendBurst(path, kRequests, 1000); });
  RunEventsUntil(
      [&] { return burst.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 150000);
  const BurstOutcome outcome = burst.get();
  EXPECT_EQ(outcome.shown, kRequests);
  EXPECT_EQ(outcome.refused, 0);
  EXPECT_EQ(outcome.late, 0);
  EXPECT_EQ(shows, kRequests);
}

// Both ends check who is on the other: a request of another user is closed unread, and the
// token goes to no copy of another user.
TEST_F(ShowRequestTest, AnotherUserIsRefusedOnBothEnds) {
  {
    ShowRequestServer strict(Record(), geteuid() + 1);
    ASSERT_TRUE(Listens(strict, SocketPath()));
    const ShowRequestOutcome asked = Ask("token");
    EXPECT_EQ(asked.result, ShowRequestOutcome::Failed);
    EXPECT_TRUE(asked.problem.contains(QStringLiteral("unread"))) << asked.problem.toStdString();
    const int raw = RawClient();
    ASSERT_EQ(write(raw, "show raw\n", 9), 9);
    EXPECT_TRUE(RunEventsUntil([&] { return ClosedByPeer(raw); }));
    close(raw);
    EXPECT_TRUE(shown_.empty());
  }
  ASSERT_TRUE(Listens(server_, SocketPath()));
  const ShowRequestOutcome asked = Ask("secret", geteuid() + 1);
  EXPECT_EQ(asked.result, ShowRequestOutcome::Failed);
  EXPECT_TRUE(asked.problem.contains(QStringLiteral("served by user %1").arg(geteuid())))
      << asked.problem.toStdString();
  EXPECT_EQ(Ask("mine").result, ShowRequestOutcome::Shown);  // a sign the server has read all
  ASSERT_TRUE(RunEventsUntil([&] { return !shown_.empty(); }));
  RunEventsFor(100);
  EXPECT_EQ(shown_, std::vector<std::string>{"mine"});
}

// The same with a real other user, which only root can be: a socket of theirs (moved into the
// user's folder) gets no token, and a client of theirs (let in by the mode bits) is refused.
TEST_F(ShowRequestTest, ARealOtherUserIsRefusedOnBothEnds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const support::TempFolder elsewhere;  // reachable by them, unlike the user's own folder
  const std::string theirs = MakeFolder(elsewhere / "theirs", 0777);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = fork();
  if (other == 0) {  // no test macros here: a forked copy of the test
    close(ready[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(theirs + "/socket");
    if (bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(server, 16) != 0 || write(ready[1], "r", 1) != 1) {
      _exit(1);
    }
    pause();  // listens until killed
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  const bool listening = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  const bool moved = listening && rename((theirs + "/socket").c_str(), Path().c_str()) == 0;
  const ShowRequestOutcome asked =
      moved ? SendShowRequest(SocketPath(), "secret") : ShowRequestOutcome{};
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  ASSERT_TRUE(listening);
  ASSERT_TRUE(moved);
  EXPECT_EQ(asked.result, ShowRequestOutcome::Failed);
  EXPECT_TRUE(asked.problem.contains(QStringLiteral("served by user %1").arg(kNobody)))
      << asked.problem.toStdString();

  unlink(Path().c_str());
  ASSERT_TRUE(Listens(server_, SocketPath()));
  ASSERT_EQ(chmod(folder_.path().c_str(), 0711), 0);  // past the check: let them reach it
  ASSERT_EQ(chmod(Path().c_str(), 0666), 0);
  auto report = std::async(std::launch::async, [path = Path()] {
    return support::InChildProcess(
        [&path] {
          const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
          const sockaddr_un address = Address(path);
          if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return std::string("cannot connect: ") + std::strerror(errno);
          }
          const timeval limit{10, 0};
          setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
          send(fd, "show secret\n", 12, MSG_NOSIGNAL);
          char byte;
          return recv(fd, &byte, 1, 0) < 0 && errno == EAGAIN ? std::string("held")
                                                              : std::string("closed");
        },
        true);
  });
  ASSERT_TRUE(RunEventsUntil(
      [&] { return report.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));
  EXPECT_EQ(report.get(), "closed");
  EXPECT_TRUE(shown_.empty());
}

// Who listens is decided under a lock the listening copy holds: while another holds it, the
// socket is neither taken nor removed, even one that does not answer yet.
TEST_F(ShowRequestTest, TheCopyHoldingTheLockKeepsTheSocket) {
  close(RawServer(Path(), -1));  // its socket, not listening yet
  const int lock = open((Path() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  const ListenOutcome refused = server_.Listen(SocketPath());
  EXPECT_NE(refused.result, ListenOutcome::Listening);
  EXPECT_TRUE(refused.problem.contains(QStringLiteral("another copy listens")))
      << refused.problem.toStdString();
  EXPECT_TRUE(Exists(Path()));
  close(lock);  // that copy ends
  ASSERT_TRUE(Listens(server_, SocketPath()));
  EXPECT_EQ(Ask("").result, ShowRequestOutcome::Shown);
}

// A program the copy starts outlives it without keeping its lock: the next copy listens.
TEST_F(ShowRequestTest, ProgramsStartedByTheCopyDoNotKeepItsLock) {
  auto first = std::make_unique<ShowRequestServer>(Record());
  ASSERT_TRUE(Listens(*first, SocketPath()));
  pid_t started = 0;
  char sleepName[] = "sleep";
  char seconds[] = "60";
  char* arguments[] = {sleepName, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&started, "sleep", nullptr, nullptr, arguments, environ), 0);
  // The spawn returns a moment before the new program has closed its inherited descriptors.
  const std::string lockFile = Path() + ".lock";
  const auto holdsLock = [&] {
    std::error_code error;
    const std::filesystem::directory_iterator fds("/proc/" + std::to_string(started) + "/fd",
                                                  error);
    if (error) return true;  // not to be seen yet
    for (const auto& fd : fds) {
      if (std::filesystem::read_symlink(fd.path(), error) == lockFile) return true;
    }
    return false;
  };
  EXPECT_TRUE(RunEventsUntil([&] { return !holdsLock(); })) << "the started program holds the lock";
  first.reset();
  ShowRequestServer next(Record());
  EXPECT_TRUE(Listens(next, SocketPath()));
  kill(started, SIGKILL);
  waitpid(started, nullptr, 0);
}

// A copy of the listener program on a pipe of the test's.
struct Copy {
  pid_t pid = -1;
  int output = -1;
  std::string pending;

  // The next line it prints, or "(none)" when none comes in time.
  std::string Line(const QDeadlineTimer& deadline = QDeadlineTimer(15000)) {
    for (;;) {
      if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return line;
      }
      pollfd readable{output, POLLIN, 0};
      const int left = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
      if (poll(&readable, 1, left) <= 0) return "(none)";
      char buffer[256];
      const ssize_t got = read(output, buffer, sizeof buffer);
      if (got <= 0) return "(none)";
      pending.append(buffer, static_cast<std::size_t>(got));
    }
  }
};

// With a token the copy starts as the program does: it listens, or hands the token over.
Copy StartCopy(const std::string& socketPath, int go, int end, std::string token = {}) {
  Copy copy;
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return copy;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, go, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, end, 3);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::string program = ZELVAN_SHOW_LISTENER;
  std::string path = socketPath;
  char* arguments[] = {program.data(), path.data(), token.empty() ? nullptr : token.data(),
                       nullptr};
  if (posix_spawn(&copy.pid, program.c_str(), &actions, nullptr, arguments, environ) != 0) {
    copy.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  copy.output = output[0];
  return copy;
}

// Copies started at the same moment, again and again: exactly one listens each time, and it
// answers; the next round takes over after a copy that ended or was killed.
TEST_F(ShowRequestTest, TwoCopiesStartedAtOnceOnlyOneListens) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int go[2];
    int end[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(end, O_CLOEXEC), 0);
    Copy copies[2] = {StartCopy(Path(), go[0], end[0]), StartCopy(Path(), go[0], end[0])};
    close(go[0]);
    close(end[0]);
    for (Copy& copy : copies) {
      ASSERT_GT(copy.pid, 0);
      ASSERT_EQ(copy.Line(), "ready");
    }
    ASSERT_EQ(write(go[1], "gg", 2), 2);  // one byte each, both wake at once
    int listening = 0;
    Copy* listener = nullptr;
    for (Copy& copy : copies) {
      const std::string said = copy.Line();
      if (said == "listening") {
        ++listening;
        listener = &copy;
      } else {
        EXPECT_EQ(said.rfind("not listening: ", 0), 0u) << said;
      }
    }
    EXPECT_EQ(listening, 1);
    if (listener != nullptr) {
      const std::string token = "round-" + std::to_string(round);
      const ShowRequestOutcome asked = SendShowRequest(SocketPath(), token);
      EXPECT_EQ(asked.result, ShowRequestOutcome::Shown) << asked.problem.toStdString();
      EXPECT_EQ(listener->Line(), "shown " + token);
      if (round % 2 == 0) kill(listener->pid, SIGKILL);  // leaves its socket file behind
    }
    close(go[1]);
    close(end[1]);  // the others end
    for (Copy& copy : copies) {
      const QDeadlineTimer deadline(15000);
      bool ended = false;
      while (!(ended = waitpid(copy.pid, nullptr, WNOHANG) == copy.pid) && !deadline.hasExpired()) {
        RunEventsFor(10);
      }
      if (ended) continue;
      ADD_FAILURE() << "a copy did not end";
      kill(copy.pid, SIGKILL);
      waitpid(copy.pid, nullptr, 0);
    }
    for (Copy& copy : copies) close(copy.output);
  }
}

// A copy that finds the socket's lock held hands its request to the holder instead of running:
// also when the holder listens only a while later; it takes the socket when the holder ends
// without listening, and gives up on one that never listens.
TEST_F(ShowRequestTest, ACopyFindingTheLockHeldHandsItsRequestOver) {
  enum class Holder { kListensLater, kEndsWithoutListening, kNeverListens };
  const struct {
    const char* name;
    Holder holder;
    ShowSocketClaim::Result result;
  } cases[] = {
      {"holder listens later", Holder::kListensLater, ShowSocketClaim::HandedOver},
      {"holder ends without listening", Holder::kEndsWithoutListening, ShowSocketClaim::Listening},
      {"holder never listens", Holder::kNeverListens, ShowSocketClaim::Unreachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(Path().c_str());
    close(RawServer(Path(), -1));  // the file a killed copy left, nobody listens on it
    int lock = open((Path() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    std::string received;
    // The holder is a copy still starting: it does its part a moment after the other began.
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (c.holder == Holder::kEndsWithoutListening) close(std::exchange(lock, -1));
      if (c.holder != Holder::kListensLater) return;
      unlink(Path().c_str());
      const int server = RawServer(Path(), 16);
      pollfd waiting{server, POLLIN, 0};
      if (poll(&waiting, 1, 15000) == 1) {
        const int client = accept(server, nullptr, nullptr);
        char buffer[256];
        for (ssize_t got; (got = read(client, buffer, sizeof buffer)) > 0;) {
          received.append(buffer, static_cast<std::size_t>(got));
          if (received.find('\n') != std::string::npos) break;
        }
        close(client);
      }
      close(server);
    });
    ShowRequestServer starting(Record());
    const ShowSocketClaim claim = ListenOrHandOver(starting, SocketPath(), "handed-token", 3000);
    holder.join();
    if (lock >= 0) close(lock);
    EXPECT_EQ(claim.result, c.result) << claim.problem.toStdString();
    if (c.holder == Holder::kListensLater) {
      EXPECT_EQ(received, "show handed-token\n");
    }
    if (c.holder == Holder::kNeverListens) {
      EXPECT_TRUE(claim.problem.contains(QStringLiteral("did not listen")))
          << claim.problem.toStdString();
    }
    if (c.holder == Holder::kEndsWithoutListening) {
      EXPECT_EQ(Ask("taken over").result, ShowRequestOutcome::Shown);
      EXPECT_TRUE(RunEventsUntil([&] { return shown_.size() == 1; }));
    }
  }
}

// Copies started at the same moment as the program starts them, again and again: one listens,
// the others hand it their tokens and end.
TEST_F(ShowRequestTest, CopiesStartedAtOnceLeaveOneThatShowsTheOthersRequests) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int go[2];
    int end[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(end, O_CLOEXEC), 0);
    Copy copies[3] = {StartCopy(Path(), go[0], end[0], "a" + std::to_string(round)),
                      StartCopy(Path(), go[0], end[0], "b" + std::to_string(round)),
                      StartCopy(Path(), go[0], end[0], "c" + std::to_string(round))};
    close(go[0]);
    close(end[0]);
    for (Copy& copy : copies) {
      ASSERT_GT(copy.pid, 0);
      ASSERT_EQ(copy.Line(), "ready");
    }
    ASSERT_EQ(write(go[1], "ggg", 3), 3);  // one byte each, all wake at once
    Copy* listener = nullptr;
    std::vector<std::string> handed;
    for (int i = 0; i < 3; ++i) {
      const std::string said = copies[i].Line();
      if (said == "listening") {
        EXPECT_EQ(listener, nullptr) << "two copies listen";
        listener = &copies[i];
      } else {
        EXPECT_EQ(said, "handed over");
        handed.push_back(std::string(1, static_cast<char>('a' + i)) + std::to_string(round));
      }
    }
    ASSERT_NE(listener, nullptr);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < handed.size(); ++i) shown.push_back(listener->Line());
    std::sort(shown.begin(), shown.end());
    for (std::string& token : handed) token.insert(0, "shown ");
    EXPECT_EQ(shown, handed);
    if (round % 2 == 0) kill(listener->pid, SIGKILL);  // leaves its socket file behind
    close(go[1]);
    close(end[1]);
    for (Copy& copy : copies) {
      const QDeadlineTimer deadline(15000);
      bool ended = false;
      while (!(ended = waitpid(copy.pid, nullptr, WNOHANG) == copy.pid) && !deadline.hasExpired()) {
        RunEventsFor(10);
      }
      if (!ended) {
        ADD_FAILURE() << "a copy did not end";
        kill(copy.pid, SIGKILL);
        waitpid(copy.pid, nullptr, 0);
      }
      close(copy.output);
    }
  }
}

}  // namespace
}  // namespace zelvan
