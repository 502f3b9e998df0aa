// A plain Qt window as any program would make it: a list above a line edit, named as the
// launcher's are, where Up and Down copy the list's rows into the line edit. What a screen
// reader says of it is what it says of any Qt program, against which the launcher is measured.
//
// usage: zelvan_plain_line_edit TITLE ROW...

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

class Window final : public QWidget {
  Q_OBJECT

 public:
  Window(const QString& title, const QStringList& rows) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->addItems(rows);
    list_->setAccessibleName(QStringLiteral("Suggestions"));
    list_->setFocusPolicy(Qt::TabFocus);
    box_ = new QLineEdit(this);
    box_->setAccessibleName(QStringLiteral("Command"));
    box_->installEventFilter(this);
    layout->addWidget(list_);
    layout->addWidget(box_);
    box_->setFocus();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_ || event->type() != QEvent::KeyPress || list_->count() == 0) {
      return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return QWidget::eventFilter(watched, event);
    const int row = list_->currentRow();
    const int next = key == Qt::Key_Up ? (row < 0 ? list_->count() - 1 : std::max(row - 1, 0))
                                       : std::min(row + 1, list_->count() - 1);
    list_->setCurrentRow(next);
    box_->setText(list_->item(next)->text());
    return true;
  }

 private:
  QListWidget* list_ = nullptr;
  QLineEdit* box_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) return 2;
  Window window(arguments.at(1), arguments.mid(2));
  window.resize(480, 240);
  window.show();
  window.activateWindow();
  return QApplication::exec();
}

#include "plain_line_edit.moc"
