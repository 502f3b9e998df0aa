#include "app/linux/show_request.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

#include <cstring>
#include <memory>

#include "ui/show_message.h"

namespace zelvan {

QString ShowRequestSocketPath() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("zelvan.socket"));
}

namespace {

// A plain socket connected to the running copy, or -1: it works before any window system
// is opened.
int ConnectToRunningCopy(const QString& socketPath) {
  const QByteArray path = socketPath.toLocal8Bit();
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

bool SendShowRequest(const QString& socketPath, const std::string& activationToken) {
  const int fd = ConnectToRunningCopy(socketPath);
  if (fd < 0) return false;
  const std::string message = FormatShowMessage(activationToken);
  const bool sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(message.size());
  close(fd);
  return sent;
}

bool RunningCopyAnswers(const QString& socketPath) {
  const int fd = ConnectToRunningCopy(socketPath);
  if (fd < 0) return false;
  close(fd);  // says nothing: the running copy does nothing
  return true;
}

ShowRequestServer::ShowRequestServer(std::function<void(const std::string&)> show)
    : show_(std::move(show)) {
  connect(&server_, &QLocalServer::newConnection, this, &ShowRequestServer::Accept);
}

bool ShowRequestServer::Listen(const QString& socketPath) {
  if (socketPath.isEmpty() || RunningCopyAnswers(socketPath)) return false;
  QLocalServer::removeServer(socketPath);  // left behind by a copy that was killed
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(socketPath);
}

void ShowRequestServer::Accept() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    // The request is one line; it may arrive in pieces, and the asking copy may close the
    // socket before the line is read.
    struct Request {
      QByteArray bytes;
      bool answered = false;
    };
    auto request = std::make_shared<Request>();
    auto answer = [this, client, request] {
      if (request->answered) return;
      request->answered = true;
      if (auto message = ParseShowMessage(request->bytes.toStdString())) {
        show_(message->activationToken);
      }
      client->disconnectFromServer();
    };
    connect(client, &QLocalSocket::readyRead, client, [client, request, answer] {
      request->bytes.append(client->readAll());
      if (request->bytes.contains('\n') ||
          static_cast<std::size_t>(request->bytes.size()) > kMaxShowMessage) {
        answer();
      }
    });
    connect(client, &QLocalSocket::disconnected, client, [client, request, answer] {
      request->bytes.append(client->readAll());
      if (!request->bytes.isEmpty()) answer();
      client->deleteLater();
    });
  }
}

}  // namespace zelvan
