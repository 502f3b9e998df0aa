// The Linux program: starts hidden in the tray and comes up on Alt+Space.

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/common/command_line.h"
#include "app/linux/clean_start.h"
#include "app/linux/portal_hot_key.h"
#include "app/linux/program_icon.h"
#include "app/linux/show_request.h"
#include "app/linux/show_request_rules.h"
#include "app/linux/tray_icon_shown.h"
#include "app/linux/x11_hot_key.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "core/user_texts.h"
#include "platform/posix/history_path.h"
#include "platform/posix/posix_file_store.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "ui/qt/launcher_window.h"
#include "ui/qt/tray_icon.h"
#include "ui/start_up.h"

namespace {

// Gives the memory freed while the window was up back to the system once it hides and the
// handler that hid it is done: a launch over a big history writes the whole file and reads it
// back, and glibc keeps large freed blocks in its heap for the next ones.
class TrimMemoryOnHide final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
#ifdef __GLIBC__
    if (event->type() == QEvent::Hide) QTimer::singleShot(0, this, [] { malloc_trim(0); });
#endif
    return QObject::eventFilter(watched, event);
  }
};

void ReportHotKeyFailure(zelvan::LauncherWindow& window, const std::string& text) {
  window.ShowNotice(QString::fromStdString(text));
}

// What the hot key does, with the desktop's activation token when one came: Qt's Wayland
// back end reads it from the variable when the window asks for the focus.
void ShowWithToken(zelvan::LauncherWindow& window, const std::string& activationToken) {
  if (!activationToken.empty()) {
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
  }
  window.BringUp();
  qunsetenv("XDG_ACTIVATION_TOKEN");  // used once; the programs started later get their own
}

// The program behind the tray icon: the window, the ways to call it up and what it runs on.
struct Launcher {
  explicit Launcher(zelvan::TrayIcon& trayIcon) {
    window.setWindowIcon(zelvan::ProgramIcon());
    window.installEventFilter(&trimMemory);
    window.AttachTrayIcon(trayIcon);
  }

  // Asks for the hot key and reads the history; a copy started to show says a failed key on
  // standard error alone.
  void Start(bool startedToShow) {
    // Where there is neither a tray icon nor the hot key, the window shows at start-up.
    const auto trayShown = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    const auto tellWayIn = [] { std::fputs(zelvan::texts::kWayInLinux, stderr); };
    zelvan::StartUpSteps steps{
        // On Wayland the key is asked of the desktop portal, which answers later; an X11 grab
        // there would not be global.
        [this](std::function<void(bool)> answer) {
          if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
            portalKey.Register(std::move(answer));
          } else {
            answer(x11Key.Register());
          }
        },
        [this](const std::string& text) { ReportHotKeyFailure(window, text); },
        [this](const std::function<void()>& step) { window.Guarded(step); },
        trayShown,
        tellWayIn,
        [this] { window.BringUp(); }};
    steps.desktop = zelvan::DesktopKind::Linux;
    steps.startedToShow = startedToShow;
    steps.showRequests = &window.showRequests();
    zelvan::StartLauncher(window.controller(), steps);
  }

  zelvan::Utf8TextRules text;
  zelvan::PosixPathSyntax paths;
  zelvan::PosixShell shell;
  std::shared_ptr<zelvan::PosixFolderSearch> folders =
      std::make_shared<zelvan::PosixFolderSearch>();
  zelvan::PosixFileStore files;
  zelvan::History history{files, text, zelvan::PosixHistoryFilePath()};
  TrimMemoryOnHide trimMemory;
  zelvan::LauncherWindow window{{history, shell, folders, paths, text}};
  // The hot key is a show request like any other: it waits while a start-up report is up.
  zelvan::X11HotKey x11Key{[this] { window.showRequests().Request([this] { window.BringUp(); }); }};
  zelvan::PortalHotKey portalKey{
      QDBusConnection::sessionBus(), [this](const std::string& token) {
        window.showRequests().Request([this, token] { ShowWithToken(window, token); });
      }};
};

}  // namespace

