#include "ui/qt/rows_view.h"

#include <QAccessible>
#include <QBackingStore>
#include <QHoverEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace zelvan {

namespace {

// A far row's position in pixels, kept within what a QRect holds.
int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2));
}

}  // namespace

RowsView::RowsView(QWidget* parent) : QListView(parent) { setUniformItemSizes(true); }

int RowsView::RowCount() const {
  return model() && model()->columnCount(rootIndex()) > 0 ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex RowsView::Row(int row) const { return model()->index(row, modelColumn(), rootIndex()); }

int RowsView::RowHeight() const {
  if (rowHeight_ > 0) return rowHeight_;
  const int count = RowCount();
  if (count == 0 || !itemDelegate()) return 1;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex last = Row(count - 1);
  rowHeight_ = std::max(1, itemDelegateForIndex(last)->sizeHint(option, last).height());
  return rowHeight_;
}

int RowsView::FullRows() const { return std::max(1, viewport()->height() / RowHeight()); }

int RowsView::verticalOffset() const {
  const long long value = verticalScrollBar()->value();
  return ClampToInt(verticalScrollMode() == ScrollPerItem ? value * RowHeight() : value);
}

int RowsView::RowAtY(int y) const {
  const auto [first, last] = RowsBetween(y, y);
  return first <= last ? first : -1;
}

std::pair<int, int> RowsView::RowsBetween(int top, int bottom) const {
  const long long offset = verticalOffset();
  const long long from = std::max(0LL, top + offset);
  const long long to =
      std::min(bottom + offset, static_cast<long long>(RowCount()) * RowHeight() - 1);
  if (to < from) return {0, -1};
  return {static_cast<int>(from / RowHeight()), static_cast<int>(to / RowHeight())};
}

QRect RowsView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn() ||
      index.row() >= RowCount()) {
    return {};
  }
  const long long top = static_cast<long long>(index.row()) * RowHeight() - verticalOffset();
  return QRect(0, ClampToInt(top), viewport()->width(), RowHeight());
}

QModelIndex RowsView::indexAt(const QPoint& point) const {
  if (point.x() < 0 || point.x() >= viewport()->width()) return {};
  const int row = RowAtY(point.y());
  return row < 0 ? QModelIndex() : Row(row);
}

// As QListView scrolls a list: a row already in view stays where it is; one above comes to the
// top, one below to the bottom.
void RowsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // Rows changed since the last layout: the scroll bar's range is the old list's until then.
  executeDelayedItemsLayout();
  const QRect rect = visualRect(index);
  if (!rect.isValid()) return;
  const QRect area = viewport()->rect();
  if (hint == EnsureVisible) {
    if (area.contains(rect)) {
      viewport()->update(rect);
      return;
    }
    hint = rect.top() < area.top() ? PositionAtTop : PositionAtBottom;
  }
  const long long row = index.row();
  long long value = 0;
  if (verticalScrollMode() == ScrollPerItem) {
    // The rows that fit whole from the top of the list down to this one.
    const long long shown = std::min<long long>(row + 1, FullRows());
    value = hint == PositionAtTop      ? row
            : hint == PositionAtBottom ? row - shown + 1
                                       : row - shown / 2;
  } else {
    const long long top = row * RowHeight();
    value = hint == PositionAtTop      ? top
            : hint == PositionAtBottom ? top + RowHeight() - area.height()
                                       : top - (area.height() - RowHeight()) / 2;
  }
  verticalScrollBar()->setValue(ClampToInt(value));
}

// Nothing is laid out row by row: the row height is measured again and the scroll bars follow.
// Called by Qt with its delayed layout already stopped; otherwise the delayed one comes again.
void RowsView::doItemsLayout() {
  rowHeight_ = 0;
  updateGeometries();
  RepaintChangedRowsSoon();
}

void RowsView::updateGeometries() {
  const int count = RowCount();
  horizontalScrollBar()->setRange(0, 0);
  if (geometry().isEmpty() || count == 0) {
    verticalScrollBar()->setRange(0, 0);
  } else if (verticalScrollMode() == ScrollPerItem) {
    const int full = FullRows();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(full);
    verticalScrollBar()->setRange(0, std::max(0, count - full));
  } else {
    const long long contents = static_cast<long long>(count) * RowHeight();
    verticalScrollBar()->setSingleStep(RowHeight());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, ClampToInt(std::max(0LL, contents - viewport()->height())));
  }
  QAbstractItemView::updateGeometries();
  // Shows or hides the scroll bar at once, as QListView does, not at the event loop's next
  // turn: the rows are painted once, at their final width. (Setting the policy lays out.)
  if (isVisible()) setVerticalScrollBarPolicy(verticalScrollBarPolicy());
}

void RowsView::resizeEvent(QResizeEvent* event) {
  ForgetPainted();
  QAbstractItemView::resizeEvent(event);
}

void RowsView::scrollContentsBy(int /*dx*/, int dy) {
  const long long pixels = verticalScrollMode() == ScrollPerItem ? 1LL * dy * RowHeight() : dy;
  if (pixels == 0) return;
  // Not moved as pixels: a new set of rows scrolled to its end mostly shows the same rows.
  RepaintChangedRowsSoon();
}

