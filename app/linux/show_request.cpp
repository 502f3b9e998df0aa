#include "app/linux/show_request.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "app/linux/show_request_rules.h"
#include "platform/posix/unique_fd.h"

namespace zelvan {

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The folder the socket file sits in, as given: its checks must see a symbolic link as one.
QString FolderOf(const QString& socketPath) { return QFileInfo(socketPath).path(); }

bool SocketAddress(const QString& socketPath, sockaddr_un& address) {
  const QByteArray path = QFile::encodeName(socketPath);
  address = {};
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return true;
}

// Sets a send or receive timeout to what is left of `deadline`; false when nothing is.
bool LimitTo(int fd, int option, const QDeadlineTimer& deadline) {
  const qint64 left = deadline.remainingTime();
  if (left <= 0) return false;  // 0 would mean no limit at all
  const timeval limit{static_cast<time_t>(left / 1000),
                      static_cast<suseconds_t>(left % 1000 * 1000)};
  return setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) == 0;
}

std::optional<uid_t> PeerUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer.uid;
}

}  // namespace

namespace {

// Says once a run why the socket is not where it is looked for first.
void SayWhereTheSocketGoes(const QString& why, const QString& socketPath) {
  static QStringList said;
  const QString note =
      why + QStringLiteral("; the socket `zelvan --show` talks to goes in ") + FolderOf(socketPath);
  if (said.contains(note)) return;
  said.push_back(note);
  std::fprintf(stderr, "zelvan: %s\n", qPrintable(note));
}

// This user's own folders of the form <temp>/zelvan-<uid>.XXXXXX, safe ones only, by name.
QStringList OwnMadeFolders(const QString& temp, const QString& name) {
  QStringList own;
  const QDir::Filters entries = QDir::AllEntries | QDir::System | QDir::Hidden;
  for (const QString& entry :
       QDir(temp).entryList({name + QStringLiteral(".*")}, entries, QDir::Name)) {
    const QString folder = temp + u'/' + entry;
    if (RuntimeFolderProblem(folder).isEmpty()) own.push_back(folder);
  }
  return own;
}

// A private folder of this user's in the temporary folder: the socket's place when the runtime
// folder cannot hold it. <temp>/zelvan-<uid>, made user-only if missing; where that name is
// taken (another user's, a link, open to others), the first by name of this user's folders
// <temp>/zelvan-<uid>.XXXXXX, made by mkdtemp when there is none: a name no one else can take
// from this user, found alike by the listening copy and by `zelvan --show`.
QString PrivateTempFolder() {
  const QString name = QStringLiteral("zelvan-") + QString::number(geteuid());
  // A socket's address is short: a TMPDIR too long for it gives way to /tmp.
  const QString longest = QStringLiteral("/") + name + QStringLiteral(".XXXXXX/zelvan.socket");
  QString temp = QDir::tempPath();
  if (static_cast<std::size_t>(QFile::encodeName(temp + longest).size()) >=
      sizeof(sockaddr_un::sun_path)) {
    temp = QStringLiteral("/tmp");
  }
  const QString folder = temp + u'/' + name;
  mkdir(QFile::encodeName(folder).constData(), 0700);
  const QString taken = RuntimeFolderProblem(folder);
  if (taken.isEmpty()) return folder;
  QStringList own = OwnMadeFolders(temp, name);
  if (own.isEmpty()) {
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral(".XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr) return folder;  // its problem is said where used
    // Of two copies making one at once, both take the first by name.
    own = OwnMadeFolders(temp, name);
    if (own.isEmpty()) return folder;
  }
  SayWhereTheSocketGoes(taken, own.front() + QStringLiteral("/zelvan.socket"));
  return own.front();
}

// Whether `folder` exists and belongs to someone else (a link counts as its own owner's).
bool TakenByAnotherUser(const QString& folder) {
  struct stat status {};
  return lstat(QFile::encodeName(folder).constData(), &status) == 0 && status.st_uid != geteuid();
}

}  // namespace

QString ShowRequestSocketPath() {
  const QString name = QStringLiteral("zelvan.socket");
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.startsWith(u'/')) {
    if (TakenByAnotherUser(runtime)) {  // left by `sudo -E` or `su -m`: not this user's to use
      const QString elsewhere = PrivateTempFolder() + u'/' + name;
      SayWhereTheSocketGoes(RuntimeFolderProblem(runtime), elsewhere);
      return elsewhere;
    }
    const QString path = QDir::cleanPath(runtime) + u'/' + name;
    if (static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path))
      return path;
    // Too long for a socket's address: a shorter private path, checked the same way.
    const QString shorter = PrivateTempFolder() + u'/' + name;
    SayWhereTheSocketGoes(runtime + QStringLiteral(" is too long for a socket's address"), shorter);
    return shorter;
  }
  // Unset or relative: where Qt keeps its runtime files then, made user-only if missing.
  const passwd* user = getpwuid(geteuid());
  const QString folder =
      QDir::tempPath() + QStringLiteral("/runtime-") +
      (user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString::number(geteuid()));
  mkdir(QFile::encodeName(folder).constData(), 0700);  // an existing one is checked as it is
  if (TakenByAnotherUser(folder)) {
    const QString elsewhere = PrivateTempFolder() + u'/' + name;
    SayWhereTheSocketGoes(RuntimeFolderProblem(folder), elsewhere);
    return elsewhere;
  }
  return folder + u'/' + name;
}

