#include "ui/qt/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include <limits>

#include "core/suggestion_rows.h"
#include "ui/error_report.h"
#include "ui/qt/rows_model.h"
#include "ui/window_layout.h"

namespace zelvan {

namespace {

const QColor kBlue(layout::kBlueRed, layout::kBlueGreen, layout::kBlueBlue);
const QString kCaption = QStringLiteral("Zelvan");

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

// Whether Qt shows the tray icon through a StatusNotifierItem host (KDE, AppIndicator).
bool StatusNotifierTray() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() &&
         bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

unsigned ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  unsigned shift = ssNone;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

// The launcher's key codes for the keys it acts on; 0 for the rest.
std::uint16_t KeyCodeOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Escape:
      return kKeyEscape;
    case Qt::Key_Up:
      return kKeyUp;
    case Qt::Key_Down:
      return kKeyDown;
    case Qt::Key_Delete:
      return kKeyDelete;
    default:
      return 0;
  }
}

}  // namespace

TfrmMain::TfrmMain(const ControllerServices& services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), controller_(*this, services) {
  setWindowTitle(kCaption);
  const QScreen* screen = QGuiApplication::primaryScreen();
  dpi_ = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
  setFixedSize(Scaled(layout::kWindowWidth), Scaled(layout::kWindowHeight));
  CreateControls();
  CreateTrayIcon();
}

TfrmMain::~TfrmMain() = default;

int TfrmMain::Scaled(int length) const { return layout::Scale(length, dpi_); }

void TfrmMain::CreateControls() {
  QPalette palette;
  palette.setColor(QPalette::Window, kBlue);
  palette.setColor(QPalette::Base, kBlue);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  setAutoFillBackground(false);

  const QFont listFont = ListFont(Scaled(layout::kListFontHeight));
  charWidth_ = QFontMetrics(listFont).horizontalAdvance(QString::fromLatin1(layout::kSizeProbe));

  Label1_ = new QLabel(QString::fromLatin1(layout::kLabelText), this);
  QFont labelFont(QStringLiteral("MS Sans Serif"));
  labelFont.setStyleHint(QFont::SansSerif);
  labelFont.setBold(true);
  labelFont.setPixelSize(Scaled(layout::kLabelFontHeight));
  Label1_->setFont(labelFont);
  Label1_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Label1_->setGeometry(ToQRect(layout::Scale(layout::kLabel1, dpi_)));
  Label1_->setToolTip(QString::fromLatin1(layout::kLabelHint));
  Label1_->installEventFilter(this);

  model_ = new RowsModel(this);
  model_->SetRowHeight(Scaled(layout::kRowHeight));
  lstCommands_ = new QListView(this);
  lstCommands_->setModel(model_);
  lstCommands_->setUniformItemSizes(true);
  lstCommands_->setSelectionMode(QAbstractItemView::SingleSelection);
  lstCommands_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstCommands_->setFocusPolicy(Qt::TabFocus);
  // Rows come shortened where they must be; the rest are clipped at the edge, never elided.
  lstCommands_->setTextElideMode(Qt::ElideNone);
  lstCommands_->setFont(listFont);
  lstCommands_->setFrameShape(QFrame::NoFrame);
  lstCommands_->setStyleSheet(QStringLiteral("QListView { border: 1px solid black; }"));
  lstCommands_->setGeometry(ToQRect(layout::Scale(layout::kList, dpi_)));
  lstCommands_->setPalette(palette);
  lstCommands_->installEventFilter(this);
  lstCommands_->viewport()->installEventFilter(this);

  edCommand_ = new QLineEdit(this);
  edCommand_->setFont(listFont);
  edCommand_->setMaxLength(std::numeric_limits<int>::max());  // a history entry has no limit
  edCommand_->setStyleSheet(QStringLiteral(
      "QLineEdit { border: 1px solid black; background: rgb(102, 136, 223); color: white; }"));
  edCommand_->setGeometry(ToQRect(layout::Scale(layout::kEdit, dpi_)));
  edCommand_->installEventFilter(this);
  setTabOrder(edCommand_, lstCommands_);

  connect(edCommand_, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { controller_.edCommandChange(); }); });
  connect(lstCommands_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (programSelects_ || SelectedIndex() < 0) return;
    clickHandled_ = true;
    Guarded([this] { controller_.lstCommandsClick(); });
  });
  // A click on the row that is already selected changes no selection but is a click all the same.
  connect(lstCommands_, &QListView::clicked, this, [this] {
    if (!clickHandled_) Guarded([this] { controller_.lstCommandsClick(); });
    clickHandled_ = false;
  });
  edCommand_->setFocus();
}

