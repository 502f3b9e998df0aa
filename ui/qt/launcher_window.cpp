#include "ui/qt/launcher_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/suggestion_rows.h"
#include "core/text_rules.h"
#include "core/user_texts.h"
#include "ui/error_report.h"
#include "ui/qt/command_field.h"
#include "ui/qt/rows_model.h"
#include "ui/qt/rows_view.h"
#include "ui/qt/tray_icon.h"
#include "ui/window_layout.h"
#include "ui/window_placement.h"

namespace zelvan {

namespace {

// Keeps a message box centred on one work area: a message box takes its final size only as it
// shows (long texts wrap then), so it is centred again at every resize.
class CentredOnArea final : public QObject {
  Q_OBJECT

 public:
  CentredOnArea(QWidget& box, const layout::Rect& area) : QObject(&box), area_(area) {
    box.installEventFilter(this);
    Centre(box);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) Centre(*static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void Centre(QWidget& box) const {
    const layout::Origin origin = placement::CentredIn(area_, box.width(), box.height());
    box.move(origin.left, origin.top);
  }
  layout::Rect area_;
};

// How long a show waits for the window manager to hand over the keyboard before it shows again,
// and how often it looks meanwhile.
constexpr int kKeyboardPatienceMs = 500;
constexpr int kKeyboardLookMs = 25;

const QColor kBlue(layout::kBlueRed, layout::kBlueGreen, layout::kBlueBlue);
const QString kCaption = QString::fromUtf8(texts::kProgramName);

QRect ToQRect(const layout::Rect& rect) {
  return QRect(rect.left, rect.top, rect.width, rect.height);
}

// Courier New where installed, else a bold monospace of the same metrics, else the system's.
QFont ListFont(int pixelHeight) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setBold(true);
  font.setPixelSize(pixelHeight);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    font.setPixelSize(pixelHeight);
  }
  return font;
}

QString FromBytes(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Modifiers ModifiersOf(Qt::KeyboardModifiers modifiers) {
  return {(modifiers & Qt::ShiftModifier) != 0, (modifiers & Qt::ControlModifier) != 0,
          (modifiers & Qt::AltModifier) != 0};
}

Key KeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Key::Enter;
    case Qt::Key_Escape:
      return Key::Escape;
    case Qt::Key_Up:
      return Key::Up;
    case Qt::Key_Down:
      return Key::Down;
    case Qt::Key_Delete:
      return Key::Delete;
    default:
      return Key::Other;
  }
}

std::optional<PointerButton> ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::NoButton:
      return std::nullopt;
    case Qt::LeftButton:
      return PointerButton::Left;
    case Qt::RightButton:
      return PointerButton::Right;
    case Qt::MiddleButton:
      return PointerButton::Middle;
    default:
      return PointerButton::Other;
  }
}

ScreenPoint ScreenPointOf(const QPoint& point) { return {point.x(), point.y()}; }

layout::Rect RectOf(const QRect& rect) {
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

// The monitors, the primary first, and the pointer, in the coordinates windows are moved in.
placement::Screens CurrentScreens() {
  placement::Screens screens{{}, ScreenPointOf(QCursor::pos())};
  QList<QScreen*> all = QGuiApplication::screens();
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    all.removeAll(primary);
    all.prepend(primary);
  }
  for (const QScreen* screen : all) {
    screens.monitors.push_back({RectOf(screen->geometry()), RectOf(screen->availableGeometry())});
  }
  return screens;
}

}  // namespace