QString RuntimeFolderProblem(const QString& folder, uid_t user) {
  struct stat status {};
  if (lstat(QFile::encodeName(folder).constData(), &status) != 0) {
    return QStringLiteral("%1: %2").arg(folder, SystemError(errno));
  }
  if (S_ISLNK(status.st_mode)) return QStringLiteral("%1 is a symbolic link").arg(folder);
  if (!S_ISDIR(status.st_mode)) return QStringLiteral("%1 is not a folder").arg(folder);
  if (status.st_uid != user) {
    return QStringLiteral("%1 belongs to user %2, not to this user (%3)")
        .arg(folder)
        .arg(status.st_uid)
        .arg(user);
  }
  if ((status.st_mode & 077) != 0) {
    return QStringLiteral("%1 lets its group or others in (mode %2, not 0700)")
        .arg(folder, QString::number(status.st_mode & 07777, 8).rightJustified(4, u'0'));
  }
  return {};
}

ShowRequestOutcome SendShowRequest(const QString& socketPath, const std::string& activationToken,
                                   uid_t peerUser, int timeoutMs) {
  return SendShowRequest(socketPath, ShowRequest{.activationToken = activationToken}, peerUser,
                         timeoutMs);
}

ShowRequestOutcome SendShowRequest(const QString& socketPath, const ShowRequest& request,
                                   uid_t peerUser, int timeoutMs) {
  const auto failed = [&socketPath](const QString& why) {
    return ShowRequestOutcome{ShowRequestOutcome::Failed, socketPath + QStringLiteral(": ") + why};
  };
  if (socketPath.isEmpty()) return {ShowRequestOutcome::Failed, QStringLiteral("no socket path")};
  if (QString problem = RuntimeFolderProblem(FolderOf(socketPath)); !problem.isEmpty()) {
    return {ShowRequestOutcome::Failed, problem};
  }
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) return failed(QStringLiteral("the path is too long"));
  const QString late =
      QStringLiteral("the running copy did not take the request within %1 ms").arg(timeoutMs);
  const QString unread = QStringLiteral("the running copy closed the connection unread");

  const QDeadlineTimer deadline(timeoutMs);
  const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return failed(SystemError(errno));
  // A copy whose queue of connections is full makes connect wait: not longer than the deadline.
  if (!LimitTo(fd.get(), SO_SNDTIMEO, deadline)) return failed(late);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ECONNREFUSED) return {ShowRequestOutcome::NoCopy, {}};
    return failed(error == EAGAIN ? late : SystemError(error));
  }
  // The token goes to a copy of this user only.
  const std::optional<uid_t> server = PeerUser(fd.get());
  if (!server) return failed(SystemError(errno));
  if (*server != peerUser) {
    return failed(QStringLiteral("served by user %1, not by user %2; nothing was sent")
                      .arg(*server)
                      .arg(peerUser));
  }

  const std::string message = FormatShowRequest(request);
  for (std::size_t sent = 0; sent < message.size();) {
    if (!LimitTo(fd.get(), SO_SNDTIMEO, deadline)) return failed(late);
    const ssize_t put = send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (put >= 0) {
      sent += static_cast<std::size_t>(put);
    } else if (errno == EAGAIN) {
      return failed(late);
    } else if (errno == EPIPE || errno == ECONNRESET) {
      return failed(unread);
    } else if (errno != EINTR) {
      return failed(SystemError(errno));
    }
  }
  // The running copy closes the connection once it has read the line; one that closes it
  // with the line unread (too many connections, another user) resets it instead.
  for (;;) {
    if (!LimitTo(fd.get(), SO_RCVTIMEO, deadline)) return failed(late);
    char ignored[64];
    const ssize_t got = recv(fd.get(), ignored, sizeof ignored, 0);
    if (got == 0) return {ShowRequestOutcome::Shown, {}};
    if (got > 0 || errno == EINTR) continue;
    if (errno == EAGAIN) return failed(late);
    return failed(errno == ECONNRESET ? unread : SystemError(errno));
  }
}

