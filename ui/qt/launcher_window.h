#pragma once

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/error_report.h"
#include "ui/input_controller.h"
#include "ui/launcher_view.h"
#include "ui/pointer_tracker.h"
#include "ui/qt/stray_key_releases.h"
#include "ui/show_request_gate.h"
#include "ui/window_layout.h"
#include "ui/window_placement.h"

class QLabel;
class QLineEdit;
class QListView;

namespace zelvan {

class RowsModel;
class TextRules;
class TrayIcon;

// The launcher window: a frameless blue window with the suggestion list above the command
// box, a drag surface around them and an "x" that hides it; it gives the tray icon its menu and
// double click. It is the controller's view and carries out what the controller decides.
class LauncherWindow final : public QWidget, public LauncherView {
  Q_OBJECT

 public:
  explicit LauncherWindow(const ControllerServices& services);
  ~LauncherWindow() override;

  InputController& controller() { return controller_; }
  // Every show asked for from outside goes through here: start-up may hold it back.
  ShowRequestGate& showRequests() { return showRequests_; }

  // Gives the icon, made before the window so that it is up sooner, the menu Show, Hide and
  // Close and the double click that shows the window. The icon must outlive the window.
  void AttachTrayIcon(TrayIcon& trayIcon);

  // Runs one handler; an error that escapes it is shown as the error report.
  void Guarded(const std::function<void()>& handler);
  // A message box owned by the window, centred on the monitor the window is or would be on;
  // none while another report or question is up: an error, or a notice without an icon.
  void ShowError(const QString& text);
  void ShowNotice(const QString& text);

  // Shows the window (placed by placement::WindowOrigin) and brings it to the front with the
  // keyboard: what the hot key, the tray's Show, `zelvan --show` and start-up ask for.
  // `activate`, when given, asks the window system for the keyboard with the proof of the
  // user's action that came with the show, before Qt's own request; where the keyboard has not
  // come a moment later, the window is hidden and shown again once, which window managers
  // always honour.
  void BringUp(const std::function<void()>& activate = {});
  // How shows that bring no proof of their own (the tray's Show) ask for the keyboard.
  void ActivateWith(std::function<void()> activate) { activateWithoutProof_ = std::move(activate); }
  // How the window tells that it has the keyboard, where Qt's own word may lag behind (X11 under
  // XWayland hears no focus leave); Qt's word when not given.
  void KeyboardCheck(std::function<bool()> hasKeyboard) { hasKeyboard_ = std::move(hasKeyboard); }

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
  void Hide() override { hide(); }
  void WakeForFolderRows() override;
  void WakeForLaunch() override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  // Takes the tray icon away and ends the program: the tray's Close, and the window's close.
  void EndProgram();
  // A text typed or pasted with control or format characters shows them as the rows do; the
  // box keeps the text's own bytes while it shows the marks.
  void MarkBoxText();
  bool HandleKey(QKeyEvent* event);
  bool HandleListMouse(const QMouseEvent* mouse);
  int Scaled(int length) const;
  int BorderPixels() const;
  QRect DevicePixels(const layout::Rect& place) const;
  WindowArea AreaPressed(QPointF at) const;
  QRect InsideBorder(const layout::Rect& place) const;
  // Brings the shown window to the front with the keyboard in the control that last had it.
  void TakeKeyboardBack();
  void ShowInPlace();
  // Shows again once where the keyboard has not come within a moment of `activate`.
  void CheckTheKeyboardCame(std::function<void()> activate);
  void LookForTheKeyboard();
  // Where the window is put when it is shown.
  layout::Origin ShowOrigin(const placement::Screens& screens) const;
  void PlaceOnWindowsMonitor(QWidget& box) const;
  void ShowBox(QMessageBox::Icon icon, const QString& text);

  const TextRules& text_;
  int dpi_ = 120;
  int charWidth_ = 9;
  bool shownOnce_ = false;
  // The latest show's watch for the keyboard.
  QTimer keyboardWatch_;
  QDeadlineTimer keyboardDeadline_;
  bool keyboardCame_ = false;
  std::function<void()> retryActivate_;
  std::function<void()> activateWithoutProof_;
  std::function<bool()> hasKeyboard_;
  ShowRequestGate showRequests_;
  bool programSelects_ = false;  // selection changes made here are the program's
  std::string copiedBytes_;      // the last text the program put or marked in the box, as bytes
  QString copiedShown_;          // and as the box shows it, marks and all

  QLineEdit* commandBox_ = nullptr;
  QListView* suggestionList_ = nullptr;
  QLabel* closeMark_ = nullptr;
  RowsModel* model_ = nullptr;
  TrayIcon* trayIcon_ = nullptr;

  StrayKeyReleases strayReleases_;
  InputController controller_;
  PointerTracker pointer_;
  OneReportAtATime reports_;
};

}  // namespace zelvan
