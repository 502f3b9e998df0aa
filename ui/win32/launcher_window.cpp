#include "ui/win32/launcher_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "core/suggestion_rows.h"
#include "core/user_texts.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"
#include "ui/error_report.h"
#include "ui/win32/device_context.h"
#include "ui/win32/message_box_placement.h"
#include "ui/win32/window_identity.h"
#include "ui/window_layout.h"
#include "ui/window_placement.h"

namespace zelvan {

namespace {

constexpr int kCommandBoxId = 1;
constexpr int kListId = 2;
const COLORREF kBlue = RGB(layout::kBlueRed, layout::kBlueGreen, layout::kBlueBlue);
const COLORREF kWhite = RGB(255, 255, 255);

LauncherWindow* WindowOf(HWND hwnd) {
  return reinterpret_cast<LauncherWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

Modifiers CurrentModifiers() {
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

Key KeyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_RETURN:
      return Key::Enter;
    case VK_ESCAPE:
      return Key::Escape;
    case VK_UP:
      return Key::Up;
    case VK_DOWN:
      return Key::Down;
    case VK_DELETE:
      return Key::Delete;
    default:
      return Key::Other;
  }
}

// The scale of the monitor the window is on, where the system tells it per window (Windows 10
// 1607 and later); otherwise the system's.
int WindowDpi(HWND hwnd) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow) {
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  }
  const WindowDc screen(nullptr);
  return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

[[noreturn]] void ThrowWindowError(const char* step) {
  throw std::runtime_error(std::string(step) + ": " + SystemErrorText(GetLastError()));
}

layout::Rect RectOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM screens) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(handle, &info)) {
    auto& monitors = reinterpret_cast<placement::Screens*>(screens)->monitors;
    const placement::Monitor monitor{RectOf(info.rcMonitor), RectOf(info.rcWork)};
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
      monitors.insert(monitors.begin(), monitor);
    } else {
      monitors.push_back(monitor);
    }
  }
  return TRUE;
}

// The monitors, the primary first, and the pointer.
placement::Screens CurrentScreens() {
  placement::Screens screens{{}, {0, 0}};
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&screens));
  POINT pointer{};
  if (GetCursorPos(&pointer)) screens.pointer = {pointer.x, pointer.y};
  return screens;
}

}  // namespace

LauncherWindow::LauncherWindow(HINSTANCE instance, const ControllerServices& services)
    : instance_(instance),
      controller_(*this, services),
      rows_(std::make_shared<const SuggestionRows>()) {
  icon_ = LoadIconA(instance, MAKEINTRESOURCEA(1));
  if (!icon_) icon_ = LoadIcon(nullptr, IDI_APPLICATION);

  // Wide throughout: the window and its controls hold any text the system can, whatever the
  // code page, and the program's own texts are UTF-8.
  const std::wstring className = Wide(kWindowClassName);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &LauncherWindow::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon_;
  windowClass.hIconSm = icon_;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className.c_str();
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    ThrowWindowError("Cannot register the window class");
  }

  dpi_ = GetDeviceCaps(WindowDc(nullptr).get(), LOGPIXELSY);
  CreateFontsAndBrush();

  // An unowned popup with WS_EX_APPWINDOW has a taskbar button exactly while it is visible.
  // The window procedure learns which window object it serves from WM_NCCREATE.
  if (!CreateWindowExW(WS_EX_APPWINDOW, className.c_str(), Wide(texts::kProgramName).c_str(),
                       WS_POPUP | WS_CLIPCHILDREN, 0, 0, Scaled(layout::kWindowWidth),
                       Scaled(layout::kWindowHeight), nullptr, nullptr, instance, this)) {
    ThrowWindowError("Cannot create the window");
  }
  CreateControls();
  // The monitor the window lies on may have a scale other than the system's.
  if (const int dpi = WindowDpi(hwnd_); dpi != dpi_) {
    RECT window{};
    GetWindowRect(hwnd_, &window);
    ApplyDpi(dpi, {window.left, window.top});
  }
  trayIcon_ = std::make_unique<TrayIcon>(hwnd_, icon_, texts::kProgramName);
}

