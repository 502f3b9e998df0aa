#include "app/linux/show_request.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/qt_wait.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using testing::RunEventsFor;
using testing::RunEventsUntil;

class ShowRequestTest : public ::testing::Test {
 protected:
  QString SocketPath() const { return QString::fromStdString(folder_ / "zelvan.socket"); }

  // A client that writes its bytes in the pieces given, as a slow or hostile one might.
  int RawClient() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath().toStdString();
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
  }

  testing::TempFolder folder_;
  std::vector<std::string> shown_;
  ShowRequestServer server_{[this](const std::string& token) { shown_.push_back(token); }};
};

TEST_F(ShowRequestTest, RequestReachesTheRunningCopyWithItsToken) {
  ASSERT_TRUE(server_.Listen(SocketPath()));
  EXPECT_TRUE(SendShowRequest(SocketPath(), "gnome-shell/zelvan/1234-TIME5678"));
  EXPECT_TRUE(SendShowRequest(SocketPath(), ""));
  ASSERT_TRUE(RunEventsUntil([&] { return shown_.size() == 2; }));
  EXPECT_EQ(shown_, (std::vector<std::string>{"gnome-shell/zelvan/1234-TIME5678", ""}));
}

TEST_F(ShowRequestTest, OnlyTheUserCanReachTheSocket) {
  ASSERT_TRUE(server_.Listen(SocketPath()));
  struct stat status {};
  ASSERT_EQ(stat(SocketPath().toLocal8Bit().constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 077, 0u);
}

TEST_F(ShowRequestTest, NoCopyRunning) {
  EXPECT_FALSE(SendShowRequest(SocketPath(), "token"));
  EXPECT_FALSE(RunningCopyAnswers(SocketPath()));
  EXPECT_FALSE(SendShowRequest(QString(), "token"));  // no XDG_RUNTIME_DIR
}

// A later copy started without arguments only asks whether one answers: nothing is shown,
// and it does not take the socket from the running copy.
TEST_F(ShowRequestTest, ASecondCopyNeitherShowsNorTakesTheSocket) {
  ASSERT_TRUE(server_.Listen(SocketPath()));
  ShowRequestServer second([](const std::string&) { FAIL() << "the second copy was asked"; });
  EXPECT_TRUE(RunningCopyAnswers(SocketPath()));
  EXPECT_FALSE(second.Listen(SocketPath()));
  RunEventsFor(200);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(SendShowRequest(SocketPath(), ""));
  EXPECT_TRUE(RunEventsUntil([&] { return shown_.size() == 1; }));
}

TEST_F(ShowRequestTest, SocketLeftByAKilledCopyIsTakenOver) {
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath().toStdString();
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);  // the file stays, nobody listens
  }
  ASSERT_TRUE(server_.Listen(SocketPath()));
  EXPECT_TRUE(SendShowRequest(SocketPath(), ""));
  EXPECT_TRUE(RunEventsUntil([&] { return shown_.size() == 1; }));
}

TEST_F(ShowRequestTest, PiecesMakeOneRequestAndForeignBytesNone) {
  ASSERT_TRUE(server_.Listen(SocketPath()));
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

}  // namespace
}  // namespace zelvan