LauncherWindow::LauncherWindow(const ControllerServices& services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      text_(services.text),
      controller_(*this, services) {
  setWindowTitle(kCaption);
  const QScreen* screen = QGuiApplication::primaryScreen();
  dpi_ = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
  setFixedSize(Scaled(layout::kWindowWidth), Scaled(layout::kWindowHeight));
  CreateControls();
  QCoreApplication::instance()->installNativeEventFilter(&strayReleases_);
  connect(&keyboardWatch_, &QTimer::timeout, this, &LauncherWindow::LookForTheKeyboard);
}

LauncherWindow::~LauncherWindow() = default;

int LauncherWindow::Scaled(int length) const { return layout::Scale(length, dpi_); }

// One pen of the design screen, in whole device pixels, so that every line is equally thick.
int LauncherWindow::BorderPixels() const {
  return std::max(1,
                  static_cast<int>(std::lround(devicePixelRatioF() * dpi_ / layout::kDesignDpi)));
}

// Where a control's outline lies in device pixels: its edges rounded to whole pixels, as Qt
// rounds the window's own size.
QRect LauncherWindow::DevicePixels(const layout::Rect& place) const {
  const QRect logical = ToQRect(layout::Scale(place, dpi_));
  const double ratio = devicePixelRatioF();
  const auto pixel = [ratio](int length) {
    return static_cast<int>(std::lround(static_cast<double>(length) * ratio));
  };
  return QRect(QPoint(pixel(logical.left()), pixel(logical.top())),
               QPoint(pixel(logical.left() + logical.width()) - 1,
                      pixel(logical.top() + logical.height()) - 1));
}

// Inside the black border the window draws: a style sheet's border would cost 90 KiB of memory.
QRect LauncherWindow::InsideBorder(const layout::Rect& place) const {
  const int inset =
      static_cast<int>(std::ceil(static_cast<double>(BorderPixels()) / devicePixelRatioF()));
  return ToQRect(layout::Scale(place, dpi_)).adjusted(inset, inset, -inset, -inset);
}

void LauncherWindow::CreateControls() {
  QPalette palette;
  palette.setColor(QPalette::Window, kBlue);
  palette.setColor(QPalette::Base, kBlue);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  setAutoFillBackground(false);

  const QFont listFont = ListFont(Scaled(layout::kListFontHeight));
  charWidth_ = QFontMetrics(listFont).horizontalAdvance(QString::fromLatin1(layout::kSizeProbe));

  closeMark_ = new QLabel(QString::fromUtf8(texts::kCloseMarkText), this);
  QFont labelFont(QStringLiteral("MS Sans Serif"));
  labelFont.setStyleHint(QFont::SansSerif);
  labelFont.setBold(true);
  labelFont.setPixelSize(Scaled(layout::kCloseMarkFontHeight));
  closeMark_->setFont(labelFont);
  closeMark_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // Sized to its text, which the font's metrics at this scale may make wider than the design.
  const QRect mark = ToQRect(layout::Scale(layout::kCloseMark, dpi_));
  const int markWidth = std::max(
      mark.width(), static_cast<int>(std::ceil(
                        QFontMetricsF(labelFont, this)
                            .horizontalAdvance(QString::fromUtf8(texts::kCloseMarkText)))));
  closeMark_->setGeometry(mark.left() + mark.width() - markWidth, mark.top(), markWidth,
                          mark.height());
  closeMark_->setToolTip(QString::fromUtf8(texts::kCloseMarkHint));
  closeMark_->installEventFilter(this);

  model_ = new RowsModel(this);
  model_->SetRowHeight(Scaled(layout::kRowHeight));
  suggestionList_ = new RowsView(this);
  suggestionList_->setModel(model_);
  suggestionList_->setSelectionMode(QAbstractItemView::SingleSelection);
  suggestionList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  suggestionList_->setFocusPolicy(Qt::TabFocus);
  // Rows come shortened where they must be; the rest are clipped at the edge, never elided.
  suggestionList_->setTextElideMode(Qt::ElideNone);
  suggestionList_->setFont(listFont);
  suggestionList_->setFrameShape(QFrame::NoFrame);
  // Scrolled to the end, the newest row sits on the list's bottom edge, whatever the height.
  suggestionList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  suggestionList_->setGeometry(InsideBorder(layout::kSuggestionList));
  suggestionList_->setPalette(palette);
  suggestionList_->setAccessibleName(QString::fromUtf8(texts::kSuggestionListName));
  // The scroll bars keep the desktop's colours, not the window's white on blue.
  QPalette desktop = QApplication::palette();
  desktop.setResolveMask(~QPalette::ResolveMask(0));
  suggestionList_->verticalScrollBar()->setPalette(desktop);
  suggestionList_->horizontalScrollBar()->setPalette(desktop);
  suggestionList_->installEventFilter(this);
  suggestionList_->viewport()->installEventFilter(this);

  auto* field = new CommandField(this);
  field->setGeometry(InsideBorder(layout::kCommandBox));
  commandBox_ = new QLineEdit(field);
  commandBox_->setFont(listFont);
  commandBox_->setMaxLength(std::numeric_limits<int>::max());  // a history entry has no limit
  commandBox_->setFrame(false);  // blue like the window, which draws its black border
  // Filled blue by itself, so a key repaints the box alone and not the window behind it.
  commandBox_->setAutoFillBackground(true);
  commandBox_->setGeometry(0, 0, field->width(), field->height());
  commandBox_->setAccessibleName(QString::fromUtf8(texts::kCommandBoxName));
  commandBox_->installEventFilter(this);
  setTabOrder(commandBox_, suggestionList_);

  connect(commandBox_, &QLineEdit::textChanged, this, [this] {
    MarkBoxText();
    Guarded([this] { controller_.OnBoxTextChanged(); });
  });
  connect(suggestionList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const ChangedBy by = programSelects_ ? ChangedBy::Program : ChangedBy::User;
    Guarded([this, by] { controller_.OnListSelectionChanged(by); });
  });
  connect(suggestionList_, &QListView::clicked, this,
          [this] { Guarded([this] { controller_.OnListClicked(); }); });
  commandBox_->setFocus();
}

