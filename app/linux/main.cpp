// The Linux program: starts hidden in the tray and comes up on Alt+Space.

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/common/command_line.h"
#include "app/linux/clean_start.h"
#include "app/linux/gnome_overview.h"
#include "app/linux/portal_hot_key.h"
#include "app/linux/program_icon.h"
#include "app/linux/running_notice.h"
#include "app/linux/show_request.h"
#include "app/linux/show_request_rules.h"
#include "app/linux/stalled_data_home.h"
#include "app/linux/tray_icon_shown.h"
#include "app/linux/tray_wait.h"
#include "app/linux/x11_activation.h"
#include "app/linux/x11_hot_key.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "core/user_texts.h"
#include "platform/posix/history_path.h"
#include "platform/posix/posix_file_store.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "ui/hot_key_failure.h"
#include "ui/qt/launcher_window.h"
#include "ui/qt/tray_icon.h"
#include "ui/start_up.h"

namespace {

// Gives the memory freed while the window was up back to the system once it hides and the
// handler that hid it is done: a launch over a big history writes the whole file and reads it
// back, and glibc keeps large freed blocks in its heap for the next ones.
class TrimMemoryOnHide final : public QObject {
  Q_OBJECT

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

// How long a start gives a tray host to come before it takes the way of a desktop without one.
constexpr std::chrono::seconds kTrayPatience{5};

// The desktop as the session names it, or as its socket tells where it names none.
zelvan::Desktop ThisDesktop() {
  return {.names = zelvan::SessionDesktopNames(
              qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(),
              !qEnvironmentVariableIsEmpty("SWAYSOCK"), !qEnvironmentVariableIsEmpty("I3SOCK")),
          .wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")};
}

// What the process was handed by the desktop that started it, for its first show.
zelvan::ShowRequest StartRequest() {
  return {.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString(),
          .startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID").toStdString()};
}

// Shows the window with the proof of the user's action that came with the show. On X11 the
// window asks for the keyboard itself, with that proof; on Wayland, Qt's back end reads the
// token from the variable when the window asks for the focus. GNOME's Overview is left first.
void ShowFor(zelvan::LauncherWindow& window, const zelvan::Activation& proof) {
  if (zelvan::FamilyOf(ThisDesktop().names) == zelvan::DesktopFamily::Gnome) {
    auto* overview = window.findChild<zelvan::GnomeOverview*>();
    if (!overview) overview = new zelvan::GnomeOverview(QDBusConnection::sessionBus(), window);
    overview->LeaveForShow([&window, proof] {
      // The Overview gives the keyboard back to the window that had it before it opened.
      if (window.isVisible() && zelvan::OnX11()) {
        zelvan::ActivateX11Window(window, proof.time, proof.startupId);
      }
    });
  }
  if (zelvan::OnX11()) {
    window.BringUp(
        [&window, proof] { zelvan::ActivateX11Window(window, proof.time, proof.startupId); });
    return;
  }
  if (!proof.token.empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(proof.token));
  window.BringUp([] {});
  qunsetenv("XDG_ACTIVATION_TOKEN");  // used once; the programs started later get their own
}

// The history's path; a home folder that is not the user's own is said, and keeps no history.
std::string HistoryFilePath() {
  std::string problem;
  std::string path = zelvan::PosixHistoryFilePath(&problem);
  if (!problem.empty()) std::fprintf(stderr, "zelvan: %s; no history is kept\n", problem.c_str());
  return path;
}

void ShowFor(zelvan::LauncherWindow& window, const zelvan::ShowRequest& request) {
  ShowFor(window, zelvan::ActivationFor(request, zelvan::OnX11()));
}

// The program behind the tray icon: the window, the ways to call it up and what it runs on.
struct Launcher {
  Launcher(zelvan::TrayIcon& trayIcon, const zelvan::TrayWait& trayWait) : trayWait_(trayWait) {
    window.setWindowIcon(zelvan::ProgramIcon());
    window.installEventFilter(&trimMemory);
    window.AttachTrayIcon(trayIcon);
    // The tray's Show brings no time of its own: as a pager, the request is honoured.
    if (zelvan::OnX11()) {
      window.ActivateWith([this] { zelvan::ActivateX11Window(window, 0, {}); });
      window.KeyboardCheck([this] { return zelvan::X11WindowHasFocus(window); });
    }
  }

  // Asks for the hot key and reads the history; a copy started to show says a failed key on
  // standard error alone.
  void Start(bool startedToShow) {
    const zelvan::Desktop desktop = ThisDesktop();
    const zelvan::StartUpSteps steps{
        // On Wayland the key is asked of the desktop portal, which answers later; an X11 grab
        // there would not be global.
        .registerHotKey =
            [this](std::function<void(bool)> answer) {
              if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
                portalKey.Register(std::move(answer));
              } else {
                answer(x11Key.Register());
              }
            },
        .reportHotKeyFailure =
            [this](const std::string& message) { ReportHotKeyFailure(window, message); },
        .guarded = [this](const std::function<void()>& step) { window.Guarded(step); },
        // Where there is neither a tray icon nor the hot key, the window shows at start-up.
        .trayIconShown = [] { return zelvan::TrayWait::TrayThere(); },
        .whenTrayKnown =
            [this](std::function<void()> known) { trayWait_.WhenKnown(std::move(known)); },
        .tellRunning =
            [](std::function<void(bool)> told) {
              zelvan::TellZelvanRuns(QDBusConnection::sessionBus(), std::move(told));
            },
        .tellWayIn =
            [desktop] {
              std::fputs(zelvan::WayInText(desktop, zelvan::TrayWait::TrayThere()).c_str(), stderr);
            },
        .showWindow = [this] { ShowFor(window, zelvan::Activation{}); },
        .desktop = desktop,
        .startedToShow = startedToShow,
        .showRequests = &window.showRequests(),
    };
    zelvan::StartLauncher(window.controller(), steps);
  }

  zelvan::Utf8TextRules text;
  // Shared with launch checks, which may outlive the window when a disk stalls.
  std::shared_ptr<const zelvan::PathSyntax> paths =
      std::make_shared<const zelvan::PosixPathSyntax>();
  std::shared_ptr<zelvan::Shell> shell = std::make_shared<zelvan::PosixShell>();
  std::shared_ptr<zelvan::PosixFolderSearch> folders =
      std::make_shared<zelvan::PosixFolderSearch>();
  // The history and what it reads and writes through, shared with the thread that does so,
  // which a stalled disk may hold past the window's end.
  struct HistoryParts {
    zelvan::Utf8TextRules text;
    zelvan::PosixFileStore files;
    zelvan::History history{files, text, HistoryFilePath()};
  };
  std::shared_ptr<HistoryParts> historyParts = std::make_shared<HistoryParts>();
  std::shared_ptr<zelvan::History> history{historyParts, &historyParts->history};
  TrimMemoryOnHide trimMemory;
  zelvan::LauncherWindow window{{*history, shell, folders, paths, text, history}};
  // The hot key is a show request like any other: it waits while a start-up report is up. It
  // brings the time of the press, or the portal's token.
  zelvan::X11HotKey x11Key{[this](std::uint32_t time) {
    window.showRequests().Request(
        [this, time] { ShowFor(window, zelvan::Activation{.time = time}); });
  }};
  zelvan::PortalHotKey portalKey{QDBusConnection::sessionBus(), [this](const std::string& token) {
                                   window.showRequests().Request([this, token] {
                                     ShowFor(window, zelvan::ShowRequest{.activationToken = token});
                                   });
                                 }};

 private:
  const zelvan::TrayWait& trayWait_;
};

// What a step of the start leaves main to do: go on (nothing), or end with this status.
using EndOrGoOn = std::optional<int>;

// --help, --version and a wrong argument are answered here, and so is `--show` when a copy
// runs to take it; nothing is left to start then.
EndOrGoOn AnswerWithoutStarting(zelvan::StartAction action) {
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
          zelvan::SendShowRequest(zelvan::ShowRequestSocketPath(), StartRequest());
      if (asked.result == zelvan::ShowRequestOutcome::Shown) return zelvan::kExitDone;
      if (asked.result == zelvan::ShowRequestOutcome::Failed) {
        std::fprintf(stderr, "zelvan --show: %s\n", qPrintable(asked.problem));
        return zelvan::kExitFailed;
      }
      return std::nullopt;  // none runs: start, then show
    }
    case zelvan::StartAction::Quit: {
      const zelvan::ShowRequestOutcome asked =
          zelvan::SendShowRequest(zelvan::ShowRequestSocketPath(),
                                  zelvan::ShowRequest{.kind = zelvan::ShowRequest::Kind::Quit});
      if (asked.result == zelvan::ShowRequestOutcome::Failed) {
        std::fprintf(stderr, "zelvan --quit: %s\n", qPrintable(asked.problem));
        return zelvan::kExitFailed;
      }
      if (asked.result == zelvan::ShowRequestOutcome::NoCopy) {
        std::fputs("zelvan --quit: no copy of Zelvan runs\n", stderr);
      }
      return zelvan::kExitDone;
    }
    case zelvan::StartAction::Run:
      return std::nullopt;
  }
  return std::nullopt;
}

// X11, also under XWayland: Wayland lets no program place its own window. Tells whether the
// platform was chosen here.
bool ChooseX11WhereThereIsOne() {
  const bool platformSetHere =
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY");
  if (platformSetHere) qputenv("QT_QPA_PLATFORM", "xcb");
  return platformSetHere;
}

// A copy that hands over finds the running one also when both start at the same moment: this
// copy listens on the show socket, or hands its request to the copy that holds it and ends.
EndOrGoOn ClaimShowSocket(zelvan::StartAction action, zelvan::ShowRequestServer& showRequests,
                          const zelvan::ShowRequest& startRequest) {
  if (!zelvan::HandsOverToARunningCopy(action, QSystemTrayIcon::isSystemTrayAvailable())) {
    if (const zelvan::ListenOutcome listened = showRequests.Listen(zelvan::ShowRequestSocketPath());
        listened.result != zelvan::ListenOutcome::Listening) {
      std::fprintf(stderr, "zelvan: `zelvan --show` cannot reach this copy: %s\n",
                   qPrintable(listened.problem));
    }
    return std::nullopt;
  }
  const zelvan::ShowSocketClaim claim =
      zelvan::ListenOrHandOver(showRequests, zelvan::ShowRequestSocketPath(), startRequest);
  if (claim.result == zelvan::ShowSocketClaim::HandedOver) return zelvan::kExitDone;
  if (claim.result == zelvan::ShowSocketClaim::Unreachable) {
    if (action == zelvan::StartAction::Show) {
      std::fprintf(stderr, "zelvan --show: %s\n", qPrintable(claim.problem));
      return zelvan::kExitFailed;
    }
    std::fprintf(stderr, "zelvan: the running copy cannot be asked to show, so this one runs: %s\n",
                 qPrintable(claim.problem));
  }
  if (claim.result == zelvan::ShowSocketClaim::Unusable) {
    std::fprintf(stderr, "zelvan: `zelvan --show` cannot reach this copy: %s\n",
                 qPrintable(claim.problem));
  }
  return std::nullopt;
}

// Show requests that come before the window exists wait here for it; the last one counts.
class ShowsBeforeTheWindow {
 public:
  void Show(const zelvan::ShowRequest& request) {
    if (show_) {
      show_(request);
    } else {
      pending_ = request;
    }
  }
  // From now on every request goes to `show`.
  void WindowIsThere(std::function<void(const zelvan::ShowRequest&)> show) {
    show_ = std::move(show);
  }
  // Shows for the request that came while there was no window, if one did.
  void ShowPending() {
    if (pending_) show_(*std::exchange(pending_, std::nullopt));
  }

