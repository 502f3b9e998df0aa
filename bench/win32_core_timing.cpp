// The core's figures for the Windows program: its own store, text rules and folder search.
// Each folder named on the command line (made beforehand, its names beginning "entr") is also
// timed: the system's own listing of it, a first read of a path text in it and a later letter.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/core_timing.h"
#include "core/folder_rows.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_file_store.h"
#include "platform/win32/win32_folder_search.h"
#include "platform/win32/win32_text_rules.h"
#include "support/win32_temp_folder.h"

namespace {

void TimeFolder(const std::string& folder, const zelvan::WindowsPathSyntax& paths) {
  std::size_t names = 0;
  const double listing = zelvan::bench::MedianMs(5, [&] {
    WIN32_FIND_DATAA data;
    const zelvan::UniqueFindHandle search(FindFirstFileA((folder + "\\*").c_str(), &data));
    names = 0;
    if (search) {
      do {
        ++names;
      } while (FindNextFileA(search.get(), &data));
    }
  });
  const auto query = [&](const char* name) {
    return zelvan::FolderQueryFor(folder + "\\" + name, paths);
  };
  std::size_t rows = 0;
  const double first = zelvan::bench::MedianMs(5, [&] {
    zelvan::Win32FolderSearch fresh;
    rows = zelvan::ListFolderRows(query("entr"), fresh).size();
  });
  zelvan::Win32FolderSearch kept;
  zelvan::ListFolderRows(query("entr"), kept);
  bool longer = false;
  const double later = zelvan::bench::MedianMs(9, [&] {
    longer = !longer;
    zelvan::ListFolderRows(query(longer ? "entry" : "entr"), kept);
  });
  std::printf(
      "Folder %zu names: the system's listing %.1f ms, first read %.1f ms (%zu rows), "
      "later letter %.2f ms\n",
      names, listing, first, rows, later);
}

}  // namespace

int main(int argc, char** argv) {
  zelvan::WindowsPathSyntax paths;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) TimeFolder(argv[i], paths);
    return 0;
  }
  const zelvan::support::Win32TempFolder folder;
  const std::string path = folder / "history";
  zelvan::Win32FileStore files;
  zelvan::Win32TextRules text;
  zelvan::Win32FolderSearch folders;
  zelvan::bench::Run(files, text, folders, paths, path);
  return 0;
}
