/*
 * Wires the POSIX implementations into one System, built on the first call and shared by every
 * later caller.
 */
#include "core/path_syntax.h"
#include "platform/posix/history_path.h"
#include "platform/posix/posix_file_store.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "platform/system.h"

namespace zelvan {

System& DefaultSystem() {
  static Utf8TextRules text;
  static PosixPathSyntax paths;
  static PosixShell shell;
  static PosixFolderSearch folders(text);
  static PosixFileStore files;
  // Comes last, so the parts passed in are constructed before it and destroyed after it; the
  // history path is computed only once, here.
  static System system{shell, folders, files, text, paths, PosixHistoryFilePath()};
  return system;
}

}  // namespace zelvan
