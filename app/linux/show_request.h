#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace zelvan {

// `zelvan --show` asks the copy that runs for the same user to show its window, through a
// local socket in the user's runtime folder: $XDG_RUNTIME_DIR, or where Qt puts it when that
// is unset or relative (<temp>/runtime-<user>, created 0700).
QString ShowRequestSocketPath();

// Empty when `folder` may hold the socket: a folder (not a symbolic link) that `user` owns and
// that grants nothing to its group or others. Otherwise the folder and what is wrong with it.
QString RuntimeFolderProblem(const QString& folder, uid_t user = geteuid());

// How long `zelvan --show` waits for the running copy to connect, take and close its request.
constexpr int kShowRequestTimeoutMs = 3000;

struct ShowRequestOutcome {
  enum Result {
    Shown,   // the running copy read the request
    NoCopy,  // nothing listens on the socket: start one
    Failed,  // something is there but could not be asked; `problem` says why
  };
  Result result = Failed;
  QString problem;
};

// Sends the request with the desktop's activation token (may be empty) to a copy run by
// `peerUser`, and waits until the copy has read it.
ShowRequestOutcome SendShowRequest(const QString& socketPath, const std::string& activationToken,
                                   uid_t peerUser = geteuid());

// Whether something listens on the socket; it is asked nothing.
bool RunningCopyAnswers(const QString& socketPath);

// The running copy's end: calls `show` with the token of every show request it receives from
// `peerUser`.
class ShowRequestServer final : public QObject {
 public:
  // Open connections beyond this are closed at once; each gets this long to send its request.
  static constexpr std::size_t kMaxConnections = 16;
  static constexpr int kRequestTimeoutMs = 2000;

  explicit ShowRequestServer(std::function<void(const std::string& activationToken)> show,
                             uid_t peerUser = geteuid(), int requestTimeoutMs = kRequestTimeoutMs);
  ~ShowRequestServer() override;
  ShowRequestServer(const ShowRequestServer&) = delete;
  ShowRequestServer& operator=(const ShowRequestServer&) = delete;

  // Listens on the socket, user-only, unless its folder is unsafe or another copy holds it
  // (decided under a lock on the socket's path + ".lock", held while this copy listens).
  bool Listen(const QString& socketPath);

  // Why Listen did not listen.
  const QString& problem() const { return problem_; }

 private:
  class Connection;

  void Accept();
  void Read(Connection* connection);
  void Close(Connection* connection);

  std::function<void(const std::string&)> show_;
  uid_t peerUser_;
  int requestTimeoutMs_;
  QString problem_;
  QByteArray socketFile_;
  int lock_ = -1;
  int listener_ = -1;
  QSocketNotifier* incoming_ = nullptr;
  std::vector<Connection*> connections_;
};

}  // namespace zelvan
