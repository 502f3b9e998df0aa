#include "app/linux/show_request.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>

#include <cstring>

namespace zelvan {

QString ShowRequestSocketPath() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("zelvan.socket"));
}

namespace {

// A plain socket connected to the running copy, or -1: it works before any window system
// is opened.
int ConnectToRunningCopy() {
  const QByteArray path = ShowRequestSocketPath().toLocal8Bit();
  sockaddr_un address{};
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool SendShowRequest() {
  const int fd = ConnectToRunningCopy();
  if (fd < 0) return false;
  const bool sent = write(fd, "show\n", 5) == 5;
  close(fd);
  return sent;
}

bool RunningCopyAnswers() {
  const int fd = ConnectToRunningCopy();
  if (fd < 0) return false;
  close(fd);  // says nothing: the running copy does nothing
  return true;
}

}  // namespace zelvan
