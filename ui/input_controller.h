#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/command_launch.h"
#include "core/suggestion_rows.h"

namespace zelvan {

class FolderSearch;
class History;
class LauncherView;
class PathSyntax;
class Shell;
class TextRules;

// Key codes the launcher acts on.
enum KeyCode : std::uint16_t {
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyUp = 38,
  kKeyDown = 40,
  kKeyDelete = 46,
};

// Modifier keys held with a key.
enum ShiftState : unsigned {
  ssNone = 0,
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
};

// The services the controller drives.
struct ControllerServices {
  History& history;
  Shell& shell;
  FolderSearch& folders;
  const PathSyntax& paths;
  const TextRules& text;
};

// The launcher window's input logic: keys, clicks, the rebuild on every change of the command
// box, and delete-with-confirmation. It decides; the view carries out.
//
// A key handler consumes a key by setting it to 0; the focused control then skips its own
// handling of that key.
class InputController : private LaunchEffects {
 public:
  static constexpr const char* kDeletePrompt =
      "Do you really want to delete current command from history?";
  static constexpr const char* kCaption = "Zelvan";

  InputController(LauncherView& view, const ControllerServices& services);

  // Start-up after the hot key: reads the history and builds the first rows.
  void LoadAndShowHistory();

  void edCommandKeyDown(std::uint16_t& key, unsigned shift);
  void lstCommandsKeyDown(std::uint16_t& key, unsigned shift);
  void edCommandChange();
  void lstCommandsClick();
  void lstCommandsDblClick();

  void RefreshCommandList() override;
  void RunCommand();

  // The rows shown now; the full text of row i is rows().FullText(i).
  const SuggestionRows& rows() const { return *rows_; }
  bool SuppressRefresh() const { return suppressRefresh_; }

 private:
  void CopySelectionToEdit();
  void DeleteSelectedCommand();
  void SelectRelative(int step);
  void WriteBox(const std::string& text);
  int RowCount() const { return static_cast<int>(rows_->size()); }

  // What a successful launch does after the shell request.
  void HideWindow() override;
  void EmptyCommandBox() override;
  void RecordCommand(const std::string& recorded) override;

  LauncherView& view_;
  ControllerServices services_;
  std::shared_ptr<const SuggestionRows> rows_;
  bool suppressRefresh_ = false;
};

}  // namespace zelvan
