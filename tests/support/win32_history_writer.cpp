// The crash-injection writer over the Windows store:
// win32_history_writer HISTORY FIRST-STEP PROGRESS-FILE. win32_history_writer HISTORY --race
// NAME COUNT records numbered commands at random moments and exits.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/win32_file_store.h"
#include "platform/win32/win32_text_rules.h"
#include "support/history_writer_loop.h"

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[2]) == "--race") {
    zelvan::Win32FileStore files;
    zelvan::Win32TextRules text;
    zelvan::History history(files, text, argv[1]);
    return zelvan::support::RecordRacing(history, argv[3], std::atoll(argv[4]));
  }
  if (argc != 4) return 2;
  std::FILE* progress = std::fopen(argv[3], "ab");
  if (!progress) return 3;
  zelvan::Win32FileStore files;
  zelvan::Win32TextRules text;
  zelvan::History history(files, text, argv[1]);
  zelvan::support::RecordForever(history, std::atoll(argv[2]), progress);
}
