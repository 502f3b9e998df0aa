#include "ui/qt/rows_view.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zelvan {
namespace {

// Numbered rows of one height, as the launcher's model gives them.
class NumberedRows final : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit NumberedRows(int count) : count_(count) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : count_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) return QStringLiteral("row %1").arg(index.row());
    if (role == Qt::SizeHintRole) return QSize(0, 17);
    return {};
  }
  // Another number of rows, as the launcher's rows are swapped.
  void Reset(int count) {
    beginResetModel();
    count_ = count;
    endResetModel();
  }

 private:
  int count_;
};

// What a user and the window see of a list: its scroll bar, its current and selected rows, the
// rows at a column of points, where some rows lie, and its pixels.
struct Seen {
  int value, maximum, pageStep, current;
  std::vector<int> selected, rowsAtPoints;
  std::vector<QRect> rects;
  QImage image;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "scroll bar " << seen.value << " of " << seen.maximum << " by " << seen.pageStep
       << ", current " << seen.current << ", selected";
  for (int row : seen.selected) *out << " " << row;
  *out << ", rows at points";
  for (int row : seen.rowsAtPoints) *out << " " << row;
  *out << ", rects";
  for (const QRect& rect : seen.rects)
    *out << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
  *out << ", image " << seen.image.width() << "x" << seen.image.height() << " hashed "
       << qHashBits(seen.image.constBits(), static_cast<std::size_t>(seen.image.sizeInBytes()));
}

Seen Look(QListView& view) {
  const QScrollBar* bar = view.verticalScrollBar();
  // The page step of a scroll bar that does not scroll is nothing a user meets.
  Seen seen{bar->value(),
            bar->maximum(),
            bar->maximum() > 0 ? bar->pageStep() : 0,
            view.currentIndex().row(),
            {},
            {},
            {},
            {}};
  for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
    seen.selected.push_back(index.row());
  for (int y = -3; y < view.viewport()->height() + 20; y += 5)
    seen.rowsAtPoints.push_back(view.indexAt(QPoint(30, y)).row());
  const int count = view.model()->rowCount();
  for (int row : {0, 1, count / 2, count - 2, count - 1, count}) {
    seen.rects.push_back(view.visualRect(view.model()->index(row, 0)));
  }
  seen.image = view.viewport()->grab().toImage();
  return seen;
}

void Key(QListView& view, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
}

void Click(QListView& view, QPoint at) {
  const QPoint global = view.viewport()->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &release);
}

void Wheel(QListView& view, int notches) {
  const QPoint at(30, 30);
  QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
}

