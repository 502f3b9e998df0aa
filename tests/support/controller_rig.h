#pragma once

// The controller's test rig, written once: the services it runs on, a window without a window
// system, and the controller over both, built in that order and gone in the reverse one.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "core/history.h"
#include "core/path_syntax.h"
#include "support/fake_view.h"
#include "support/fakes.h"
#include "ui/input_controller.h"

namespace zelvan::support {

inline const std::string kHistoryPath = "C:\\Zelvan\\history";

// What a controller or a window runs on: a shell, a folder search, a file store holding the
// history, text rules and path syntax. Fakes unless a test names its own types (a stalling
// shell, the real system's).
template <class ShellType = FakeShell, class FolderSearchType = FakeFolderSearch,
          class FileStoreType = FakeFileStore, class TextRulesType = AsciiTextRules,
          class PathSyntaxType = WindowsPathSyntax>
class ServicesRig {
 public:
  // With `onItsThread` the history is read and written on a thread of its own.
  explicit ServicesRig(std::string historyPath = kHistoryPath, bool onItsThread = false)
      : historyOwner(std::make_shared<History>(files, text, std::move(historyPath))),
        historyOnItsThread_(onItsThread) {}

  ControllerServices Services() {
    return ControllerServices{history, shellOwner, folders,
                              paths,   text,       historyOnItsThread_ ? historyOwner : nullptr};
  }

  std::shared_ptr<ShellType> shellOwner = std::make_shared<ShellType>();
  ShellType& shell = *shellOwner;
  std::shared_ptr<FolderSearchType> folders = std::make_shared<FolderSearchType>();
  FileStoreType files;
  TextRulesType text;
  std::shared_ptr<const PathSyntaxType> paths = std::make_shared<const PathSyntaxType>();
  std::shared_ptr<History> historyOwner;
  History& history = *historyOwner;

 private:
  bool historyOnItsThread_;
};

// How a rig's controller is made.
struct RigOptions {
  std::chrono::milliseconds launchDeadline = InputController::kLaunchDeadline;
  std::string historyPath = kHistoryPath;
  bool historyOnItsThread = false;
  bool controllerLater = false;  // made by MakeController, once the test has set up its services
};

// The services, the fake view and the controller that drives it.
template <class ServicesType = ServicesRig<>>
class ControllerRig : public ServicesType {
 public:
  explicit ControllerRig(RigOptions options = {})
      : ServicesType(options.historyPath, options.historyOnItsThread),
        launchDeadline_(options.launchDeadline) {
    if (!options.controllerLater) MakeController();
  }

  InputController& MakeController() {
    controller = std::make_unique<InputController>(view, this->Services(), launchDeadline_);
    view.controller = controller.get();
    return *controller;
  }

  FakeView view;
  std::unique_ptr<InputController> controller;

 private:
  std::chrono::milliseconds launchDeadline_;
};

}  // namespace zelvan::support
