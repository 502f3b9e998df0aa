#include "ui/input_controller.h"

#include <exception>

#include "core/folder_search.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "core/user_texts.h"
#include "ui/launcher_view.h"

namespace zelvan {

InputController::InputController(LauncherView& view, const ControllerServices& services,
                                 std::chrono::milliseconds launchDeadline)
    : view_(view),
      services_(services),
      rows_(std::make_shared<const SuggestionRows>()),
      reads_(services.folders, [&view] { view.WakeForFolderRows(); }),
      launches_([&view] { view.WakeForLaunch(); }, launchDeadline) {
  if (services.historyOnItsThread) {
    keeper_.emplace(
        services.historyOnItsThread, [&view] { view.WakeForHistory(); }, launchDeadline);
  }
}

std::shared_ptr<const HistoryList> InputController::HistoryEntries() const {
  return keeper_ ? keeper_->Entries() : services_.history.Entries();
}

// A read that fails is reported once the first rows are built, as one on this thread is.
void InputController::LoadAndShowHistory() {
  if (!keeper_) {
    services_.history.LoadHistory();
    RefreshCommandList();
    suppressRefresh_ = false;
    return;
  }
  keeper_->Load();
  std::exception_ptr error;
  if (keeper_->AwaitLoaded(kFirstLoadWait)) error = keeper_->TakeNews().error;
  RefreshCommandList();
  suppressRefresh_ = false;
  if (error) std::rethrow_exception(error);
}

namespace {

bool SameEntries(const HistoryList& a, const HistoryList& b) {
  if (&a == &b) return true;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// Entries that read as those the rows show (a removal's step ending as it was applied) leave the
// rows and their selection as they are.
void InputController::OnHistoryNews() {
  if (!keeper_) return;
  const HistoryKeeper::News news = keeper_->TakeNews();
  if (news.changed && (!rowsHistory_ || !SameEntries(*keeper_->Entries(), *rowsHistory_))) {
    RefreshCommandList();
  }
  if (news.error) std::rethrow_exception(news.error);
}

RowSources InputController::Sources(std::shared_ptr<const HistoryList> history) const {
  return RowSources{std::move(history), *services_.folders, *services_.paths,
                    services_.text,     view_.ListWidth(),  view_.CharWidth()};
}

void InputController::RefreshCommandList() {
  const std::string text = view_.BoxText();
  const RowSources sources = Sources(HistoryEntries());
  rowsHistory_ = sources.history;
  readDroppedByHide_ = false;
  if (services_.paths->IsPathText(text)) {
    reads_.Start(FolderQueryFor(text, *services_.paths));
    readText_ = text;
    readHistory_ = sources.history;
    rows_ = zelvan::BuildSuggestionRows(text, sources, std::nullopt, &historyMatches_);
  } else {
    reads_.Cancel();
    readHistory_.reset();  // held on, a big history would outlive its replacement
    rows_ = zelvan::BuildSuggestionRows(text, sources, FolderRows{}, &historyMatches_);
  }
  view_.ShowRows(rows_);
}

// The listing goes on top, so the selected row moves down by the rows it adds.
void InputController::OnFolderRowsReady() {
  auto folderRows = reads_.TakeRows();
  if (!folderRows) return;
  const int selected = view_.SelectedIndex();
  const int before = RowCount();
  rows_ = zelvan::BuildSuggestionRows(readText_, Sources(readHistory_), std::move(folderRows),
                                      &historyMatches_);
  view_.ShowRows(rows_);
  if (selected >= 0 && selected < before) view_.SelectRow(selected + RowCount() - before);
}

// Rows of a read that no longer belongs to the box never join it.
void InputController::DropRead() {
  reads_.Cancel();
  readHistory_.reset();
  readDroppedByHide_ = false;
}

void InputController::OnHidden() {
  readDroppedByHide_ = reads_.Reading();
  reads_.Cancel();
  services_.folders->Forget();
}

// The read is made again for the text the rows were built for, which the box may no longer hold
// (a row copied with Up); the box and the rows stay as they are until its rows join.
void InputController::OnShown() {
  if (!readDroppedByHide_) return;
  readDroppedByHide_ = false;
  reads_.Start(FolderQueryFor(readText_, *services_.paths));
}

// One launch is checked at a time: Enter again on the same text starts none, on another text
// drops the older one, unless the shell is starting that one already. A blank or refused text asks
// nothing of the system. Every path the check asks is walked device by device first, so that one
// hung on a stalled disk holds back launches that need that disk only.
void InputController::RunCommand() {
  std::string text = view_.BoxText();
  if (!IsRunnable(text) || (launches_.Checking() && text == launchText_)) return;
  // A program being started is not dropped half-way: its answer still hides and records.
  if (launches_.HandedOn()) return;
  launchText_ = text;
  // A check hung on a stalled disk may wake after the window is gone: it holds what it asks.
  auto check = [text = std::move(text), paths = services_.paths, shell = services_.shell,
                folders = services_.folders](
                   const LaunchChecker::EnterDevice& enter) -> std::optional<CheckedCommand> {
    if (paths->IsPathText(text) && !folders->WalkDevices(text, enter)) return std::nullopt;
    auto request = PrepareCommand(text, *paths, *shell);
    if (!request) return std::nullopt;
    const std::vector<std::string> examined = shell->PathsExamined(request->file);
    for (std::size_t i = 0; i < examined.size(); ++i) {
      if (!folders->WalkDevices(examined[i], enter)) return std::nullopt;
      // Where a search of PATH ends.
      if (i + 1 < examined.size() && shell->Exists(examined[i])) break;
    }
    FileFacts facts = shell->Examine(request->file);
    return CheckedCommand{std::move(*request), std::move(facts)};
  };
  LaunchChecker::Launch launch;
  if (services_.shell->OpensOnAnyThread()) {
    launch = [shell = services_.shell](const CheckedCommand& command) {
      return CarryOut(command, *shell);
    };
  }
  launches_.Start(std::move(check), std::move(launch));
}

// A started command hides the window and empties the box before it is recorded, so that a
// history error is reported over a launcher that has done its job; the rows follow the record.
// Checks given up at the deadline, and a box changed before the launch was handed to the shell,
// leave everything as it is.
void InputController::OnLaunchChecked() {
  const auto answer = launches_.Take();
  if (!answer || !answer->command) return;
  LaunchResult launched;
  if (answer->launched) {
    launched = *answer->launched;
  } else {
    if (view_.BoxText() != launchText_) return;
    launched = CarryOut(*answer->command, *services_.shell);
  }
  if (!launched.started) return;
  DropRead();
  view_.Hide();
  WriteBox("");
  if (launched.toRecord) {
    if (keeper_) {
      keeper_->Record(*launched.toRecord);
    } else {
      services_.history.RecordCommand(*launched.toRecord);
    }
  }
  RefreshCommandList();
}

void InputController::WriteBox(const std::string& text) {
  if (view_.BoxText() != text) view_.SetBoxText(text);
}

bool InputController::OnKey(Key key, Modifiers modifiers) {
  switch (key) {
    case Key::Enter:
      RunCommand();
      return true;
    case Key::Escape:
      WriteBox("");
      DropRead();
      view_.Hide();
      return true;
    case Key::Up:
      SelectRelative(-1);
      CopySelectionToBox();
      return true;
    case Key::Down:
      SelectRelative(+1);
      CopySelectionToBox();
      return true;
    case Key::Delete:
      // Once asked, consumed whatever the answer: the box's own Ctrl+Delete would change it.
      return modifiers == Modifiers{.control = true} && DeleteSelectedCommand();
    case Key::Other:
      return false;
  }
  return false;
}

// Without a selection Up takes the bottom row and Down the top one; neither wraps around.
void InputController::SelectRelative(int step) {
  const int count = RowCount();
  if (count == 0) {
    DropRead();  // the box empties, and the folder's rows would come under it
    return;
  }
  const int selected = view_.SelectedIndex();
  int target = selected;
  if (selected < 0) {
    target = step < 0 ? count - 1 : 0;
  } else if (selected + step >= 0 && selected + step < count) {
    target = selected + step;
  }
  view_.SelectRow(target);
}

// The flag is down again when the write returns, whether or not it raised a change: a row that
// shows as the box does (differing only in characters shown as marks) raises none.
void InputController::CopySelectionToBox() {
  const int selected = view_.SelectedIndex();
  const std::string text = selected >= 0 && selected < RowCount()
                               ? rows_->FullText(static_cast<std::size_t>(selected))
                               : "";
  if (text != view_.BoxText()) {
    suppressRefresh_ = true;
    view_.SetBoxText(text);
    suppressRefresh_ = false;
  }
  view_.PutCaretAtEnd();
}

void InputController::OnBoxTextChanged() {
  // A launch not yet handed to the shell is no longer asked for once the box changes.
  if (launches_.Checking() && view_.BoxText() != launchText_) launches_.Cancel();
  if (!suppressRefresh_) RefreshCommandList();
  suppressRefresh_ = false;
}

void InputController::TakeSelectedRow() {
  if (view_.SelectedIndex() < 0) return;
  CopySelectionToBox();
  view_.FocusBox();
}

void InputController::OnListSelectionChanged(ChangedBy by) {
  if (by == ChangedBy::Program) return;
  pressChangedSelection_ = true;
  TakeSelectedRow();
}

// A click on the row that is already selected changes no selection but is a click all the same.
void InputController::OnListClicked() {
  if (!pressChangedSelection_) TakeSelectedRow();
  pressChangedSelection_ = false;
}

void InputController::OnListDoubleClick() {
  if (view_.SelectedIndex() < 0) return;
  TakeSelectedRow();
  RunCommand();
}

bool InputController::DeleteSelectedCommand() {
  const int chosen = view_.SelectedIndex();
  if (chosen < 0 || chosen >= RowCount()) return false;
  // Taken before asking: the folder rows may join while the question is up and move the rows.
  const std::string fullText(rows_->FullText(static_cast<std::size_t>(chosen)));
  if (!view_.AskYesNo(texts::kDeletePrompt, texts::kProgramName)) return true;

  // After a removal the index as the user chose it is reused as a number on the rebuilt list;
  // otherwise the chosen row is selected again where the joined rows have moved it.
  int selected = chosen;
  bool removed = false;
  if (keeper_) {
    const auto entries = keeper_->Entries();
    for (std::size_t i = 0; i < entries->size() && !removed; ++i)
      removed = (*entries)[i] == fullText;
    if (removed) keeper_->Remove(fullText);  // written on the history's thread
  } else {
    removed = services_.history.RemoveCommand(fullText);
  }
  if (removed) {
    WriteBox("");
    RefreshCommandList();
  } else if (view_.SelectedIndex() >= 0) {
    selected = view_.SelectedIndex();
  }
  const int count = RowCount();
  if (count > selected) {
    view_.SelectRow(selected);
  } else if (count > 0) {
    view_.SelectRow(count - 1);
  }
  if (!keeper_) services_.history.SaveHistory();
  return true;
}

}  // namespace zelvan
