/*
 * Answers a screen reader's questions about a QLineEdit and carries out its edits, asking the box
 * itself on each call so that no copy of the text can go stale. Callers reach the text and editing
 * calls through interface_cast. Offsets are QString positions from 0 with the end exclusive, and
 * the box's one possible selection has index 0. The editing calls build a new text and set it
 * whole.
 */
#include "ui/qt/command_box_accessible.h"

#include <QFontMetrics>
#include <QVariant>

namespace zelvan {

namespace {

// The offset AT-SPI uses for "where the caret is".
constexpr int kCaretOffset = -2;

}  // namespace

CommandBoxAccessible::CommandBoxAccessible(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

// The cast holds because the constructor takes nothing but a QLineEdit.
QLineEdit* CommandBoxAccessible::Box() const { return static_cast<QLineEdit*>(widget()); }

// The box's text answers for Value; when that is empty, or for another kind, the base class is
// asked. The placeholder stands in as the description only if the base class has none.
QString CommandBoxAccessible::text(QAccessible::Text kind) const {
  QString text = kind == QAccessible::Value ? Box()->text() : QString();
  if (text.isEmpty()) text = QAccessibleWidget::text(kind);
  if (text.isEmpty() && kind == QAccessible::Description) text = Box()->placeholderText();
  return text;
}

void CommandBoxAccessible::setText(QAccessible::Text kind, const QString& text) {
  if (kind == QAccessible::Value) {
    Box()->setText(text);
  } else {
    QAccessibleWidget::setText(kind, text);
  }
}

QAccessible::State CommandBoxAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = true;
  // Read from the box at each query, so a later change of its read-only setting shows up here.
  state.readOnly = Box()->isReadOnly();
  state.selectableText = true;
  return state;
}

// The casts matter: with several base classes each interface sits at its own address inside the
// object, and a void* made from plain `this` would point at the wrong one.
void* CommandBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

void CommandBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // The offsets are zeroed before this test, so a caller gets the empty range 0 to 0 when nothing
  // is selected or the index is not 0.
  if (selectionIndex != 0 || !Box()->hasSelectedText()) return;
  *startOffset = Box()->selectionStart();
  *endOffset = Box()->selectionEnd();
}

int CommandBoxAccessible::selectionCount() const { return Box()->hasSelectedText() ? 1 : 0; }

void CommandBoxAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void CommandBoxAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Box()->deselect();
}

void CommandBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // QLineEdit wants a start and a length: offsets 3 to 7 become a start of 3 and a length of 4.
  if (selectionIndex == 0) Box()->setSelection(startOffset, endOffset - startOffset);
}

int CommandBoxAccessible::cursorPosition() const { return Box()->cursorPosition(); }

void CommandBoxAccessible::setCursorPosition(int position) { Box()->setCursorPosition(position); }

QString CommandBoxAccessible::text(int startOffset, int endOffset) const {
  // QString::mid takes a length of -1 as "to the end", so without this test 5 to 4 would return
  // the rest of the text.
  if (startOffset > endOffset) return {};
  return Box()->text().mid(startOffset, endOffset - startOffset);
}

QString CommandBoxAccessible::textBeforeOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
  if (offset == kCaretOffset) offset = cursorPosition();
  return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString CommandBoxAccessible::textAfterOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
  if (offset == kCaretOffset) offset = cursorPosition();
  return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString CommandBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
  if (offset == kCaretOffset) offset = cursorPosition();
  return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

// Counts UTF-16 units, as QLineEdit's caret positions do, so an emoji outside the basic plane
// counts as two.
int CommandBoxAccessible::characterCount() const { return static_cast<int>(Box()->text().size()); }

// The caret's rectangle places the text, scrolled or not; a letter's place is measured from it.
QRect CommandBoxAccessible::characterRect(int offset) const {
  const QString letter = text(offset, offset + 1);
  // The end of the text is a valid caret position but has no letter, so it gets an empty
  // rectangle.
  if (letter.isEmpty()) return {};
  const QFontMetrics metrics(Box()->font());
  const QRect caret = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QString shown = Box()->text();
  // With letters 10 pixels wide, the caret at x 50 and position 5, the letter at offset 2 lies at
  // 50 + 20 - 50 = 20.
  const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset)) -
                metrics.horizontalAdvance(shown.left(Box()->cursorPosition()));
  const QRect rect(x, Box()->textMargins().top(), metrics.horizontalAdvance(letter),
                   metrics.height());
  // Measured in the box's own coordinates up to here; the caller gets screen coordinates.
  return rect.translated(Box()->mapToGlobal(QPoint(0, 0)));
}

int CommandBoxAccessible::offsetAtPoint(const QPoint& point) const {
  return Box()->cursorPositionAt(Box()->mapFromGlobal(point));
}

void CommandBoxAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // This moves the user's caret too: it ends at startIndex, not where it was before the call.
  Box()->setCursorPosition(endIndex);
  Box()->setCursorPosition(startIndex);
}

// The box has no attributes of its own: its whole text is one run, the end after the last letter.
QString CommandBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  const int count = characterCount();
  if (offset == kCaretOffset) offset = cursorPosition();
  // In "hello" offset 2 gives the run 0 to 5, while offset 5, the end, gives the empty run 5 to 5.
  const bool inText = offset >= 0 && offset < count;
  *startOffset = inText ? 0 : offset;
  *endOffset = inText ? count : offset;
  return {};
}

// Offsets 1 to 3 in "hello" leave "hlo". As setText replaces everything, the caret goes to the end
// and the undo history is lost, here and in the two edits below.
void CommandBoxAccessible::deleteText(int startOffset, int endOffset) {
  Box()->setText(Box()->text().remove(startOffset, endOffset - startOffset));
}

void CommandBoxAccessible::insertText(int offset, const QString& text) {
  Box()->setText(Box()->text().insert(offset, text));
}

// One setText for the whole replacement, so listeners to textChanged never see the text with the
// old part gone and the new one not yet in.
void CommandBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  Box()->setText(Box()->text().replace(startOffset, endOffset - startOffset, text));
}

}  // namespace zelvan
