#pragma once

#include <memory>
#include <string>

namespace zelvan {

class SuggestionRows;

// The launcher window as the input controller sees it. The window carries out what the
// controller decides and adds no rules of its own; it reports the user's actions to the
// controller's handlers (see input_controller.h).
//
// Beyond these calls every window delivers what users of a list and a text box expect:
// Tab and Shift+Tab move the focus between box and list; the box selects its whole text when
// the focus enters it from the list; a later activation gives the focus back to the control
// that had it; a selection change made by the user (a click, the list's own navigation keys,
// type-ahead) reaches OnListSelectionChanged as the user's, one made through this interface as
// the program's.
class LauncherView {
 public:
  virtual ~LauncherView() = default;

  virtual std::string BoxText() const = 0;
  // Replaces the box text. Called only with a text that differs from the current one; the
  // window raises OnBoxTextChanged before this call returns, or not at all where the new text
  // shows as the old one does (the two differ only in characters shown as marks).
  virtual void SetBoxText(const std::string& text) = 0;
  // Puts the caret after the last character, nothing selected.
  virtual void PutCaretAtEnd() = 0;
  // Gives the box the keyboard focus (from the list: with its whole text selected).
  virtual void FocusBox() = 0;

  // Shows these rows in place of the old ones, none selected, scrolled as their view rule says.
  virtual void ShowRows(std::shared_ptr<const SuggestionRows> rows) = 0;
  // The selected row, or -1 for none.
  virtual int SelectedIndex() const = 0;
  // Selects an existing row and scrolls it into view; the controller hears of it as the
  // program's change, which it ignores.
  virtual void SelectRow(int index) = 0;

  // The outer width of the list and the width of one character of its font, in pixels.
  virtual int ListWidth() const = 0;
  virtual int CharWidth() const = 0;

  virtual void Hide() = 0;

  // Called on another thread: has the window call InputController::OnFolderRowsReady on its
  // own thread soon, and returns at once.
  virtual void WakeForFolderRows() = 0;
  // Called on another thread: has the window call InputController::OnLaunchChecked on its own
  // thread soon, and returns at once.
  virtual void WakeForLaunch() = 0;
  // Called on another thread: has the window call InputController::OnHistoryNews on its own
  // thread soon, and returns at once. Only a controller with a history on its own thread calls.
  virtual void WakeForHistory() {}

  // A modal Yes/No question with the question icon, Yes the default; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
};

}  // namespace zelvan