int main(int argc, char** argv) {
  const zelvan::StartAction action =
      zelvan::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (action) {
    case zelvan::StartAction::Help:
      std::fputs(
          zelvan::HelpText(zelvan::texts::kHelpHistoryLinux, zelvan::texts::kHelpStatusOneLinux)
              .c_str(),
          stdout);
      return zelvan::kExitDone;
    case zelvan::StartAction::Version:
      std::printf("%s %s\n", zelvan::texts::kProgramName, ZELVAN_VERSION);
      return zelvan::kExitDone;
    case zelvan::StartAction::Usage:
      std::fprintf(stderr, "%s\n", zelvan::texts::kUsage);
      return zelvan::kExitUsage;
    case zelvan::StartAction::Show: {
      const zelvan::ShowRequestOutcome asked =
          zelvan::SendShowRequest(zelvan::ShowRequestSocketPath(),
                                  qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString());
      if (asked.result == zelvan::ShowRequestOutcome::Shown) return zelvan::kExitDone;
      if (asked.result == zelvan::ShowRequestOutcome::Failed) {
        std::fprintf(stderr, "zelvan --show: %s\n", qPrintable(asked.problem));
        return zelvan::kExitFailed;
      }
      break;  // none runs: start, then show
    }
    case zelvan::StartAction::Run:
      break;
  }

  const std::string startToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString();
  // X11, also under XWayland: Wayland lets no program place its own window.
  const bool platformSetHere =
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY");
  if (platformSetHere) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  zelvan::PrepareCleanStarts(platformSetHere);
  QApplication::setApplicationName(QString::fromUtf8(zelvan::texts::kProgramName));
  QApplication::setQuitOnLastWindowClosed(false);  // only Close ends the program
  // A copy that hands over finds the running one also when both start at the same moment. The
  // socket is listened on from here, and read once the window exists, so that `zelvan --show`
  // reaches this copy also while start-up's messages are up.
  std::function<void(const std::string&)> show;
  std::optional<std::string> pendingShow;
  zelvan::ShowRequestServer showRequests([&show, &pendingShow](const std::string& token) {
    if (show) {
      show(token);
    } else {
      pendingShow = token;
    }
  });
  if (zelvan::HandsOverToARunningCopy(action, QSystemTrayIcon::isSystemTrayAvailable())) {
    const zelvan::ShowSocketClaim claim =
        zelvan::ListenOrHandOver(showRequests, zelvan::ShowRequestSocketPath(), startToken);
    if (claim.result == zelvan::ShowSocketClaim::HandedOver) return zelvan::kExitDone;
    if (claim.result == zelvan::ShowSocketClaim::Unreachable) {
      if (action == zelvan::StartAction::Show) {
        std::fprintf(stderr, "zelvan --show: %s\n", qPrintable(claim.problem));
        return zelvan::kExitFailed;
      }
      std::fprintf(stderr,
                   "zelvan: the running copy cannot be asked to show, so this one runs: %s\n",
                   qPrintable(claim.problem));
    }
    if (claim.result == zelvan::ShowSocketClaim::Unusable) {
      std::fprintf(stderr, "zelvan: `zelvan --show` cannot reach this copy: %s\n",
                   qPrintable(claim.problem));
    }
  } else if (!showRequests.Listen(zelvan::ShowRequestSocketPath())) {
    std::fprintf(stderr, "zelvan: `zelvan --show` cannot reach this copy: %s\n",
                 qPrintable(showRequests.problem()));
  }

  // The tray icon is all a started copy shows, and it needs nothing else: it goes up first, and
  // the window, the hot key and the history follow once the event loop has sent it to the tray.
  zelvan::TrayIcon trayIcon(zelvan::ProgramIcon(), QString::fromUtf8(zelvan::texts::kProgramName));
  std::optional<Launcher> launcher;
  zelvan::WhenTrayIconShown(
      [&] {
        launcher.emplace(trayIcon);
        // Start-up holds these back while its messages are up and its rows not yet built.
        show = [&window = launcher->window](const std::string& token) {
          window.showRequests().Request([&window, token] { ShowWithToken(window, token); });
        };
        launcher->Start(action == zelvan::StartAction::Show);
        if (action == zelvan::StartAction::Show) show(startToken);
        // Asked for while the window did not exist yet.
        if (pendingShow) show(*std::exchange(pendingShow, std::nullopt));
      },
      std::chrono::seconds(1));
  return QApplication::exec();
}
