// The crash-injection writer over the POSIX store: posix_history_writer HISTORY FIRST-STEP.
// Progress goes to standard output. posix_history_writer HISTORY --race NAME COUNT records
// numbered commands at random moments and exits; with --without-flock after it, as on a file
// system where flock fails with ENOLCK.

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/posix_file_store.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/history_writer_loop.h"

int main(int argc, char** argv) {
  const bool withoutFlock = argc == 6 && std::string(argv[5]) == "--without-flock";
  if (argc != 3 && !((argc == 5 || withoutFlock) && std::string(argv[2]) == "--race")) return 2;
  zelvan::PosixFileStore files;
  if (withoutFlock) files.LockWith([](int) { return ENOLCK; });
  zelvan::Utf8TextRules text;
  zelvan::History history(files, text, argv[1]);
  if (argc >= 5) return zelvan::support::RecordRacing(history, argv[3], std::atoll(argv[4]));
  zelvan::support::RecordForever(history, std::atoll(argv[2]), stdout);
}
