#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <string>

namespace zelvan {

// `zelvan --show` asks the copy that runs for the same user to show its window, through a
// local socket in $XDG_RUNTIME_DIR, a folder only that user can enter.
QString ShowRequestSocketPath();

// Sends the request with the desktop's activation token (may be empty); false when no copy
// answers.
bool SendShowRequest(const QString& socketPath, const std::string& activationToken);

// Whether a copy answers on the socket; it is asked nothing.
bool RunningCopyAnswers(const QString& socketPath);

// The running copy's end: calls `show` with the token of every show request it receives.
class ShowRequestServer final : public QObject {
 public:
  explicit ShowRequestServer(std::function<void(const std::string& activationToken)> show);

  // Listens on the socket, user-only, unless another copy already answers there.
  bool Listen(const QString& socketPath);

 private:
  void Accept();

  QLocalServer server_;
  std::function<void(const std::string&)> show_;
};

}  // namespace zelvan
