// The Windows program: starts hidden in the notification area and comes up on Alt+Space.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/command_line.h"
#include "app/win32/show_request.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "core/user_texts.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/history_path.h"
#include "platform/win32/local_memory.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_store.h"
#include "platform/win32/win32_folder_search.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_text_rules.h"
#include "ui/start_up.h"
#include "ui/win32/launcher_window.h"

namespace {

// The program's arguments, as UTF-8.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  const zelvan::LocalMemory<LPWSTR> words(CommandLineToArgvW(GetCommandLineW(), &count));
  for (int i = 1; words && i < count; ++i) arguments.push_back(zelvan::Utf8(words.get()[i]));
  return arguments;
}

// Where a program without a console of its own writes: the handle it was given (a file or pipe
// its output was sent to), else the console it was started from (one it is attached to
// already counts); nothing without either.
HANDLE StandardHandle(DWORD which) {
  const HANDLE given = GetStdHandle(which);
  if (given != nullptr && given != INVALID_HANDLE_VALUE &&
      GetFileType(given) != FILE_TYPE_UNKNOWN) {
    return given;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
    return nullptr;
  }
  const HANDLE console = GetStdHandle(which);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

void Write(HANDLE handle, std::string_view text) {
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The text goes where the program's output goes, else into a message box, as `boxText` where a
// box needs a text of its own.
void Say(const std::string& text, const std::string& boxText = {}) {
  if (const HANDLE out = StandardHandle(STD_OUTPUT_HANDLE)) {
    Write(out, text);
  } else {
    MessageBoxW(nullptr, zelvan::Wide(boxText.empty() ? text : boxText).c_str(),
                zelvan::Wide(zelvan::texts::kProgramName).c_str(), MB_OK);
  }
}

// Standard error of a program without a console: where it was sent, or the console it was
// started from, if any.
void TellConsole(const char* text) {
  if (const HANDLE error = StandardHandle(STD_ERROR_HANDLE)) Write(error, text);
}

// How long a copy that lost the election waits for the winner's window: a start on a loaded
// machine takes a few seconds.
constexpr unsigned long kWinnerWaitMs = 20000;

// What a step of the start leaves WinMain to do: go on (nothing), or end with this status.
using EndOrGoOn = std::optional<int>;

// --help, --version and a wrong argument are answered here, and so is `--show` when a copy
// runs to take it; nothing is left to start then.
EndOrGoOn AnswerWithoutStarting(zelvan::StartAction action) {
  switch (action) {
    case zelvan::StartAction::Help:
      Say(zelvan::HelpText(zelvan::texts::kHelpHistoryWindows,
                           zelvan::texts::kHelpStatusOneWindows),
          zelvan::texts::kHelpBoxWindows);
      return zelvan::kExitDone;
    case zelvan::StartAction::Version:
      Say(std::string(zelvan::texts::kProgramName) + " " + ZELVAN_VERSION + "\n");
      return zelvan::kExitDone;
    case zelvan::StartAction::Usage:
      Say(std::string(zelvan::texts::kUsage) + "\n");
      return zelvan::kExitUsage;
    case zelvan::StartAction::Show:
      if (zelvan::SendShowRequest()) return zelvan::kExitDone;
      return std::nullopt;  // none runs: start, then show
    case zelvan::StartAction::Quit:
      if (!zelvan::SendQuitRequest()) TellConsole("zelvan --quit: no copy of Zelvan runs\n");
      return zelvan::kExitDone;
    case zelvan::StartAction::Run:
      return std::nullopt;
  }
  return std::nullopt;
}

// Programs start in the user's profile folder, as from the system's Run box, and a bare name
// is never looked up first in whatever folder Zelvan was started from.
void StartInProfileFolder() {
  wchar_t profile[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  if (length > 0 && length < MAX_PATH) SetCurrentDirectoryW(profile);
}

// The window with its tray icon; when it cannot be made, a box says why and there is none.
std::unique_ptr<zelvan::LauncherWindow> MakeWindow(HINSTANCE instance,
                                                   const zelvan::ControllerServices& services) {
  try {
    return std::make_unique<zelvan::LauncherWindow>(instance, services);
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, zelvan::Wide(error.what()).c_str(),
                zelvan::Wide(zelvan::texts::kProgramName).c_str(), MB_OK | MB_ICONERROR);
    return nullptr;
  }
}

zelvan::StartUpSteps StartUpStepsFor(zelvan::LauncherWindow& window, zelvan::StartAction action) {
  return {
      .registerHotKey =
          [&window](std::function<void(bool)> answer) {
            answer(RegisterHotKey(window.hwnd(), zelvan::LauncherWindow::kHotKeyId, MOD_ALT,
                                  VK_SPACE) != 0);
          },
      .reportHotKeyFailure =
          [&window](const std::string& text) {
            // The Russian sentence stays one line: broken inside a word it reads wrong.
            window.OnWindowsMonitor(
                [&text] {
                  return MessageBoxW(nullptr, zelvan::Wide(text).c_str(),
                                     zelvan::Wide(zelvan::texts::kProgramName).c_str(), MB_OK);
                },
                zelvan::FirstLine::Whole);
          },
      .guarded = [&window](const std::function<void()>& step) { window.Guarded(step); },
      .tellWayIn = [] { TellConsole(zelvan::texts::kWayInWindows); },
      .desktop = {.kind = zelvan::DesktopKind::Windows},
      .startedToShow = action == zelvan::StartAction::Show,
      .showRequests = &window.showRequests(),
  };
}

// Until the window is destroyed. Wide: typed characters reach the command box as UTF-16,
// whatever the code page.
int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return zelvan::kExitDone;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const zelvan::StartAction action = zelvan::ParseCommandLine(Arguments());
  if (const EndOrGoOn answered = AnswerWithoutStarting(action)) return *answered;
  // Copies of `zelvan --show` started together with none running: one wins and starts, the
  // others ask its window to show once it is there. A plain second start runs on as always,
  // and says that the hot key is taken.
  zelvan::CopyElection election;
  if (!election.Won() && action == zelvan::StartAction::Show) {
    if (election.ShowWinner(kWinnerWaitMs)) return zelvan::kExitDone;
    if (!election.Won()) {
      TellConsole(zelvan::texts::kWinnerWithoutWindow);
      return zelvan::kExitFailed;
    }
  }
  StartInProfileFolder();

  // Per-monitor DPI awareness is declared in the program's manifest.
  // COM before the first "open": the window's thread is the one that calls the shell.
  const zelvan::ComApartment com;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  const auto shell = std::make_shared<zelvan::Win32Shell>();
  auto folders = std::make_shared<zelvan::Win32FolderSearch>();
  zelvan::Win32FileStore files;
  zelvan::Win32TextRules text;
  const auto paths = std::make_shared<const zelvan::WindowsPathSyntax>();
  zelvan::History history(files, text, zelvan::Win32HistoryFilePath());

  const std::unique_ptr<zelvan::LauncherWindow> window =
      MakeWindow(instance, zelvan::ControllerServices{history, shell, folders, paths, text});
  if (!window) return zelvan::kExitFailed;
  shell->SetOwner(window->hwnd());
  zelvan::StartLauncher(window->controller(), StartUpStepsFor(*window, action));
  if (action == zelvan::StartAction::Show) window->BringUp();
  return RunMessageLoop();
}