void TfrmMain::CreateTrayIcon() {
  menu_ = new QMenu(this);
  connect(menu_->addAction(QStringLiteral("Show")), &QAction::triggered, this,
          [this] { mnuShowClick(); });
  connect(menu_->addAction(QStringLiteral("Hide")), &QAction::triggered, this,
          [this] { mnuHideClick(); });
  menu_->addSeparator();
  connect(menu_->addAction(QStringLiteral("Close")), &QAction::triggered, this,
          [this] { mnuCloseClick(); });

  trayIcon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
  trayIcon_->setToolTip(kCaption);
  trayIcon_->setContextMenu(menu_);
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Hosts that speak StatusNotifierItem report single clicks only.
            if (reason == QSystemTrayIcon::DoubleClick ||
                (reason == QSystemTrayIcon::Trigger && StatusNotifierTray())) {
              mnuShowClick();
            }
          });
  trayIcon_->show();
}

void TfrmMain::mnuCloseClick() {
  trayIcon_->hide();
  QApplication::quit();
}

// Closing the window (Alt+F4, the window manager's close) ends the program, as Close does; the
// "x" in the corner only hides it.
void TfrmMain::closeEvent(QCloseEvent* event) {
  event->accept();
  mnuCloseClick();
}

void TfrmMain::Guarded(const std::function<void()>& handler) {
  RunReportingErrors(handler,
                     [this](const std::string& text) { ShowMessage(FromBytes(text), true); });
}

void TfrmMain::ShowMessage(const QString& text, bool asError) {
  QMessageBox box(asError ? QMessageBox::Critical : QMessageBox::NoIcon, kCaption, text,
                  QMessageBox::Ok, this);
  box.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    box.move(screen->geometry().center() - box.rect().center());
  }
  box.exec();
  TakeKeyboardBack();
}

// With no window manager, or focus following the mouse, the keyboard would stay where the
// closed box left it; the launcher takes it back, as the owner of a message box does on Windows.
void TfrmMain::TakeKeyboardBack() {
  if (!isVisible()) return;
  raise();
  activateWindow();
  if (QWidget* focus = focusWidget()) focus->setFocus(Qt::ActiveWindowFocusReason);
}

// --- Showing and hiding ---

void TfrmMain::WMHotKey() {
  if (!isVisible()) {
    if (!shownOnce_) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
      const auto origin =
          layout::CentredOrigin(desktop.width(), desktop.height(), width(), height());
      move(origin.left, origin.top);
    }
    shownOnce_ = true;
    show();
  }
  TakeKeyboardBack();
}

// --- The view ---

// A row copied into the box runs with its own bytes, also those that are not valid UTF-8 and
// show as U+FFFD, until the text in the box is changed.
std::string TfrmMain::BoxText() const {
  const QString shown = edCommand_->text();
  return shown == copiedShown_ ? copiedBytes_ : shown.toStdString();
}

// QLineEdit raises textChanged inside this call.
void TfrmMain::SetBoxText(const std::string& text) {
  copiedBytes_ = text;
  copiedShown_ = FromBytes(text);
  edCommand_->setText(copiedShown_);
}

void TfrmMain::PutCaretAtEnd() { edCommand_->end(false); }

void TfrmMain::FocusBox() {
  const bool fromList = lstCommands_->hasFocus();
  edCommand_->setFocus(Qt::OtherFocusReason);
  if (fromList) edCommand_->selectAll();
}