// The same steps on a QListView and on a RowsView side by side: the user must not tell them
// apart, in either scroll mode, for lists that fit, that scroll, and that are empty.
TEST(RowsView, LooksAndActsAsAListOfUniformRows) {
  using Step = std::pair<const char*, std::function<void(QListView&)>>;
  const std::vector<Step> steps = {
      {"laid out", [](QListView&) {}},
      {"scrolled to the bottom", [](QListView& v) { v.scrollToBottom(); }},
      {"Home", [](QListView& v) { Key(v, Qt::Key_Home); }},
      {"Page Down", [](QListView& v) { Key(v, Qt::Key_PageDown); }},
      {"Page Down again", [](QListView& v) { Key(v, Qt::Key_PageDown); }},
      {"Down", [](QListView& v) { Key(v, Qt::Key_Down); }},
      {"End", [](QListView& v) { Key(v, Qt::Key_End); }},
      {"Page Up", [](QListView& v) { Key(v, Qt::Key_PageUp); }},
      {"Up", [](QListView& v) { Key(v, Qt::Key_Up); }},
      {"a click on the third row shown", [](QListView& v) { Click(v, QPoint(40, 2 * 17 + 5)); }},
      {"a click below the rows", [](QListView& v) { Click(v, QPoint(40, 190)); }},
      {"the wheel up", [](QListView& v) { Wheel(v, 2); }},
      {"the wheel down", [](QListView& v) { Wheel(v, -1); }},
      {"row 7 to the centre",
       [](QListView& v) {
         v.scrollTo(v.model()->index(7, 0), QAbstractItemView::PositionAtCenter);
       }},
      {"row 1 brought into view", [](QListView& v) { v.scrollTo(v.model()->index(1, 0)); }},
      {"row 30 brought into view", [](QListView& v) { v.scrollTo(v.model()->index(30, 0)); }},
      {"row 12 to the top",
       [](QListView& v) { v.scrollTo(v.model()->index(12, 0), QAbstractItemView::PositionAtTop); }},
      {"row 20 to the bottom",
       [](QListView& v) {
         v.scrollTo(v.model()->index(20, 0), QAbstractItemView::PositionAtBottom);
       }},
      {"scrolled to the top", [](QListView& v) { v.scrollToTop(); }},
  };
  for (const auto mode : {QAbstractItemView::ScrollPerItem, QAbstractItemView::ScrollPerPixel}) {
    for (const int count : {0, 3, 40}) {
      NumberedRows model(count);
      QListView list;
      RowsView rows;
      for (QListView* view : {&list, static_cast<QListView*>(&rows)}) {
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setVerticalScrollMode(mode);
        view->setModel(&model);
        view->setGeometry(0, 0, 300, 200);  // not a whole number of rows high
        view->show();
        view->setFocus();
        view->doItemsLayout();
      }
      for (const auto& [what, step] : steps) {
        step(list);
        step(rows);
        EXPECT_EQ(Look(rows), Look(list))
            << count << " rows, "
            << (mode == QAbstractItemView::ScrollPerItem ? "by row" : "by pixel") << ", after "
            << what;
      }
    }
  }
}

// Rows a folder read adds over a list already laid out: the launcher swaps the model's rows,
// leaves the list at its top and selects the row that moved down, all before the next layout.
TEST(RowsView, ARowSelectedBeforeTheNextLayoutIsScrolledIntoView) {
  for (const int before : {3, 40}) {
    NumberedRows listModel(before);
    NumberedRows rowsModel(before);
    QListView list;
    RowsView rows;
    for (auto [view, model] : {std::pair<QListView*, NumberedRows*>{&list, &listModel},
                               {static_cast<QListView*>(&rows), &rowsModel}}) {
      view->setUniformItemSizes(true);
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      view->setModel(model);
      view->setGeometry(0, 0, 300, 200);
      view->show();
      view->doItemsLayout();
      model->Reset(before + 60);
      view->scrollToTop();
      view->selectionModel()->clear();
      const QModelIndex moved = model->index(before + 50, 0);
      view->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::ClearAndSelect);
      view->scrollTo(moved);
    }
    EXPECT_EQ(Look(rows), Look(list)) << before << " rows before";
    EXPECT_TRUE(rows.viewport()->rect().contains(rows.visualRect(rowsModel.index(before + 50, 0))))
        << before << " rows before";
  }
}

// Rows of given texts, swapped whole as the launcher swaps its rows.
class TextRows final : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TextRows(QStringList texts) : texts_(std::move(texts)) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) return texts_.value(index.row());
    if (role == Qt::SizeHintRole) return QSize(0, 17);
    return {};
  }
  void Reset(QStringList texts) {
    beginResetModel();
    texts_ = std::move(texts);
    endResetModel();
  }

 private:
  QStringList texts_;
};

// The region of each paint of a widget.
class PaintsSeen final : public QObject {
  Q_OBJECT

