#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QRegion>
#include <QStyle>

#include <utility>
#include <vector>

namespace zelvan {

// The suggestion list: rows of one height, top to bottom, none hidden. Where a row lies follows
// from its number, so a list of a million rows holds nothing per row and lays out at once
// (QListView keeps two numbers for every row and visits each one). It stays a QListView for
// all that is not geometry: the selection, the keys, the signals and what screen readers get.
// A new set of rows or a scroll repaints only the rows whose text, state or place changed:
// the view remembers what each row on screen was painted with.
class RowsView final : public QListView {
  Q_OBJECT

 public:
  explicit RowsView(QWidget* parent = nullptr);

  QRect visualRect(const QModelIndex& index) const override;
  QModelIndex indexAt(const QPoint& point) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;

 protected:
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  int RowCount() const;
  QModelIndex Row(int row) const;
  // The height of every row, as the delegate gives it for the last one; measured once a layout.
  int RowHeight() const;
  // The rows the viewport shows whole, at least one.
  int FullRows() const;
  // The row under `y` in viewport coordinates, or -1.
  int RowAtY(int y) const;
  // The first and last rows that meet the viewport's lines `top` to `bottom`; first > last
  // when none does.
  std::pair<int, int> RowsBetween(int top, int bottom) const;
  void SetHover(const QModelIndex& index);
  // How `index` is painted, from the view's own state given by `option`.
  QStyle::State RowState(const QModelIndex& index, QStyle::State viewState) const;
  // Repaints the rows, and the room below them, that no longer show what they showed.
  void RepaintChangedRows();
  void RepaintChangedRowsSoon();
  void ForgetPainted();

  // A row as it was last painted on screen, whole, in viewport coordinates.
  struct PaintedRow {
    QRect rect;
    QString text;
    QStyle::State state;
  };
  mutable int rowHeight_ = 0;
  QPersistentModelIndex hover_;
  std::vector<PaintedRow> painted_;
  bool repaintQueued_ = false;
  QRegion known_;  // where the screen shows painted_ rows, and nothing but the background else
};

}  // namespace zelvan
