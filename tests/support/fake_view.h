#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/suggestion_rows.h"
#include "ui/input_controller.h"
#include "ui/launcher_view.h"

namespace zelvan::support {

// A window without a window system: it keeps what a real one shows and raises the change
// notification inside the write, as the real box does.
class FakeView final : public LauncherView {
 public:
  enum class Focus { Box, List };

  std::string BoxText() const override { return box; }
  void SetBoxText(const std::string& text) override {
    ++boxWrites;
    const bool changes = !shown || shown(text) != shown(box);
    box = text;
    caretAtEnd = false;
    if (controller && changes) controller->OnBoxTextChanged();
  }
  void PutCaretAtEnd() override {
    caretAtEnd = true;
    boxAllSelected = false;
  }
  void FocusBox() override {
    if (focus == Focus::List) boxAllSelected = true;
    focus = Focus::Box;
  }
  void ShowRows(std::shared_ptr<const SuggestionRows> newRows) override {
    rows = std::move(newRows);
    selected = -1;
    ++rebuilds;
  }
  int SelectedIndex() const override { return selected; }
  void SelectRow(int index) override { selected = index; }
  int ListWidth() const override { return listWidth; }
  int CharWidth() const override { return 9; }
  void Hide() override {
    visible = false;
    if (controller) controller->OnHidden();
  }
  void WakeForFolderRows() override {
    const std::lock_guard lock(wakeMutex_);
    ++wakes_;
    woken_.notify_all();
  }
  void WakeForLaunch() override {
    const std::lock_guard lock(wakeMutex_);
    ++launchWakes_;
    woken_.notify_all();
  }
  void WakeForHistory() override {
    const std::lock_guard lock(wakeMutex_);
    ++historyWakes_;
    woken_.notify_all();
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    prompts.push_back(caption + ": " + text);
    if (whileAsking) whileAsking();  // the question's own event loop runs meanwhile
    return answerYes;
  }

  // The window shows again, from the hot key or the tray.
  void Show() {
    visible = true;
    controller->OnShown();
  }
  // The user types: the box changes and tells the controller.
  void Type(const std::string& text) {
    box += text;
    controller->OnBoxTextChanged();
  }
  // The user clicks a row: the list selects it and raises the click.
  void ClickRow(int index) {
    focus = Focus::List;
    selected = index;
    controller->OnListSelectionChanged(ChangedBy::User);
  }
  // The window's thread at a folder read's wake: waits for the next one (with a deadline) and
  // lets the controller take the rows; false when none came.
  bool AwaitFolderRows() {
    {
      std::unique_lock lock(wakeMutex_);
      if (!woken_.wait_for(lock, std::chrono::seconds(20), [&] { return wakes_ > delivered_; })) {
        return false;
      }
      ++delivered_;
    }
    controller->OnFolderRowsReady();
    return true;
  }
  // The window's thread at a launch's wake: waits for it (with a deadline) and lets the
  // controller go on with the launch; false when none came.
  bool AwaitLaunch(std::chrono::seconds deadline = std::chrono::seconds(20)) {
    {
      std::unique_lock lock(wakeMutex_);
      if (!woken_.wait_for(lock, deadline, [&] { return launchWakes_ > launchesDelivered_; })) {
        return false;
      }
      ++launchesDelivered_;
    }
    controller->OnLaunchChecked();
    return true;
  }
  // The window's thread at the history's wake: waits for it (with a deadline) and lets the
  // controller take the news; the error it throws is returned as its text, "" for none; nothing
  // when no wake came.
  std::optional<std::string> AwaitHistory(
      std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    {
      std::unique_lock lock(wakeMutex_);
      if (!woken_.wait_for(lock, deadline, [&] { return historyWakes_ > historyDelivered_; })) {
        return std::nullopt;
      }
      historyDelivered_ = historyWakes_;
    }
    try {
      controller->OnHistoryNews();
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string();
  }
  int Wakes() {
    const std::lock_guard lock(wakeMutex_);
    return wakes_;
  }
  std::vector<std::string> FullRows() const {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < rows->size(); ++i) result.emplace_back(rows->FullText(i));
    return result;
  }

  InputController* controller = nullptr;
  std::string box;
  bool caretAtEnd = false;
  bool boxAllSelected = false;
  Focus focus = Focus::Box;
  std::shared_ptr<const SuggestionRows> rows = std::make_shared<const SuggestionRows>();
  int selected = -1;
  int listWidth = 481;
  bool visible = true;
  bool answerYes = true;
  std::function<void()> whileAsking;  // what happens while the question is up
  // How the box shows a text: a write that shows as the box already does raises no change, as
  // a real box compares what it shows. Unset, every write raises one.
  std::function<std::string(const std::string&)> shown;
  int rebuilds = 0;
  int boxWrites = 0;
  std::vector<std::string> prompts;

 private:
  std::mutex wakeMutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
  int delivered_ = 0;
  int launchWakes_ = 0;
  int launchesDelivered_ = 0;
  int historyWakes_ = 0;
  int historyDelivered_ = 0;
};

}  // namespace zelvan::support
