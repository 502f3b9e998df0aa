// The core's figures for the Windows program: its own store, text rules and folder search.

#include <windows.h>

#include "bench/core_timing.h"
#include "platform/win32/win32_file_store.h"
#include "platform/win32/win32_folder_search.h"
#include "platform/win32/win32_text_rules.h"
#include "support/win32_temp_folder.h"

int main() {
  const zelvan::support::Win32TempFolder folder;
  const std::string path = folder / "history";
  zelvan::Win32FileStore files;
  zelvan::Win32TextRules text;
  zelvan::Win32FolderSearch folders;
  zelvan::WindowsPathSyntax paths;
  zelvan::bench::Run(files, text, folders, paths, path);
  return 0;
}
