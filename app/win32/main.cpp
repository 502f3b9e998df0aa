// The Windows program: starts hidden in the notification area and comes up on Alt+Space.

#include <windows.h>

#include <commctrl.h>

#include "core/history.h"
#include "core/path_syntax.h"
#include "platform/win32/ansi_text_rules.h"
#include "platform/win32/history_path.h"
#include "platform/win32/win32_file_store.h"
#include "platform/win32/win32_folder_search.h"
#include "platform/win32/win32_shell.h"
#include "ui/win32/frm_main.h"

namespace {

// "Registering the hot keys Alt+Space failed", in Russian; shown with the wide-character box
// so that it reads the same whatever the system's code page.
constexpr wchar_t kHotKeyFailed[] = L"Не удалось зарегистрировать горячие кнопки: альт+пробел";

// Registers Alt+Space, reads the history and builds the first rows.
void FormCreate(zelvan::TfrmMain& form) {
  if (!RegisterHotKey(form.hwnd(), zelvan::TfrmMain::kHotKeyId, MOD_ALT, VK_SPACE)) {
    MessageBoxW(nullptr, kHotKeyFailed, L"Zelvan", MB_OK);
  }
  // A failed read ends start-up here: reported, and the list stays empty until the box changes.
  form.Guarded([&] { form.controller().LoadAndShowHistory(); });
  form.drag().Dragging = false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  SetProcessDPIAware();
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  zelvan::Win32Shell shell;
  zelvan::Win32FolderSearch folders;
  zelvan::Win32FileStore files;
  zelvan::AnsiTextRules text;
  zelvan::WindowsPathSyntax paths;
  zelvan::History history(files, text, zelvan::Win32HistoryFilePath());

  zelvan::TfrmMain form(instance, {history, shell, folders, paths, text});
  shell.SetOwner(form.hwnd());
  FormCreate(form);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
