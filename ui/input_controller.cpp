#include "ui/input_controller.h"

#include "core/history.h"
#include "ui/launcher_view.h"

namespace zelvan {

InputController::InputController(LauncherView& view, const ControllerServices& services)
    : view_(view), services_(services), rows_(std::make_shared<const SuggestionRows>()) {}

void InputController::LoadAndShowHistory() {
  services_.history.LoadHistory();
  RefreshCommandList();
  suppressRefresh_ = false;
}

void InputController::RefreshCommandList() {
  rows_ = zelvan::RefreshCommandList(
      view_.BoxText(), RowSources{services_.history.Entries(), services_.folders, services_.paths,
                                  services_.text, view_.ListWidth(), view_.CharWidth()});
  view_.ShowRows(rows_);
}

void InputController::RunCommand() {
  zelvan::RunCommand(view_.BoxText(), services_.paths, services_.shell, *this);
}

void InputController::HideWindow() { view_.Hide(); }

void InputController::EmptyCommandBox() { WriteBox(""); }

void InputController::RecordCommand(const std::string& recorded) {
  services_.history.RecordCommand(recorded);
}

void InputController::WriteBox(const std::string& text) {
  if (view_.BoxText() != text) view_.SetBoxText(text);
}

void InputController::edCommandKeyDown(std::uint16_t& key, unsigned shift) {
  switch (key) {
    case kKeyEnter:
      key = 0;
      RunCommand();
      break;
    case kKeyEscape:
      key = 0;
      WriteBox("");
      view_.Hide();
      break;
    case kKeyUp:
      SelectRelative(-1);
      key = 0;
      CopySelectionToEdit();
      break;
    case kKeyDown:
      SelectRelative(+1);
      key = 0;
      CopySelectionToEdit();
      break;
    case kKeyDelete:
      // The key stays unconsumed, so the box still applies its own Ctrl+Delete afterwards.
      if ((shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl) DeleteSelectedCommand();
      break;
    default:
      break;
  }
}

void InputController::lstCommandsKeyDown(std::uint16_t& key, unsigned shift) {
  edCommandKeyDown(key, shift);
}

// Without a selection Up takes the bottom row and Down the top one; neither wraps around.
void InputController::SelectRelative(int step) {
  const int count = RowCount();
  if (count == 0) return;
  const int selected = view_.SelectedIndex();
  int target = selected;
  if (selected < 0) {
    target = step < 0 ? count - 1 : 0;
  } else if (selected + step >= 0 && selected + step < count) {
    target = selected + step;
  }
  view_.SelectRow(target);
}

void InputController::CopySelectionToEdit() {
  const int selected = view_.SelectedIndex();
  const std::string text =
      selected >= 0 && selected < RowCount() ? std::string(rows_->FullText(selected)) : "";
  if (text != view_.BoxText()) {
    suppressRefresh_ = true;
    view_.SetBoxText(text);
  }
  view_.PutCaretAtEnd();
}

void InputController::edCommandChange() {
  if (!suppressRefresh_) RefreshCommandList();
  suppressRefresh_ = false;
}

void InputController::lstCommandsClick() {
  if (view_.SelectedIndex() < 0) return;
  CopySelectionToEdit();
  view_.FocusBox();
}

void InputController::lstCommandsDblClick() {
  if (view_.SelectedIndex() < 0) return;
  lstCommandsClick();
  RunCommand();
}

void InputController::DeleteSelectedCommand() {
  const int selected = view_.SelectedIndex();
  if (selected < 0 || selected >= RowCount()) return;
  if (!view_.AskYesNo(kDeletePrompt, kCaption)) return;

  const std::string fullText(rows_->FullText(selected));
  if (services_.history.RemoveCommand(fullText)) {
    WriteBox("");
    RefreshCommandList();
  }
  // The remembered index is reused as a number on the rebuilt list.
  const int count = RowCount();
  if (count > selected) {
    view_.SelectRow(selected);
  } else if (count > 0) {
    view_.SelectRow(count - 1);
  }
  services_.history.SaveHistory();
}

}  // namespace zelvan