LauncherWindow::~LauncherWindow() {
  trayIcon_.reset();
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

int LauncherWindow::Scaled(int length) const { return layout::Scale(length, dpi_); }

void LauncherWindow::CreateFontsAndBrush() {
  blueBrush_ = GdiObject<HBRUSH>(CreateSolidBrush(kBlue));
  // Courier New where installed; otherwise the font mapper picks a fixed-pitch face.
  listFont_ =
      GdiObject<HFONT>(CreateFontA(-Scaled(layout::kListFontHeight), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                                   FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New"));
  closeMarkFont_ = GdiObject<HFONT>(
      CreateFontA(-Scaled(layout::kCloseMarkFontHeight), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
}

void LauncherWindow::MeasureCharWidth() {
  // The width of one character of the list font: every row is measured by it.
  const WindowDc dc(hwnd_);
  const SelectedObject font(dc.get(), listFont_.get());
  SIZE size{};
  GetTextExtentPoint32A(dc.get(), layout::kSizeProbe, 1, &size);
  charWidth_ = size.cx;
}

void LauncherWindow::LayoutControls() {
  const auto list = layout::Scale(layout::kSuggestionList, dpi_);
  MoveWindow(suggestionList_, list.left, list.top, list.width, list.height, TRUE);
  const auto edit = layout::Scale(layout::kCommandBox, dpi_);
  MoveWindow(commandBox_, edit.left, edit.top, edit.width, edit.height, TRUE);
  for (HWND control : {commandBox_, suggestionList_}) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_.get()), TRUE);
  }
  SendMessageA(suggestionList_, LB_SETITEMHEIGHT, 0, Scaled(layout::kRowHeight));
  if (tooltip_) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = 1;
    const auto label = layout::Scale(layout::kCloseMark, dpi_);
    tool.rect = {label.left, label.top, label.left + label.width, label.top + label.height};
    SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void LauncherWindow::ApplyDpi(int dpi, POINT origin) {
  dpi_ = dpi;
  // The controls let go of the old fonts before they are deleted.
  const GdiObject<HFONT> oldListFont(std::move(listFont_));
  const GdiObject<HFONT> oldCloseMarkFont(std::move(closeMarkFont_));
  CreateFontsAndBrush();
  MeasureCharWidth();
  SetWindowPos(hwnd_, nullptr, origin.x, origin.y, Scaled(layout::kWindowWidth),
               Scaled(layout::kWindowHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutControls();
  InvalidateRect(hwnd_, nullptr, TRUE);
  // The rows are shortened to the list's new width in characters of the new width.
  Guarded([this] { controller_.RefreshCommandList(); });
}

// Screen readers name a list box or an edit control by the label just before it among its
// siblings; the label is hidden, as the name is heard, never shown.
void LauncherWindow::CreateSpokenLabel(const char* name) {
  CreateWindowExW(0, L"STATIC", Wide(name).c_str(), WS_CHILD | SS_LEFT, 0, 0, 0, 0, hwnd_, nullptr,
                  instance_, nullptr);
}

void LauncherWindow::CreateControls() {
  MeasureCharWidth();
  const auto list = layout::Scale(layout::kSuggestionList, dpi_);
  CreateSpokenLabel(texts::kSuggestionListName);
  suggestionList_ =
      CreateWindowExW(0, L"LISTBOX", L"",
                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                          LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
                      list.left, list.top, list.width, list.height, hwnd_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance_, nullptr);
  SendMessageA(suggestionList_, LB_SETITEMHEIGHT, 0, Scaled(layout::kRowHeight));

  const auto edit = layout::Scale(layout::kCommandBox, dpi_);
  CreateSpokenLabel(texts::kCommandBoxName);
  commandBox_ = CreateWindowExW(
      0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, edit.left,
      edit.top, edit.width, edit.height, hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCommandBoxId)), instance_, nullptr);
  SendMessageA(commandBox_, EM_SETLIMITTEXT, 0, 0);  // as long as the system allows
  for (HWND control : {commandBox_, suggestionList_}) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_.get()), FALSE);
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  commandBoxProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      commandBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LauncherWindow::ControlProc)));
  suggestionListProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      suggestionList_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LauncherWindow::ControlProc)));
  // The list keeps no strings of its own (a million rows cost nothing), but tells readers that
  // it has text, so that the system carries LB_GETTEXT between processes and character sets
  // and screen readers ask for it; the rows' full texts are answered below. The list box
  // itself read its style when it was created.
  SetWindowLongPtrA(suggestionList_, GWL_STYLE,
                    GetWindowLongPtrA(suggestionList_, GWL_STYLE) | LBS_HASSTRINGS);

  // The tooltip of the "x".
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                             nullptr, instance_, nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = 1;
  const auto label = layout::Scale(layout::kCloseMark, dpi_);
  tool.rect = {label.left, label.top, label.left + label.width, label.top + label.height};
  std::wstring hint = Wide(texts::kCloseMarkHint);
  tool.lpszText = hint.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void LauncherWindow::Guarded(const std::function<void()>& handler) {
  // A report after a launch comes to the front, above the program just started: the window is
  // hidden by then, and the report is the user's only word of the failed write.
  RunReportingErrors(handler, [this](const std::string& text) {
    OnWindowsMonitor([&] {
      return MessageBoxW(hwnd_, Wide(text).c_str(), Wide(texts::kProgramName).c_str(),
                         MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    });
  });
}

// --- Showing and hiding ---

layout::Rect LauncherWindow::ShowRect(const placement::Screens& screens) const {
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  std::optional<layout::Origin> lastShown;
  if (shownOnce_) lastShown = layout::Origin{window.left, window.top};
  const layout::Origin origin = placement::WindowOrigin(
      screens, {width, height, layout::Scale(layout::kCommandBox, dpi_)}, lastShown);
  return {origin.left, origin.top, width, height};
}

int LauncherWindow::OnWindowsMonitor(const std::function<int()>& show) const {
  const placement::Screens screens = CurrentScreens();
  const auto area = placement::WorkAreaUnder(screens.monitors, ShowRect(screens));
  return area ? CentredMessageBox(*area, show) : show();
}

void LauncherWindow::BringUp() {
  if (!IsWindowVisible(hwnd_)) {
    const layout::Rect place = ShowRect(CurrentScreens());
    SetWindowPos(hwnd_, nullptr, place.left, place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    shownOnce_ = true;
    ShowWindow(hwnd_, SW_SHOW);
  }
  // Minimised (Show desktop, a click on its taskbar button) is not hidden: it comes back.
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
}

void LauncherWindow::Hide() { ShowWindow(hwnd_, SW_HIDE); }

// Posted, so the rows join on the window's thread; a window gone by then takes nothing.
void LauncherWindow::WakeForFolderRows() { PostMessageA(hwnd_, kFolderRowsReady, 0, 0); }
void LauncherWindow::WakeForLaunch() { PostMessageA(hwnd_, kLaunchChecked, 0, 0); }

// --- The view ---

std::string LauncherWindow::BoxText() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(commandBox_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(commandBox_, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

// The edit control raises EN_CHANGE inside this call.
void LauncherWindow::SetBoxText(const std::string& text) {
  SetWindowTextW(commandBox_, Wide(text).c_str());
}

void LauncherWindow::PutCaretAtEnd() {
  const int length = GetWindowTextLengthW(commandBox_);  // in UTF-16 units, as EM_SETSEL counts
  SendMessageA(commandBox_, EM_SETSEL, length, length);
}

void LauncherWindow::FocusBox() { SetFocus(commandBox_); }

// The list box repaints an item or its scroll bar at once for every message that changes it,
// and the scroll bar's repaint is the dearest part of a refresh: the count, the selection and
// the scroll position are set with drawing held back, and the list is painted once. A list that
// already stands as the rows leave it (the same count, nothing selected, scrolled alike) keeps
// its scroll bar and only has its rows painted anew.
void LauncherWindow::ShowRows(std::shared_ptr<const SuggestionRows> rows) {
  rows_ = std::move(rows);
  const auto count = static_cast<WPARAM>(rows_->size());
  if (!ListStandsFor(count, rows_->viewRule())) {
    SendMessageW(suggestionList_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(suggestionList_, LB_SETCOUNT, count, 0);
    switch (rows_->viewRule()) {
      case ViewRule::ShowLastRow:
        SendMessageW(suggestionList_, LB_SETCURSEL, count - 1, 0);  // scrolls it into view
        break;
      case ViewRule::ShowFirstRow:
        SendMessageW(suggestionList_, LB_SETTOPINDEX, 0, 0);
        break;
      case ViewRule::None:
        break;
    }
    SendMessageW(suggestionList_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(suggestionList_, WM_SETREDRAW, TRUE, 0);
  }
  InvalidateRect(suggestionList_, nullptr, TRUE);
}

bool LauncherWindow::ListStandsFor(WPARAM count, ViewRule rule) const {
  const auto ask = [this](UINT message) { return SendMessageW(suggestionList_, message, 0, 0); };
  if (static_cast<WPARAM>(ask(LB_GETCOUNT)) != count || ask(LB_GETCURSEL) != LB_ERR) return false;
  switch (rule) {
    case ViewRule::ShowLastRow: {
      // The caret on the last row, which is wholly in view: selecting it would change nothing.
      if (static_cast<WPARAM>(ask(LB_GETCARETINDEX)) != count - 1) return false;
      RECT row{};
      RECT client{};
      GetClientRect(suggestionList_, &client);
      return SendMessageW(suggestionList_, LB_GETITEMRECT, count - 1,
                          reinterpret_cast<LPARAM>(&row)) != LB_ERR &&
             row.top >= client.top && row.bottom <= client.bottom;
    }
    case ViewRule::ShowFirstRow:
      return ask(LB_GETTOPINDEX) == 0;
    case ViewRule::None:
      return count == 0;
  }
  return false;
}

int LauncherWindow::SelectedIndex() const {
  const LRESULT selected = SendMessageA(suggestionList_, LB_GETCURSEL, 0, 0);
  return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

// Screen readers hear of the row that Up or Down chose, as they hear a list box's own choice:
// the selection, and the focus when the list has it.
void LauncherWindow::SelectRow(int index) {
  SendMessageA(suggestionList_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  const LONG child = static_cast<LONG>(index) + 1;  // child ids count rows from 1
  NotifyWinEvent(EVENT_OBJECT_SELECTION, suggestionList_, OBJID_CLIENT, child);
  if (GetFocus() == suggestionList_) {
    NotifyWinEvent(EVENT_OBJECT_FOCUS, suggestionList_, OBJID_CLIENT, child);
  }
}

int LauncherWindow::ListWidth() const {
  RECT rect{};
  GetWindowRect(suggestionList_, &rect);
  return rect.right - rect.left;
}

bool LauncherWindow::AskYesNo(const std::string& text, const std::string& caption) {
  return OnWindowsMonitor([&] {
           return MessageBoxW(hwnd_, Wide(text).c_str(), Wide(caption).c_str(),
                              MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL);
         }) == IDYES;
}

// --- Painting ---

void LauncherWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT client{};
  GetClientRect(hwnd_, &client);
  FillRect(dc, &client, blueBrush_.get());

  const auto shape = layout::Scale(layout::kDragSurface, dpi_);
  {
    const SelectedObject pen(dc, GetStockObject(BLACK_PEN));
    const SelectedObject brush(dc, blueBrush_.get());
    Rectangle(dc, shape.left, shape.top, shape.left + shape.width, shape.top + shape.height);
  }

  const auto label = layout::Scale(layout::kCloseMark, dpi_);
  RECT labelRect{label.left, label.top, label.left + label.width, label.top + label.height};
  {
    const SelectedObject font(dc, closeMarkFont_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kWhite);
    DrawTextA(dc, texts::kCloseMarkText, 1, &labelRect,
              DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  }
  EndPaint(hwnd_, &paint);
}

void LauncherWindow::DrawRow(const DRAWITEMSTRUCT& item) {
  RECT rect = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &rect, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : blueBrush_.get());
  if (item.itemID != static_cast<UINT>(-1) && item.itemID < rows_->size()) {
    const std::wstring text = Wide(rows_->DisplayText(item.itemID));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : kWhite);
    const SelectedObject font(item.hDC, listFont_.get());
    RECT textRect = rect;
    textRect.left += 2;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &rect);
}

// --- Messages ---

LRESULT CALLBACK LauncherWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* window =
        static_cast<LauncherWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  } else if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  LauncherWindow* launcher = WindowOf(hwnd);
  if (!launcher) return DefWindowProcW(hwnd, message, wParam, lParam);
  return launcher->HandleMessage(message, wParam, lParam);
}

LRESULT LauncherWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kWhite);
      SetBkColor(dc, kBlue);
      return reinterpret_cast<LRESULT>(blueBrush_.get());
    }
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
          static_cast<UINT>(Scaled(layout::kRowHeight));
      return TRUE;
    case WM_DRAWITEM:
      DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_GETDPISCALEDSIZE: {
      // The size at the coming scale is the layout's, not the present size scaled.
      const int dpi = static_cast<int>(LOWORD(wParam));
      auto* size = reinterpret_cast<SIZE*>(lParam);
      size->cx = layout::Scale(layout::kWindowWidth, dpi);
      size->cy = layout::Scale(layout::kWindowHeight, dpi);
      return TRUE;
    }
    case WM_DPICHANGED: {
      // At the place the system suggests, in the layout's own size for that scale.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ApplyDpi(HIWORD(wParam), {suggested->left, suggested->top});
      return 0;
    }
    case WM_COMMAND:
      HandleCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus == commandBox_ || focus == suggestionList_) lastFocus_ = focus;
      } else {
        // The first activation focuses the box; later ones the control that had the focus.
        SetFocus(lastFocus_ ? lastFocus_ : commandBox_);
      }
      return 0;
    case kFolderRowsReady:
      Guarded([this] { controller_.OnFolderRowsReady(); });
      return 0;
    case kLaunchChecked:
      Guarded([this] { controller_.OnLaunchChecked(); });
      return 0;
    case WM_SHOWWINDOW:
      if (wParam) {
        Guarded([this] { controller_.OnShown(); });
      } else {
        pointer_.WindowHidden();
        if (GetCapture() == hwnd_) ReleaseCapture();
        Guarded([this] { controller_.OnHidden(); });
      }
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_HOTKEY:  // a show request like any other: it waits while a start-up report is up
      showRequests_.Request([this] { BringUp(); });
      return 0;
    case TrayIcon::kCommandMessage:
      HandleTrayCommand(static_cast<TrayIcon::Command>(wParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      trayIcon_.reset();
      PostQuitMessage(0);
      return 0;
    default:
      if (message == ShowRequestMessage() && message != 0) {
        if (wParam == kQuitRequest) {
          DestroyWindow(hwnd_);
        } else {
          showRequests_.Request([this] { BringUp(); });
        }
        return 0;
      }
      if (HandleMouse(message, lParam)) return 0;
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

// What the command box and the list report of the user's doing.
void LauncherWindow::HandleCommand(HWND control, UINT code) {
  if (control == commandBox_ && code == EN_CHANGE) {
    Guarded([this] { controller_.OnBoxTextChanged(); });
  } else if (control == suggestionList_ && code == LBN_SELCHANGE) {
    // The list box reports only the user's changes, never those of LB_SETCURSEL.
    Guarded([this] { controller_.OnListSelectionChanged(ChangedBy::User); });
  } else if (control == suggestionList_ && code == LBN_DBLCLK) {
    Guarded([this] { controller_.OnListDoubleClick(); });
  }
}

void LauncherWindow::HandleTrayCommand(TrayIcon::Command command) {
  switch (command) {
    case TrayIcon::Command::Show:
      showRequests_.Request([this] { BringUp(); });
      break;
    case TrayIcon::Command::Hide:
      Hide();
      break;
    case TrayIcon::Command::Close:
      DestroyWindow(hwnd_);
      break;
    case TrayIcon::Command::None:
      break;
  }
}

// The drag surface and the "x": the window takes the mouse while a drag lasts, so the release
// that ends it arrives wherever it happens.
bool LauncherWindow::HandleMouse(UINT message, LPARAM lParam) {
  POINT pointer{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const WindowArea area = AreaAt(pointer.x, pointer.y, dpi_);
  ClientToScreen(hwnd_, &pointer);
  const auto button = [&] {
    switch (message) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        return PointerButton::Right;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
        return PointerButton::Middle;
      default:
        return PointerButton::Left;
    }
  };
  PointerAction action;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      RECT window{};
      GetWindowRect(hwnd_, &window);
      action = pointer_.Press(button(), area, {pointer.x, pointer.y}, {window.left, window.top});
      break;
    }
    case WM_MOUSEMOVE:
      action = pointer_.Move({pointer.x, pointer.y});
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      action = pointer_.Release(button(), area);
      break;
    case WM_CAPTURECHANGED:
      pointer_.CaptureLost();
      return true;
    default:
      return false;
  }
  switch (action.kind) {
    case PointerAction::Kind::StartDrag:
      SetCapture(hwnd_);
      break;
    case PointerAction::Kind::MoveWindowTo:
      SetWindowPos(hwnd_, nullptr, action.to.x, action.to.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case PointerAction::Kind::EndDrag:
      ReleaseCapture();
      break;
    case PointerAction::Kind::HideWindow:
      Hide();
      break;
    case PointerAction::Kind::None:
      break;
  }
  return true;
}

// What a screen reader reads of a row (its full text, not its shortened display), in UTF-16:
// the list is a wide window, and the system converts for readers that ask in a code page.
LRESULT LauncherWindow::RowText(UINT message, WPARAM row, LPARAM buffer) const {
  if (!rows_ || row >= rows_->size()) return LB_ERR;
  const std::wstring text = Wide(rows_->SpokenText(row));
  if (message == LB_GETTEXT) {
    if (buffer == 0) return LB_ERR;
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    text.copy(out, text.size());
    out[text.size()] = L'\0';
  }
  return static_cast<LRESULT>(text.size());
}

LRESULT CALLBACK LauncherWindow::ControlProc(HWND control, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  return WindowOf(control)->HandleControlMessage(control, message, wParam, lParam);
}

// Every key-down reaches the controller before the control; Tab and Shift+Tab move the focus.
LRESULT LauncherWindow::HandleControlMessage(HWND control, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  const WNDPROC original = control == commandBox_ ? commandBoxProc_ : suggestionListProc_;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      swallowChar_ = false;
      if (wParam == VK_TAB && message == WM_KEYDOWN) {
        SetFocus(control == commandBox_ ? suggestionList_ : commandBox_);
        swallowChar_ = true;
        return 0;
      }
      const Key key = KeyOf(wParam);
      const Modifiers modifiers = CurrentModifiers();
      bool consumed = false;
      Guarded([&] { consumed = controller_.OnKey(key, modifiers); });
      if (consumed) {
        swallowChar_ = true;
        return 0;
      }
      break;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
      if (swallowChar_) {
        swallowChar_ = false;
        return 0;
      }
      break;
    case LB_GETTEXTLEN:
    case LB_GETTEXT:
      if (control == suggestionList_) return RowText(message, wParam, lParam);
      break;
    case WM_SETFOCUS:
      if (control == commandBox_ && reinterpret_cast<HWND>(wParam) == suggestionList_) {
        const LRESULT result = CallWindowProcW(original, control, message, wParam, lParam);
        SendMessageA(commandBox_, EM_SETSEL, 0, -1);
        return result;
      }
      break;
    default:
      break;
  }
  return CallWindowProcW(original, control, message, wParam, lParam);
}

}  // namespace zelvan