void LauncherWindow::AttachTrayIcon(TrayIcon& trayIcon) {
  trayIcon_ = &trayIcon;
  trayIcon_->Offer(*this, [this](TrayIcon::Command command) {
    switch (command) {
      case TrayIcon::Command::Show:
        showRequests_.Request([this] { BringUp(activateWithoutProof_); });
        break;
      case TrayIcon::Command::Hide:
        Hide();
        break;
      case TrayIcon::Command::Close:
        EndProgram();
        break;
    }
  });
}

void LauncherWindow::EndProgram() {
  if (trayIcon_) trayIcon_->Hide();
  QApplication::quit();
}

// Closing the window (Alt+F4, the window manager's close) ends the program, as Close does; the
// "x" in the corner only hides it.
void LauncherWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProgram();
}

void LauncherWindow::Guarded(const std::function<void()>& handler) {
  RunReportingErrors(handler, [this](const std::string& text) { ShowError(FromBytes(text)); });
}

void LauncherWindow::ShowError(const QString& text) { ShowBox(QMessageBox::Critical, text); }

void LauncherWindow::ShowNotice(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }

void LauncherWindow::ShowBox(QMessageBox::Icon icon, const QString& text) {
  reports_.Open([&] {
    QMessageBox box(icon, kCaption, text, QMessageBox::Ok, this);
    PlaceOnWindowsMonitor(box);
    box.exec();
  });
  TakeKeyboardBack();
}

// With no window manager, or focus following the mouse, the keyboard would stay where the
// closed box left it; the launcher takes it back, as the owner of a message box does on Windows.
void LauncherWindow::TakeKeyboardBack() {
  if (!isVisible()) return;
  raise();
  activateWindow();
  // Shown again right after a hide, the window is still Qt's focus window, and the keyboard's
  // return activates nothing: without the activation a screen reader hears no window and no box.
  if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this) {
    QApplication::setActiveWindow(this);
  }
  if (QWidget* focus = focusWidget()) focus->setFocus(Qt::ActiveWindowFocusReason);
}