 private:
  std::function<void(const zelvan::ShowRequest&)> show_;
  std::optional<zelvan::ShowRequest> pending_;
};

}  // namespace

int main(int argc, char** argv) {
  const zelvan::StartAction action =
      zelvan::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const EndOrGoOn answered = AnswerWithoutStarting(action)) return *answered;

  const zelvan::ShowRequest startRequest = StartRequest();
  const zelvan::TrayWait trayWait(kTrayPatience);
  const bool platformSetHere = ChooseX11WhereThereIsOne();
  zelvan::StalledDataHome dataHome(std::chrono::seconds(1));
  QApplication application(argc, argv);
  dataHome.LibrariesRead();
  zelvan::PrepareCleanStarts(platformSetHere);
  QApplication::setApplicationName(QString::fromUtf8(zelvan::texts::kProgramName));
  QApplication::setQuitOnLastWindowClosed(false);  // only Close ends the program
  // The socket is listened on from here, and read once the window exists, so that
  // `zelvan --show` reaches this copy also while start-up's messages are up.
  ShowsBeforeTheWindow shows;
  // `zelvan --quit` ends the program as the tray's Close does, at once, window or not.
  std::function<void()> endProgram = [] { QApplication::quit(); };
  zelvan::ShowRequestServer showRequests([&](const zelvan::ShowRequest& request) {
    if (request.kind == zelvan::ShowRequest::Kind::Quit) {
      endProgram();
    } else {
      shows.Show(request);
    }
  });
  if (const EndOrGoOn claimed = ClaimShowSocket(action, showRequests, startRequest)) {
    return *claimed;
  }

  // The tray icon is all a started copy shows, and it needs nothing else: it goes up first, and
  // the window, the hot key and the history follow once the event loop has sent it to the tray.
  zelvan::TrayIcon trayIcon(zelvan::ProgramIcon(), QString::fromUtf8(zelvan::texts::kProgramName));
  endProgram = [&trayIcon] {
    trayIcon.Hide();
    QApplication::quit();
  };
  std::optional<Launcher> launcher;
  zelvan::WhenTrayIconShown(
      [&] {
        launcher.emplace(trayIcon, trayWait);
        // Start-up holds these back while its messages are up and its rows not yet built.
        shows.WindowIsThere([&window = launcher->window](const zelvan::ShowRequest& request) {
          window.showRequests().Request([&window, request] { ShowFor(window, request); });
        });
        launcher->Start(action == zelvan::StartAction::Show);
        if (action == zelvan::StartAction::Show) shows.Show(startRequest);
        shows.ShowPending();  // asked for while the window did not exist yet
      },
      std::chrono::seconds(1));
  return QApplication::exec();
}

#include "main.moc"
