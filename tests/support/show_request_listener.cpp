// One copy's show-request end in a process of its own, for the tests of copies that start at
// once: says "ready", listens on the socket given as its argument when a byte comes on its
// input, says "listening" or "not listening: <why>", then "shown <token>" for every request,
// and ends when descriptor 3 (a pipe nothing is written to) closes. Given a token as its second
// argument it starts as the program does: it listens or hands the token over, and says
// "listening", "handed over" (and ends) or "alone: <why>".

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <string>

#include "app/linux/show_request.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2 && argc != 3) return 2;
  zelvan::ShowRequestServer server([](const std::string& token) {
    std::printf("shown %s\n", token.c_str());
    std::fflush(stdout);
  });
  std::puts("ready");
  std::fflush(stdout);
  char go;  // one byte each: copies that share one pipe all start on one write
  if (read(STDIN_FILENO, &go, 1) != 1) return 1;
  const QString socketPath = QString::fromLocal8Bit(argv[1]);
  if (argc == 3) {
    const zelvan::ShowSocketClaim claim = zelvan::ListenOrHandOver(server, socketPath, argv[2]);
    if (claim.result == zelvan::ShowSocketClaim::HandedOver) {
      std::puts("handed over");
      return 0;
    }
    if (claim.result == zelvan::ShowSocketClaim::Listening) {
      std::puts("listening");
    } else {
      std::printf("alone: %s\n", qPrintable(claim.problem));
    }
  } else if (const zelvan::ListenOutcome listened = server.Listen(socketPath);
             listened.result == zelvan::ListenOutcome::Listening) {
    std::puts("listening");
  } else {
    std::printf("not listening: %s\n", qPrintable(listened.problem));
  }
  std::fflush(stdout);

  // Not the input: the copies share it, and a byte read here would be another copy's.
  QSocketNotifier end(3, QSocketNotifier::Read);
  QObject::connect(&end, &QSocketNotifier::activated, &application, [&end] {
    end.setEnabled(false);
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}
