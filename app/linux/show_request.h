#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/linux/show_request_rules.h"
#include "platform/posix/unique_fd.h"

class QSocketNotifier;

namespace zelvan {

// `zelvan --show` asks the copy that runs for the same user to show its window, through a
// local socket in the user's runtime folder: $XDG_RUNTIME_DIR, or where Qt puts it when that
// is unset or relative (<temp>/runtime-<user>, created 0700). Where $XDG_RUNTIME_DIR is too
// long for a socket's address, or <temp>/runtime-<user> belongs to another user (which is said
// on standard error), the socket goes in <temp>/zelvan-<uid>, created 0700; where another user
// has taken that name (said too), in a folder <temp>/zelvan-<uid>.XXXXXX of this user's.
QString ShowRequestSocketPath();

// Empty when `folder` may hold the socket: a folder (not a symbolic link) that `user` owns and
// that grants nothing to its group or others. Otherwise the folder and what is wrong with it.
QString RuntimeFolderProblem(const QString& folder, uid_t user = geteuid());

// How long `zelvan --show` waits for the running copy to connect, take and close its request.
constexpr int kShowRequestTimeoutMs = 3000;

struct ShowRequestOutcome {
  enum class Result {
    Shown,   // the running copy read the request
    NoCopy,  // nothing listens on the socket: start one
    Failed,  // something is there but could not be asked; `problem` says why
  };
  using enum Result;
  Result result = Failed;
  QString problem;
};

// Sends the request with the desktop's activation token (may be empty) to a copy run by
// `peerUser`, and waits until the copy has read it, not longer than `timeoutMs`.
ShowRequestOutcome SendShowRequest(const QString& socketPath, const std::string& activationToken,
                                   uid_t peerUser = geteuid(),
                                   int timeoutMs = kShowRequestTimeoutMs);
// The same with a whole request: a show with its token and start-up id, or a quit.
ShowRequestOutcome SendShowRequest(const QString& socketPath, const ShowRequest& request,
                                   uid_t peerUser = geteuid(),
                                   int timeoutMs = kShowRequestTimeoutMs);

// Whether something listens on the socket; it is asked nothing.
bool RunningCopyAnswers(const QString& socketPath);

struct ListenOutcome {
  enum class Result {
    Listening,         // this copy listens on the socket
    AnotherCopyHolds,  // another copy holds the socket or answers on it; `problem` says how
    Refused,           // the socket cannot be used (an unsafe folder, ...); `problem` says why
  };
  using enum Result;
  Result result = Refused;
  QString problem;
};

// The running copy's end: calls `show` with the token of every show request it receives from
// `peerUser`, or `request` with every request whole (a show with its token and start-up id, or
// a quit).
class ShowRequestServer final : public QObject {
  Q_OBJECT

 public:
  // Open connections beyond this are closed at once; each gets this long to send its request.
  static constexpr std::size_t kMaxConnections = 16;
  static constexpr int kRequestTimeoutMs = 2000;

  explicit ShowRequestServer(std::function<void(const std::string& activationToken)> show,
                             uid_t peerUser = geteuid(), int requestTimeoutMs = kRequestTimeoutMs);
  explicit ShowRequestServer(std::function<void(const ShowRequest& request)> request,
                             uid_t peerUser = geteuid(), int requestTimeoutMs = kRequestTimeoutMs);
  ~ShowRequestServer() override;
  ShowRequestServer(const ShowRequestServer&) = delete;
  ShowRequestServer& operator=(const ShowRequestServer&) = delete;

  // Listens on the socket, user-only, unless its folder is unsafe or another copy holds it
  // (decided under a lock on the socket's path + ".lock", held while this copy listens; where
  // the file system cannot lock, by the socket's own bind).
  ListenOutcome Listen(const QString& socketPath);

  // How the lock file is locked without waiting: 0, or the error number (EWOULDBLOCK while
  // another copy holds it). flock by default.
  using LockFile = int (*)(int fd);
  void LockWith(LockFile lockFile) { lockFile_ = lockFile; }

 private:
  class Connection;

  // Listen's steps: false with `problem_`, and `anotherCopyHolds_` when that is why.
  bool ListenOn(const QString& socketPath);
  static int TryFlock(int fd);
  void Accept();
  void Read(Connection* connection);
  void Close(Connection* connection);

  std::function<void(const ShowRequest&)> request_;
  uid_t peerUser_;
  int requestTimeoutMs_;
  QString problem_;
  bool anotherCopyHolds_ = false;
  QByteArray socketFile_;
  LockFile lockFile_ = &TryFlock;
  UniqueFd lock_;
  UniqueFd listener_;
  QSocketNotifier* incoming_ = nullptr;
  std::vector<Connection*> connections_;
};

// How long a starting copy keeps trying to hand its request to the copy that holds the socket,
// which may itself be starting and not listen yet.
constexpr int kHandOverTimeoutMs = 10000;

struct ShowSocketClaim {
  enum class Result {
    Listening,    // this copy listens on the socket: it runs
    HandedOver,   // the copy that holds the socket took this copy's show request: this one ends
    Unreachable,  // a copy holds the socket but did not take the request; `problem` says why
    Unusable,     // the socket cannot be used (an unsafe folder, ...); `problem` says why
  };
  using enum Result;
  Result result = Unusable;
  QString problem;
};

// A starting copy's one step with the socket: it listens there, or, when another copy of this
// user holds it, it asks that one to show with the token, as `zelvan --show` does. The holder
// is asked again while it lives and does not listen yet, and replaced when it ends first.
ShowSocketClaim ListenOrHandOver(ShowRequestServer& server, const QString& socketPath,
                                 const std::string& activationToken,
                                 int timeoutMs = kHandOverTimeoutMs);
ShowSocketClaim ListenOrHandOver(ShowRequestServer& server, const QString& socketPath,
                                 const ShowRequest& request, int timeoutMs = kHandOverTimeoutMs);

}  // namespace zelvan