// Centred on the monitor that the window is on, or would be shown on.
void LauncherWindow::PlaceOnWindowsMonitor(QWidget& box) const {
  box.adjustSize();
  const placement::Screens screens = CurrentScreens();
  const layout::Origin window = ShowOrigin(screens);
  if (const auto area = placement::WorkAreaUnder(screens.monitors,
                                                 {window.left, window.top, width(), height()})) {
    new CentredOnArea(box, *area);
  }
}

// --- Showing and hiding ---

layout::Origin LauncherWindow::ShowOrigin(const placement::Screens& screens) const {
  std::optional<layout::Origin> lastShown;
  if (shownOnce_) lastShown = layout::Origin{x(), y()};
  return placement::WindowOrigin(
      screens, {width(), height(), layout::Scale(layout::kCommandBox, dpi_)}, lastShown);
}

void LauncherWindow::ShowInPlace() {
  const layout::Origin origin = ShowOrigin(CurrentScreens());
  move(origin.left, origin.top);
  shownOnce_ = true;
  show();
}

void LauncherWindow::BringUp(const std::function<void()>& activate) {
  if (!isVisible()) ShowInPlace();
  if (activate) activate();
  TakeKeyboardBack();
  if (activate) CheckTheKeyboardCame(activate);
}

// A window manager that keeps a window behind despite the proof (or that asks for one this
// program cannot give) still gives the keyboard to a window that maps anew. The keyboard is
// looked for a few times a moment: once it came, a user who then clicks elsewhere keeps it there.
void LauncherWindow::CheckTheKeyboardCame(std::function<void()> activate) {
  retryActivate_ = std::move(activate);
  keyboardCame_ = false;
  keyboardDeadline_.setRemainingTime(kKeyboardPatienceMs);
  keyboardWatch_.start(kKeyboardLookMs);
}

void LauncherWindow::LookForTheKeyboard() {
  // Hidden since, a box of this program's is up, or the keyboard came. Where the window system
  // is asked, Qt's own word (which may be stale there) does not count.
  const bool came =
      hasKeyboard_ ? hasKeyboard_() : keyboardCame_ || QApplication::activeWindow() != nullptr;
  if (!isVisible() || QApplication::activeModalWidget() != nullptr || came) {
    keyboardWatch_.stop();
    return;
  }
  if (!keyboardDeadline_.hasExpired()) return;
  keyboardWatch_.stop();
  hide();
  ShowInPlace();
  retryActivate_();
  TakeKeyboardBack();
}

void LauncherWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) keyboardCame_ = true;
}

// --- The view ---

// The box runs the text its marks stand for, a row's own bytes also where they are not UTF-8.
std::string LauncherWindow::BoxText() const {
  const QString shown = commandBox_->text();
  return shown == boxShown_ ? boxText_.Text() : shown.toStdString();
}

// QLineEdit raises textChanged inside this call.
void LauncherWindow::SetBoxText(const std::string& text) {
  boxText_ = MarkedText(text, text_);
  boxShown_ = FromBytes(boxText_.Shown());
  commandBox_->setText(boxShown_);
}

// The caret stays where it was, counted from the end: a mark may take fewer UTF-16 units than
// what it stands for.
void LauncherWindow::MarkBoxText() {
  const QString now = commandBox_->text();
  if (now == boxShown_) return;
  const int caret = commandBox_->cursorPosition();
  boxText_.ApplyEdit(now.toStdString(), static_cast<std::size_t>(now.left(caret).toUtf8().size()),
                     text_);
  boxShown_ = FromBytes(boxText_.Shown());
  if (boxShown_ == now) return;
  const qsizetype fromEnd = now.size() - caret;
  const QSignalBlocker quiet(commandBox_);
  commandBox_->setText(boxShown_);
  commandBox_->setCursorPosition(
      static_cast<int>(std::max<qsizetype>(0, boxShown_.size() - fromEnd)));
}

