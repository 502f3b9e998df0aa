// The Linux program: starts hidden in the tray and comes up on Alt+Space.

#include <QApplication>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <string>
#include <vector>

#include "app/linux/show_request.h"
#include "app/linux/x11_hot_key.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "platform/posix/history_path.h"
#include "platform/posix/posix_file_store.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "ui/command_line.h"
#include "ui/qt/frm_main.h"

namespace {

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 72, 96, 128}) {
    icon.addFile(QStringLiteral(":/icons/zelvan-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

// Registers Alt+Space, reads the history and builds the first rows.
void FormCreate(zelvan::TfrmMain& form, zelvan::X11HotKey& hotKey) {
  if (!hotKey.Register()) {
    form.ShowMessage(QStringLiteral("Не удалось зарегистрировать горячие кнопки: альт+пробел"),
                     false);
  }
  // A failed read ends start-up here: reported, and the list stays empty until the box changes.
  form.Guarded([&] { form.controller().LoadAndShowHistory(); });
  form.drag().Dragging = false;
}

// Answers `zelvan --show` from later starts, unless another copy already does.
void ListenForShowRequests(QLocalServer& server, zelvan::TfrmMain& form) {
  const QString path = zelvan::ShowRequestSocketPath();
  if (path.isEmpty() || zelvan::RunningCopyAnswers()) return;
  QLocalServer::removeServer(path);  // left behind by a copy that was killed
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(path)) return;
  QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &form] {
    while (QLocalSocket* client = server.nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::readyRead, client, [client, &form] {
        if (client->readAll().startsWith("show")) form.WMHotKey();
        client->disconnectFromServer();
      });
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const zelvan::StartAction action =
      zelvan::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (action) {
    case zelvan::StartAction::Help:
      std::fputs(zelvan::kHelp, stdout);
      return 0;
    case zelvan::StartAction::Version:
      std::printf("Zelvan %s\n", ZELVAN_VERSION);
      return 0;
    case zelvan::StartAction::Usage:
      std::fprintf(stderr, "%s\n", zelvan::kUsage);
      return 2;
    case zelvan::StartAction::Show:
      if (zelvan::SendShowRequest()) return 0;
      break;  // none runs: start, then show
    case zelvan::StartAction::Run:
      break;
  }

  // X11, also under XWayland: Wayland lets no program place its own window.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zelvan"));
  QApplication::setQuitOnLastWindowClosed(false);  // only Close ends the program
  QApplication::setWindowIcon(ProgramIcon());

  zelvan::Utf8TextRules text;
  zelvan::PosixPathSyntax paths;
  zelvan::PosixShell shell;
  zelvan::PosixFolderSearch folders(text);
  zelvan::PosixFileStore files;
  zelvan::History history(files, text, zelvan::PosixHistoryFilePath());

  zelvan::TfrmMain form({history, shell, folders, paths, text});
  zelvan::X11HotKey hotKey([&form] { form.WMHotKey(); });
  FormCreate(form, hotKey);
  QLocalServer showRequests;
  ListenForShowRequests(showRequests, form);
  if (action == zelvan::StartAction::Show) form.WMHotKey();
  return QApplication::exec();
}
