#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/input_controller.h"
#include "ui/launcher_view.h"
#include "ui/pointer_tracker.h"
#include "ui/show_request_gate.h"
#include "ui/win32/gdi_object.h"
#include "ui/win32/message_box_placement.h"
#include "ui/win32/tray_icon.h"
#include "ui/window_placement.h"

namespace zelvan {

// The launcher window: a borderless blue popup with the suggestion list above the command box,
// a drag surface around them, an "x" that hides it, and the notification-area icon. It is the
// controller's view and carries out what the controller decides.
class LauncherWindow final : public LauncherView {
 public:
  static constexpr int kHotKeyId = 1;
  // Posted by a folder read that has ended: its rows join the list.
  static constexpr UINT kFolderRowsReady = WM_APP + 4;
  // Posted once a launch's checks have answered, or been given up: the launch goes on.
  static constexpr UINT kLaunchChecked = WM_APP + 5;

  // Creates the window hidden, with its controls and the tray icon in place; throws
  // std::runtime_error, with the system's reason, when the window cannot be made.
  LauncherWindow(HINSTANCE instance, const ControllerServices& services);
  ~LauncherWindow() override;
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  InputController& controller() { return controller_; }
  // Every show asked for from outside goes through here: start-up may hold it back.
  ShowRequestGate& showRequests() { return showRequests_; }

  // Runs one handler; an error that escapes it is shown as the error report.
  void Guarded(const std::function<void()>& handler);

  // Runs `show`, which opens a message box; the box opens centred on the monitor that the
  // window is on, or would be shown on, as wide as `firstLine` asks.
  int OnWindowsMonitor(const std::function<int()>& show,
                       FirstLine firstLine = FirstLine::MayWrap) const;

  // Runs `show`, which opens a message box owned by the window, on the window's monitor; a show
  // asked for while it is up brings the box to the front and waits until it is closed.
  int OwnedBox(const std::function<int()>& show);

  // A show asked for from outside (the hot key, `zelvan --show`, the tray's Show).
  void RequestShow();

  // Shows the window (placed by placement::WindowOrigin) and brings it to the front with the
  // keyboard: what the hot key, the tray's Show, `zelvan --show` and start-up ask for.
  void BringUp();

  // LauncherView
  std::string BoxText() const override;
  void SetBoxText(const std::string& text) override;
  void PutCaretAtEnd() override;
  void FocusBox() override;
  void ShowRows(std::shared_ptr<const SuggestionRows> rows) override;
  int SelectedIndex() const override;
  void SelectRow(int index) override;
  int ListWidth() const override;
  int CharWidth() const override { return charWidth_; }
  void Hide() override;
  void WakeForFolderRows() override;
  void WakeForLaunch() override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: a notification from the command box or the list.
  void HandleCommand(HWND control, UINT code);
  // What the user chose through the tray icon.
  void HandleTrayCommand(TrayIcon::Command command);
  bool HandleMouse(UINT message, LPARAM lParam);
  // Answers LB_GETTEXTLEN and LB_GETTEXT for the list, whose rows are drawn, not stored.
  LRESULT RowText(UINT message, WPARAM row, LPARAM buffer) const;

  void CreateFontsAndBrush();
  void CreateSpokenLabel(const char* name);
  void CreateControls();
  void MeasureCharWidth();
  // Puts the list and the box in place for the current scale, with their font and row height.
  void LayoutControls();
  // Lays the window out anew for a monitor of `dpi` dots per inch, its top left corner at
  // `origin`: fonts, character width, controls, row height and rows, as a start at that scale.
  void ApplyDpi(int dpi, POINT origin);
  // Shows the control and format characters typed or pasted into the box as their marks.
  void MarkBoxText();
  void AppendMarked(std::wstring_view text, std::wstring& shown,
                    std::vector<std::wstring>& units) const;
  void Paint();
  void DrawRow(const DRAWITEMSTRUCT& item);
  // Whether the list shows `count` rows as `rule` leaves them, with none selected.
  bool ListStandsFor(WPARAM count, ViewRule rule) const;
  // The window's place and size when it is shown.
  layout::Rect ShowRect(const placement::Screens& screens) const;
  int Scaled(int length) const;

  HINSTANCE instance_;
  const TextRules& text_;
  HWND hwnd_ = nullptr;
  HWND commandBox_ = nullptr;
  HWND suggestionList_ = nullptr;
  HWND tooltip_ = nullptr;
  WNDPROC commandBoxProc_ = nullptr;
  WNDPROC suggestionListProc_ = nullptr;
  GdiObject<HFONT> listFont_;
  GdiObject<HFONT> closeMarkFont_;
  GdiObject<HBRUSH> blueBrush_;
  HICON icon_ = nullptr;
  std::unique_ptr<TrayIcon> trayIcon_;

  int dpi_ = 120;
  int charWidth_ = 9;
  bool shownOnce_ = false;
  ShowRequestGate showRequests_;
  bool swallowChar_ = false;  // the character of a key the controller consumed
  HWND lastFocus_ = nullptr;
  // The box's text as it shows it, marks and all, and for each of its UTF-16 units what it
  // stands for: itself, or the character its mark stands in for.
  std::wstring boxShown_;
  std::vector<std::wstring> boxUnits_;
  std::string boxBytes_;         // the last text the program put into the box, as bytes
  bool boxFromProgram_ = false;  // whether the box holds that text unchanged
  bool marking_ = false;         // while the marks replace the box's text

  InputController controller_;
  std::shared_ptr<const SuggestionRows> rows_;
  PointerTracker pointer_;
};

}  // namespace zelvan