bool RunningCopyAnswers(const QString& socketPath) {
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) return false;
  const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return false;
  // Says nothing: the running copy does nothing. A full queue still means a copy listens.
  return connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
         errno == EAGAIN;
}

// One accepted client, until it has sent its line, closed, or run out of time.
class ShowRequestServer::Connection final : public QObject {
 public:
  Connection(UniqueFd socket, QObject* parent)
      : QObject(parent), fd(std::move(socket)), readable(fd.get(), QSocketNotifier::Read) {
    limit.setSingleShot(true);
  }

  UniqueFd fd;
  QSocketNotifier readable;
  QTimer limit;
  QByteArray bytes;
};

ShowRequestServer::ShowRequestServer(std::function<void(const std::string&)> show, uid_t peerUser,
                                     int requestTimeoutMs)
    : ShowRequestServer(
          [show = std::move(show)](const ShowRequest& request) {
            if (request.kind == ShowRequest::Kind::Show) show(request.activationToken);
          },
          peerUser, requestTimeoutMs) {}

ShowRequestServer::ShowRequestServer(std::function<void(const ShowRequest&)> request,
                                     uid_t peerUser, int requestTimeoutMs)
    : request_(std::move(request)), peerUser_(peerUser), requestTimeoutMs_(requestTimeoutMs) {}

int ShowRequestServer::TryFlock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

ShowRequestServer::~ShowRequestServer() {
  while (!connections_.empty()) Close(connections_.back());
  delete incoming_;
  if (listener_) {
    listener_.reset();
    unlink(socketFile_.constData());  // still under the lock: no other copy's socket
  }
  // The lock file stays (removing it would let two copies lock); lock_ closes with the server.
}

ListenOutcome ShowRequestServer::Listen(const QString& socketPath) {
  if (ListenOn(socketPath)) return {ListenOutcome::Listening, {}};
  return {anotherCopyHolds_ ? ListenOutcome::AnotherCopyHolds : ListenOutcome::Refused, problem_};
}