void TfrmMain::ShowRows(std::shared_ptr<const SuggestionRows> rows) {
  const ViewRule rule = rows->viewRule();
  programSelects_ = true;
  model_->SetRows(std::move(rows));
  if (rule == ViewRule::ShowLastRow) lstCommands_->scrollToBottom();
  if (rule == ViewRule::ShowFirstRow) lstCommands_->scrollToTop();
  lstCommands_->selectionModel()->clear();
  programSelects_ = false;
}

int TfrmMain::SelectedIndex() const {
  const QModelIndexList selected = lstCommands_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void TfrmMain::SelectRow(int index) {
  programSelects_ = true;
  const QModelIndex row = model_->index(index);
  lstCommands_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
  lstCommands_->scrollTo(row);
  programSelects_ = false;
}

int TfrmMain::ListWidth() const { return lstCommands_->width(); }

bool TfrmMain::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, FromBytes(caption), FromBytes(text),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const bool yes = box.exec() == QMessageBox::Yes;
  TakeKeyboardBack();
  return yes;
}

// --- Painting and the drag surface ---

void TfrmMain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBlue);
  const QRect shape = ToQRect(layout::Scale(layout::kShape1, dpi_));
  painter.setPen(Qt::black);
  painter.drawRect(shape.adjusted(0, 0, -1, -1));
}

void TfrmMain::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!ToQRect(layout::Scale(layout::kShape1, dpi_)).contains(at) || drag_.Dragging) return;
  // Window moves are asynchronous on X11: positions are worked out from the press.
  pressGlobal_ = event->globalPosition().toPoint();
  pressWindow_ = pos();
  dragButton_ = event->button();
  drag_.MouseDown(at.x(), at.y());
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  const auto to = drag_.MouseMove(global.x() - pressWindow_.x(), global.y() - pressWindow_.y(),
                                  {pressWindow_.x(), pressWindow_.y()});
  if (to) move(to->x, to->y);
}

// The drag ends at the release of the button that started it, wherever that happens.
void TfrmMain::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_.Dragging && event->button() == dragButton_) {
    drag_.MouseUp();
    dragButton_ = Qt::NoButton;
  }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label1_) {
    if (event->type() == QEvent::MouseButtonPress) {
      labelPressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (labelPressed_ && mouse->button() == Qt::LeftButton &&
          Label1_->rect().contains(mouse->position().toPoint())) {
        Label1Click();
      }
      labelPressed_ = false;
      return true;
    }
  }
  if (watched == lstCommands_->viewport()) {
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
  if ((watched == edCommand_ || watched == lstCommands_) && event->type() == QEvent::KeyPress) {
    return HandleKey(watched, static_cast<QKeyEvent*>(event));
  }
  return QWidget::eventFilter(watched, event);
}

// The list's mouse, as in a standard list: only the left button selects, copies or focuses,
// and a double click anywhere in the list runs. Tells whether the list must not see the event.
bool TfrmMain::HandleListMouse(const QMouseEvent* mouse) {
  const bool move = mouse->type() == QEvent::MouseMove;
  const bool otherButton =
      move ? mouse->buttons() != Qt::NoButton && (mouse->buttons() & Qt::LeftButton) == 0
           : mouse->button() != Qt::LeftButton;
  if (otherButton) return true;
  if (mouse->type() == QEvent::MouseButtonDblClick) {
    Guarded([this] { controller_.lstCommandsDblClick(); });
    return true;
  }
  if (mouse->type() != QEvent::MouseButtonPress) return false;
  lstCommands_->setFocus(Qt::MouseFocusReason);  // the list's policy leaves clicks out
  clickHandled_ = false;
  // A press below the last row keeps the selection, for the double click that may follow.
  return !lstCommands_->indexAt(mouse->position().toPoint()).isValid();
}

// Every key-down reaches the controller before the control; a consumed key stops here.
bool TfrmMain::HandleKey(QObject* control, QKeyEvent* event) {
  std::uint16_t key = KeyCodeOf(event->key());
  if (key == 0) return false;
  const unsigned shift = ShiftStateOf(event->modifiers());
  Guarded([&] {
    if (control == edCommand_) {
      controller_.edCommandKeyDown(key, shift);
    } else {
      controller_.lstCommandsKeyDown(key, shift);
    }
  });
  return key == 0;
}

}  // namespace zelvan