// Queued to this window, so the rows join on its thread; a window gone by then takes nothing.
void LauncherWindow::WakeForFolderRows() {
  QMetaObject::invokeMethod(
      this, [this] { Guarded([this] { controller_.OnFolderRowsReady(); }); }, Qt::QueuedConnection);
}

void LauncherWindow::WakeForLaunch() {
  QMetaObject::invokeMethod(
      this, [this] { Guarded([this] { controller_.OnLaunchChecked(); }); }, Qt::QueuedConnection);
}

void LauncherWindow::WakeForHistory() {
  QMetaObject::invokeMethod(
      this, [this] { Guarded([this] { controller_.OnHistoryNews(); }); }, Qt::QueuedConnection);
}

void LauncherWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  pointer_.WindowHidden();
  Guarded([this] { controller_.OnHidden(); });
}

void LauncherWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Guarded([this] { controller_.OnShown(); });
}

void LauncherWindow::PutCaretAtEnd() { commandBox_->end(false); }

void LauncherWindow::FocusBox() {
  const bool fromList = suggestionList_->hasFocus();
  commandBox_->setFocus(Qt::OtherFocusReason);
  if (fromList) commandBox_->selectAll();
}

void LauncherWindow::ShowRows(std::shared_ptr<const SuggestionRows> rows) {
  const ViewRule rule = rows->viewRule();
  programSelects_ = true;
  model_->SetRows(std::move(rows));
  if (rule == ViewRule::ShowLastRow) suggestionList_->scrollToBottom();
  if (rule == ViewRule::ShowFirstRow) suggestionList_->scrollToTop();
  suggestionList_->selectionModel()->clear();
  programSelects_ = false;
}

int LauncherWindow::SelectedIndex() const {
  const QModelIndexList selected = suggestionList_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void LauncherWindow::SelectRow(int index) {
  programSelects_ = true;
  const QModelIndex row = model_->index(index);
  suggestionList_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
  suggestionList_->scrollTo(row);
  programSelects_ = false;
}

// The list's border is the window's drawing, but the rows are shortened for the whole width.
int LauncherWindow::ListWidth() const {
  return ToQRect(layout::Scale(layout::kSuggestionList, dpi_)).width();
}

bool LauncherWindow::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, FromBytes(caption), FromBytes(text),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  PlaceOnWindowsMonitor(box);
  bool yes = false;  // not asked while a report is up: the answer is No
  reports_.Open([&] { yes = box.exec() == QMessageBox::Yes; });
  TakeKeyboardBack();
  return yes;
}

// --- Painting and the drag surface ---

// The outlines are filled in device pixels: a pen in logical pixels at a fractional scale
// gives lines one or two pixels thick and corners that do not meet.
void LauncherWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBlue);
  const double ratio = devicePixelRatioF();
  painter.scale(1 / ratio, 1 / ratio);
  const int line = BorderPixels();
  for (const layout::Rect& shape :
       {layout::kDragSurface, layout::kSuggestionList, layout::kCommandBox}) {
    const QRect outline = DevicePixels(shape);
    painter.fillRect(QRect(outline.left(), outline.top(), outline.width(), line), Qt::black);
    painter.fillRect(QRect(outline.left(), outline.bottom() - line + 1, outline.width(), line),
                     Qt::black);
    painter.fillRect(QRect(outline.left(), outline.top(), line, outline.height()), Qt::black);
    painter.fillRect(QRect(outline.right() - line + 1, outline.top(), line, outline.height()),
                     Qt::black);
  }
}

void LauncherWindow::mousePressEvent(QMouseEvent* event) {
  const auto button = ButtonOf(event->button());
  if (!button) return;
  pointer_.Press(*button, AreaPressed(event->position()),
                 ScreenPointOf(event->globalPosition().toPoint()), ScreenPointOf(pos()));
}

