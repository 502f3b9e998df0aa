// One copy's show-request end in a process of its own, for the tests of copies that start at
// once: says "ready", listens on the socket given as its argument when a byte comes on its
// input, says "listening" or "not listening: <why>", then "shown <token>" for every request,
// and ends when descriptor 3 (a pipe nothing is written to) closes.

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <string>

#include "app/linux/show_request.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) return 2;
  zelvan::ShowRequestServer server([](const std::string& token) {
    std::printf("shown %s\n", token.c_str());
    std::fflush(stdout);
  });
  std::puts("ready");
  std::fflush(stdout);
  char go;  // one byte each: copies that share one pipe all start on one write
  if (read(STDIN_FILENO, &go, 1) != 1) return 1;
  if (server.Listen(QString::fromLocal8Bit(argv[1]))) {
    std::puts("listening");
  } else {
    std::printf("not listening: %s\n", qPrintable(server.problem()));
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
