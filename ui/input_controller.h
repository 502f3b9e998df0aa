#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_launch.h"
#include "core/folder_reader.h"
#include "core/history_keeper.h"
#include "core/launch_checker.h"
#include "core/prefix_match_cache.h"
#include "core/suggestion_rows.h"
#include "ui/keys.h"

namespace zelvan {

class FolderSearch;
class History;
class LauncherView;
class PathSyntax;
class Shell;
class TextRules;

// The services the controller drives.
struct ControllerServices {
  History& history;                         // with historyOnItsThread, touched by its keeper only
  std::shared_ptr<Shell> shell;             // shared with launch checks still running
  std::shared_ptr<FolderSearch> folders;    // shared with folder reads still running
  std::shared_ptr<const PathSyntax> paths;  // shared with launch checks still running
  const TextRules& text;
  // When set, the same history as `history`, read and written on a thread of its own (see
  // HistoryKeeper): the window works from the entries in memory.
  std::shared_ptr<History> historyOnItsThread = nullptr;
};

// Who changed the list's selection.
enum class ChangedBy { User, Program };

// The launcher window's input logic: keys, clicks, the rebuild on every change of the command
// box, and delete-with-confirmation. It decides; the view carries out.
//
// The key handler tells whether it consumed the key; the focused control then skips its own
// handling of that key. Folder rows join only while the box holds the text they were read for
// or a row copied from that list.
class InputController {
 public:
  InputController(LauncherView& view, const ControllerServices& services,
                  std::chrono::milliseconds launchDeadline = kLaunchDeadline);

  // Start-up after the hot key: reads the history and builds the first rows. A history read on
  // its own thread is waited for kFirstLoadWait at most; its rows come when it ends.
  void LoadAndShowHistory();
  // The window was woken by the history's thread (LauncherView::WakeForHistory): changed
  // entries rebuild the rows, and an error of its steps is thrown to be reported.
  void OnHistoryNews();
  static constexpr std::chrono::milliseconds kFirstLoadWait{500};

  // A key went down in the command box or in the suggestion list, which take the same keys:
  // Enter runs and Up and Down walk from either.
  bool OnKey(Key key, Modifiers modifiers);
  void OnBoxTextChanged();

  // The list's selection changed: by the user (a click, the list's own keys, type-ahead) or by
  // the program through the view, which the controller ignores.
  void OnListSelectionChanged(ChangedBy by);
  // A button went down on the list, and a click on a row ended. The click counts unless the
  // same press already changed the selection.
  void OnListPressed() { pressChangedSelection_ = false; }
  void OnListClicked();
  void OnListDoubleClick();

  // A path text's rows come in two steps: the history rows at once, the folder and file rows
  // when the folder read, on a thread of its own, ends. A rebuild for another folder drops an
  // older read; one for the same folder joins it, and its rows are the newest text's.
  void RefreshCommandList();
  // The window was woken by the folder read (see LauncherView::WakeForFolderRows): its rows
  // join the list above the history rows; the box and the selected row stay as they are.
  void OnFolderRowsReady();
  // The window hid / showed again: a read still running is dropped on hide and made anew on
  // show, and what the folder search keeps goes. Showing changes neither the box nor the rows.
  void OnHidden();
  void OnShown();

  // A launch comes in two steps too: its checks, which ask the file system, on a thread of
  // their own, followed there by the shell's "open" where the shell opens on any thread; then,
  // once the window is woken (LauncherView::WakeForLaunch), the shell's "open" if it is still to
  // come and the box still holds the text, and its effects. A launch that has not answered
  // within kLaunchDeadline is given up: the window stays as after a failed "open".
  void RunCommand();
  void OnLaunchChecked();
  bool Launching() const { return launches_.Checking(); }

  static constexpr std::chrono::milliseconds kLaunchDeadline{2000};

  // The rows shown now; the full text of row i is rows().FullText(i).
  const SuggestionRows& rows() const { return *rows_; }

 private:
  // Copies the selected row into the box and gives the box the keyboard.
  void TakeSelectedRow();
  void CopySelectionToBox();
  // Tells whether the question was asked.
  bool DeleteSelectedCommand();
  void DropRead();
  void SelectRelative(int step);
  void WriteBox(const std::string& text);
  int RowCount() const { return static_cast<int>(rows_->size()); }
  RowSources Sources(std::shared_ptr<const HistoryList> history) const;
  std::shared_ptr<const HistoryList> HistoryEntries() const;

  LauncherView& view_;
  ControllerServices services_;
  std::shared_ptr<const SuggestionRows> rows_;
  PrefixMatchCache historyMatches_;  // of the last texts typed, for the next keystroke
  FolderReader reads_;
  LaunchChecker launches_;
  std::optional<HistoryKeeper> keeper_;             // with a history on its own thread
  std::shared_ptr<const HistoryList> rowsHistory_;  // the entries the rows were last built from
  std::string launchText_;                          // the text of the launch being checked
  std::string readText_;                            // the text the running read lists
  std::shared_ptr<const HistoryList> readHistory_;  // and the history its rows were built from
  bool readDroppedByHide_ = false;
  bool suppressRefresh_ = false;
  bool pressChangedSelection_ = false;
};

}  // namespace zelvan