// The list and the box own their borders, which are drawn in device pixels. Qt on X11 hands a
// press over in whole logical pixels, which at a scale above 1 can name a pixel beside the one
// pressed: every device pixel the press may have been on counts, so no border pixel drags.
WindowArea LauncherWindow::AreaPressed(QPointF at) const {
  const double ratio = devicePixelRatioF();
  const QRectF pressed((at.x() - 0.5) * ratio, (at.y() - 0.5) * ratio, ratio, ratio);
  for (const layout::Rect& control : {layout::kSuggestionList, layout::kCommandBox}) {
    if (QRectF(DevicePixels(control)).intersects(pressed)) return WindowArea::Elsewhere;
  }
  return AreaAt(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())), dpi_);
}

void LauncherWindow::mouseMoveEvent(QMouseEvent* event) {
  const PointerAction action = pointer_.Move(ScreenPointOf(event->globalPosition().toPoint()));
  if (action.kind == PointerAction::Kind::MoveWindowTo) move(action.to.x, action.to.y);
}

// Qt keeps the mouse for the window while a button is down, so the release arrives here.
void LauncherWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (const auto button = ButtonOf(event->button())) {
    pointer_.Release(*button, WindowArea::Elsewhere);
  }
}

bool LauncherWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == closeMark_ &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (const auto button = ButtonOf(mouse->button())) {
      if (event->type() == QEvent::MouseButtonPress) {
        pointer_.Press(*button, WindowArea::CloseMark,
                       ScreenPointOf(mouse->globalPosition().toPoint()), ScreenPointOf(pos()));
      } else {
        const bool over = closeMark_->rect().contains(mouse->position().toPoint());
        if (pointer_.Release(*button, over ? WindowArea::CloseMark : WindowArea::Elsewhere).kind ==
            PointerAction::Kind::HideWindow) {
          Hide();
        }
      }
    }
    return true;
  }
  if (watched == suggestionList_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        if (HandleListMouse(static_cast<QMouseEvent*>(event))) return true;
        break;
      default:
        break;
    }
  }
  // A letter is the box's to type, as the line edit would answer after matching it against
  // every standard shortcut; the program has no shortcuts of its own.
  if (watched == commandBox_ && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers kept = key->modifiers() & ~Qt::KeypadModifier;
    if ((kept == Qt::NoModifier || kept == Qt::ShiftModifier) && key->key() < Qt::Key_Escape) {
      key->accept();
      return true;
    }
  }
  if ((watched == commandBox_ || watched == suggestionList_) && event->type() == QEvent::KeyPress) {
    return HandleKey(static_cast<QKeyEvent*>(event));
  }
  return QWidget::eventFilter(watched, event);
}

// The list's mouse, as in a standard list: only the left button selects, copies or focuses,
// and a double click anywhere in the list runs. Tells whether the list must not see the event.
bool LauncherWindow::HandleListMouse(const QMouseEvent* mouse) {
  const bool move = mouse->type() == QEvent::MouseMove;
  const bool otherButton =
      move ? mouse->buttons() != Qt::NoButton && (mouse->buttons() & Qt::LeftButton) == 0
           : mouse->button() != Qt::LeftButton;
  if (otherButton) return true;
  if (mouse->type() == QEvent::MouseButtonDblClick) {
    Guarded([this] { controller_.OnListDoubleClick(); });
    return true;
  }
  if (mouse->type() != QEvent::MouseButtonPress) return false;
  suggestionList_->setFocus(Qt::MouseFocusReason);  // the list's policy leaves clicks out
  controller_.OnListPressed();
  // A press below the last row keeps the selection, for the double click that may follow.
  return !suggestionList_->indexAt(mouse->position().toPoint()).isValid();
}

// Every key-down reaches the controller before the control; a consumed key stops here.
bool LauncherWindow::HandleKey(QKeyEvent* event) {
  const Key key = KeyOf(event->key());
  if (key == Key::Other) return false;
  const Modifiers modifiers = ModifiersOf(event->modifiers());
  bool consumed = false;
  Guarded([&] { consumed = controller_.OnKey(key, modifiers); });
  return consumed;
}

}  // namespace zelvan

#include "launcher_window.moc"
