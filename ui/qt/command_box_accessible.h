/*
 * Joins three Qt bases in one object: the widget base supplies the general answers, and the two
 * interfaces add reading and editing by offset. The class adds no fields; each member works on the
 * QLineEdit given at construction, so calls can come in any order.
 */
#pragma once

#include <QAccessibleWidget>
#include <QLineEdit>

namespace zelvan {

// The command box as Qt shows a line edit to screen readers, but with its text as one run of
// attributes: Orca joins Qt's empty run at each offset into a line short of its last letter.
class CommandBoxAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
 public:
  // The box is not owned and is not deleted with this object.
  explicit CommandBoxAccessible(QLineEdit* box);

  // Chosen by kind, such as name, value or description; the overload that takes two offsets comes
  // from another base and returns a piece of the box's text.
  QString text(QAccessible::Text kind) const override;
  void setText(QAccessible::Text kind, const QString& text) override;
  QAccessible::State state() const override;
  // Qt finds the two extra interfaces through this call alone; inheriting them is not enough.
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  // Here and in the next two calls an offset of -2 means the caret's position.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  // In screen coordinates, as is the point that offsetAtPoint takes.
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QLineEdit* Box() const;
};

}  // namespace zelvan