bool ShowRequestServer::ListenOn(const QString& socketPath) {
  const auto refuse = [this](const QString& why) {
    problem_ = why;
    return false;
  };
  anotherCopyHolds_ = false;
  if (listener_) return refuse(QStringLiteral("already listening"));
  if (socketPath.isEmpty()) return refuse(QStringLiteral("no socket path"));
  if (QString problem = RuntimeFolderProblem(FolderOf(socketPath)); !problem.isEmpty()) {
    return refuse(problem);
  }
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) {
    return refuse(socketPath + QStringLiteral(": the path is too long"));
  }
  const QByteArray file = QFile::encodeName(socketPath);

  // Who listens is decided under the lock, which the copy that listens keeps: a second copy
  // neither listens beside it nor removes its socket, and a killed copy's lock goes with it.
  UniqueFd lock(
      open((file + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return refuse(socketPath + QStringLiteral(".lock: ") + SystemError(errno));
  const int lockError = lockFile_(lock.get());
  if (lockError == EWOULDBLOCK) {
    anotherCopyHolds_ = true;
    return refuse(socketPath + QStringLiteral(": another copy listens"));
  }
  // Where the file system locks nothing (ENOLCK on some network file systems), the socket's
  // own bind decides: a copy that answers keeps it, and of two that start, the first to bind.
  const bool locked = lockError == 0;
  if (RunningCopyAnswers(socketPath)) {
    anotherCopyHolds_ = true;
    return refuse(socketPath + QStringLiteral(": a copy answers"));
  }
  if (locked && unlink(file.constData()) != 0 && errno != ENOENT) {  // left by a killed copy
    return refuse(socketPath + QStringLiteral(": ") + SystemError(errno));
  }
  UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return refuse(SystemError(errno));
  const auto bound = [&] {
    return bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool took = bound();
  if (!took && !locked && errno == EADDRINUSE) {
    // A file nobody answers on is a killed copy's; one that answers now is a copy's that was
    // starting. Of two copies taking the same dead file, the first bind after it goes wins.
    if (RunningCopyAnswers(socketPath)) {
      anotherCopyHolds_ = true;
      return refuse(socketPath + QStringLiteral(": a copy answers"));
    }
    if (unlink(file.constData()) != 0 && errno != ENOENT) {
      return refuse(socketPath + QStringLiteral(": ") + SystemError(errno));
    }
    took = bound();
    if (!took && errno == EADDRINUSE) {
      anotherCopyHolds_ = true;
      return refuse(socketPath + QStringLiteral(": another copy took it"));
    }
  }
  if (!took) return refuse(socketPath + QStringLiteral(": ") + SystemError(errno));
  // Nobody can connect before listen: the mode is right before anyone may try. Without a lock
  // the socket listens at once, so that a copy starting beside this one finds it answering;
  // the folder is this user's alone all the same.
  const bool listening = !locked && listen(listener.get(), SOMAXCONN) == 0;
  if (chmod(file.constData(), 0600) != 0 ||
      (!listening && listen(listener.get(), SOMAXCONN) != 0)) {
    const int error = errno;
    unlink(file.constData());
    return refuse(socketPath + QStringLiteral(": ") + SystemError(error));
  }

  problem_.clear();
  socketFile_ = file;
  if (locked) lock_ = std::move(lock);
  listener_ = std::move(listener);
  incoming_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
  connect(incoming_, &QSocketNotifier::activated, this, &ShowRequestServer::Accept);
  return true;
}

void ShowRequestServer::Accept() {
  for (;;) {
    UniqueFd fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors or memory: try again later rather than spin on the waiting client.
        incoming_->setEnabled(false);
        QTimer::singleShot(100, this, [this] { incoming_->setEnabled(true); });
      }
      return;
    }
    const std::optional<uid_t> peer = PeerUser(fd.get());
    // Another user's request, or one too many: closed unread.
    if (!peer || *peer != peerUser_ || connections_.size() >= kMaxConnections) continue;
    auto* connection = new Connection(std::move(fd), this);
    connections_.push_back(connection);
    connect(&connection->readable, &QSocketNotifier::activated, this,
            [this, connection] { Read(connection); });
    connect(&connection->limit, &QTimer::timeout, this, [this, connection] { Close(connection); });
    connection->limit.start(requestTimeoutMs_);
  }
}

void ShowRequestServer::Read(Connection* connection) {
  // The request is one line; it may arrive in pieces, and the asking copy may close the
  // socket before the line is read.
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(connection->fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Close(connection);
      return;
    }
    connection->bytes.append(buffer, got);
    if (got > 0 && !connection->bytes.contains('\n') &&
        static_cast<std::size_t>(connection->bytes.size()) <= kMaxShowRequest) {
      continue;
    }
    const std::string bytes = connection->bytes.toStdString();
    Close(connection);  // first: the asking copy learns at once that its request was read
    if (bytes.empty()) return;
    if (const std::optional<ShowRequest> message = ParseShowRequest(bytes)) {
      request_(*message);
    }
    return;
  }
}

void ShowRequestServer::Close(Connection* connection) {
  const auto found = std::find(connections_.begin(), connections_.end(), connection);
  if (found == connections_.end()) return;
  connections_.erase(found);
  connection->readable.setEnabled(false);
  connection->limit.stop();
  connection->fd.reset();
  connection->deleteLater();
}

ShowSocketClaim ListenOrHandOver(ShowRequestServer& server, const QString& socketPath,
                                 const std::string& activationToken, int timeoutMs) {
  return ListenOrHandOver(server, socketPath, ShowRequest{.activationToken = activationToken},
                          timeoutMs);
}

ShowSocketClaim ListenOrHandOver(ShowRequestServer& server, const QString& socketPath,
                                 const ShowRequest& request, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    const ListenOutcome listened = server.Listen(socketPath);
    if (listened.result == ListenOutcome::Listening) return {ShowSocketClaim::Listening, {}};
    if (listened.result == ListenOutcome::Refused) {
      return {ShowSocketClaim::Unusable, listened.problem};
    }
    const ShowRequestOutcome asked =
        SendShowRequest(socketPath, request, geteuid(),
                        static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    if (asked.result == ShowRequestOutcome::Shown) return {ShowSocketClaim::HandedOver, {}};
    if (asked.result == ShowRequestOutcome::Failed) {
      return {ShowSocketClaim::Unreachable, asked.problem};
    }
    // Nobody listens yet: the holder is between its lock and its listen, or has just ended.
    if (deadline.hasExpired()) {
      return {ShowSocketClaim::Unreachable,
              socketPath + QStringLiteral(": the copy holding its lock did not listen within %1 ms")
                               .arg(timeoutMs)};
    }
    QThread::msleep(20);
  }
}

}  // namespace zelvan