// The keys move as in QListView: Home and End to the ends, Page Up and Page Down by a viewport
// less one row, and without a current row every key takes the first.
QModelIndex RowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) {
  const int count = RowCount();
  if (count == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return Row(0);
  const int page = std::max(1, viewport()->height() / RowHeight() - 1);
  long long row = current.row();
  switch (action) {
    case MoveUp:
    case MovePrevious:
      row -= 1;
      break;
    case MoveDown:
    case MoveNext:
      row += 1;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  return Row(static_cast<int>(std::clamp<long long>(row, 0, count - 1)));
}

void RowsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel()) return;
  QItemSelection selection;
  const QRect area = rect.normalized();
  if (area.right() >= 0 && area.left() < viewport()->width()) {
    const auto [first, last] = RowsBetween(area.top(), area.bottom());
    if (first <= last) selection.select(Row(first), Row(last));
  }
  selectionModel()->select(selection, command);
}

QStyle::State RowsView::RowState(const QModelIndex& index, QStyle::State viewState) const {
  QStyle::State state = viewState;
  if (selectionModel() && selectionModel()->isSelected(index)) state |= QStyle::State_Selected;
  if ((viewState & QStyle::State_Enabled) && !(model()->flags(index) & Qt::ItemIsEnabled)) {
    state &= ~QStyle::State_Enabled;
  }
  if ((hasFocus() || viewport()->hasFocus()) && index == currentIndex()) {
    state |= QStyle::State_HasFocus;
  }
  state.setFlag(QStyle::State_MouseOver, index == hover_);
  return state;
}

// What QListView paints for each row, for the rows the event asks for alone. A paint into the
// window's backing store is what the screen shows: the rows it paints whole are remembered.
void RowsView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  QBackingStore* store = viewport()->backingStore();
  const bool onScreen = store && painter.paintEngine() &&
                        painter.paintEngine()->paintDevice() == store->paintDevice();
  const QRegion& region = event->region();
  const QRect shown = viewport()->rect();
  if (onScreen) {
    std::erase_if(painted_, [&](const PaintedRow& row) { return region.intersects(row.rect); });
    known_ += region;
  }
  const int count = RowCount();
  if (count == 0 || !itemDelegate()) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QRect area = event->rect();
  const auto [first, last] = RowsBetween(area.top(), area.bottom());
  const QStyle::State viewState = option.state;
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = Row(row);
    option.rect = visualRect(index);
    option.state = RowState(index, viewState);
    if (viewState & QStyle::State_Enabled) {
      option.palette.setCurrentColorGroup(
          (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled);
    }
    itemDelegateForIndex(index)->paint(&painter, option, index);
    if (!onScreen) continue;
    const QRect onView = option.rect & shown;
    if ((QRegion(onView) - region).isEmpty()) {
      painted_.push_back({option.rect, index.data(Qt::DisplayRole).toString(), option.state});
    } else {
      known_ -= onView;  // partly painted: neither the old row nor the new one
    }
  }
}

// Once the rows, the scroll bar and the selection have all been set for this event: a new set
// of rows is laid out before it is scrolled to its end.
void RowsView::RepaintChangedRowsSoon() {
  if (repaintQueued_) return;
  repaintQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        repaintQueued_ = false;
        RepaintChangedRows();
      },
      Qt::QueuedConnection);
}

void RowsView::ForgetPainted() {
  painted_.clear();
  known_ = QRegion();
}

// Each row that should show is matched with one painted at the same place with the same text
// and state; the rest, and what no longer has a row, are repainted.
void RowsView::RepaintChangedRows() {
  const QRect shown = viewport()->rect();
  if (!isVisible() || shown.isEmpty()) {
    ForgetPainted();
    viewport()->update();
    return;
  }
  QRegion dirty = QRegion(shown) - known_;
  std::vector<bool> matched(painted_.size(), false);
  if (RowCount() > 0 && itemDelegate()) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const auto [first, last] = RowsBetween(shown.top(), shown.bottom());
    for (int row = first; row <= last; ++row) {
      const QModelIndex index = Row(row);
      const QRect rect = visualRect(index);
      const QStyle::State state = RowState(index, option.state);
      const QString text = index.data(Qt::DisplayRole).toString();
      bool same = false;
      for (std::size_t i = 0; i < painted_.size() && !same; ++i) {
        if (!matched[i] && painted_[i].rect == rect && painted_[i].state == state &&
            painted_[i].text == text) {
          matched[i] = same = true;
        }
      }
      if (!same) dirty += rect & shown;
    }
  }
  for (std::size_t i = 0; i < painted_.size(); ++i) {
    if (!matched[i]) dirty += painted_[i].rect & shown;
  }
  if (!dirty.isEmpty()) viewport()->update(dirty);
}

void RowsView::SetHover(const QModelIndex& index) {
  if (index == hover_) return;
  viewport()->update(visualRect(hover_));
  hover_ = index;
  viewport()->update(visualRect(hover_));
}

bool RowsView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      SetHover(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      SetHover({});
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      ForgetPainted();
      break;
    default:
      break;
  }
  return QListView::viewportEvent(event);
}

// A screen reader hears of the row by its number, which is its place in this list.
void RowsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent focused(this, QAccessible::Focus);
    focused.setChild(current.row());
    QAccessible::updateAccessibility(&focused);
  }
}

void RowsView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (QAccessible::isActive()) {
    const QModelIndex added = selected.indexes().value(0);
    if (added.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionAdd);
      event.setChild(added.row());
      QAccessible::updateAccessibility(&event);
    }
    const QModelIndex removed = deselected.indexes().value(0);
    if (removed.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionRemove);
      event.setChild(removed.row());
      QAccessible::updateAccessibility(&event);
    }
  }
  QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace zelvan