 public:
  explicit PaintsSeen(QWidget& widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion region;
};

// Paints what the view has asked to repaint, as the event loop's next turns do: the delayed
// layout after a model's reset and what it posts, then the window's pending repaints, which
// are all done once a pixel of the list's frame, outside the rows, asked for after them is.
void PaintPending(RowsView& view) {
  view.doItemsLayout();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  PaintsSeen frame(view);
  view.update(0, 0, 1, 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (frame.region.isEmpty() && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_FALSE(frame.region.isEmpty()) << "the window was never repainted";
}

// Each new set of rows repaints what it changes and nothing else, wherever the list is
// scrolled to, and the pixels are those of a list painted whole.
TEST(RowsView, NewRowsRepaintOnlyTheRowsThatChange) {
  struct Case {
    const char* what;
    QStringList before, after;
    bool atEnd;  // scrolled to the end before and after, as the history's rows are
    QRegion repainted;
  };
  const QStringList three = {"one", "two", "three"};
  QStringList many, more;
  for (int i = 0; i < 40; ++i) (i < 10 ? more : many) << QStringLiteral("row %1").arg(i);
  more += many;
  const auto rowsAt = [](std::vector<int> tops) {
    QRegion region;
    for (int top : tops) region += QRect(0, top, 300, 17);
    return region;
  };
  const std::vector<Case> cases = {
      {"the same rows", three, three, false, {}},
      {"the middle row changed", three, {"one", "TWO", "three"}, false, rowsAt({17})},
      {"the last row gone", three, {"one", "two"}, false, rowsAt({34})},
      {"a row added", three, {"one", "two", "three", "four"}, false, rowsAt({51})},
      {"none left", three, {}, false, rowsAt({0, 17, 34})},
      {"rows added above, at the end", many, more, true, {}},
      // The last row stays at the bottom edge: every row but the top one keeps its place.
      {"the last of many gone, at the end", many, many.mid(0, 29), true, QRegion(0, 0, 300, 200)},
  };
  for (const Case& c : cases) {
    TextRows model(c.before);
    RowsView rows;
    rows.setFocusPolicy(Qt::NoFocus);  // as while the box has the keyboard
    rows.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    rows.setModel(&model);
    rows.setGeometry(300, 300, 300, 200);  // away from the pointer
    rows.show();
    if (c.atEnd) rows.scrollToBottom();
    PaintPending(rows);
    rows.viewport()->repaint();  // the whole list on screen
    PaintsSeen seen(*rows.viewport());
    model.Reset(c.after);
    if (c.atEnd) rows.scrollToBottom();
    PaintPending(rows);
    EXPECT_EQ(seen.region, c.repainted & rows.viewport()->rect()) << c.what;
    // What the screen shows: the window's backing store, where the list lies in it.
    const auto* screen = dynamic_cast<QImage*>(rows.backingStore()->paintDevice());
    ASSERT_NE(screen, nullptr);
    const QImage shown = screen->copy(rows.viewport()->geometry().translated(
        rows.viewport()->mapTo(rows.window(), QPoint()) - rows.viewport()->pos()));
    TextRows whole(c.after);
    RowsView fresh;
    fresh.setFocusPolicy(Qt::NoFocus);
    fresh.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    fresh.setModel(&whole);
    fresh.setGeometry(300, 300, 300, 200);
    fresh.show();
    fresh.doItemsLayout();
    if (c.atEnd) fresh.scrollToBottom();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
              fresh.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << c.what;
  }
}

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A list of every history entry, a million rows, holds nothing per row.
TEST(RowsView, AMillionRowsTakeNoMemoryPerRow) {
  NumberedRows few(20);
  NumberedRows model(1'000'000);
  RowsView rows;
  rows.setGeometry(0, 0, 300, 200);
  rows.show();
  rows.setModel(&few);
  rows.viewport()->grab();  // what the first paint readies, fonts and all, is not the rows'
  const std::size_t before = HeapInUse();
  rows.setModel(&model);
  rows.scrollToBottom();
  rows.viewport()->grab();
  EXPECT_LT(HeapInUse() - before, std::size_t{1} << 20);
  EXPECT_TRUE(rows.viewport()->rect().contains(rows.visualRect(model.index(999'999, 0))));
}

}  // namespace
}  // namespace zelvan

#include "rows_view_test.moc"
