/*
 * Hands a shared, read-only set of rows to Qt views and makes a row's text only when a view asks
 * for it.
 */
#include "ui/qt/rows_model.h"

#include <QSize>

namespace zelvan {

RowsModel::RowsModel(QObject* parent)
    : QAbstractListModel(parent), rows_(std::make_shared<const SuggestionRows>()) {}

// `rows` must not be null, since rowCount and data dereference it. The swap sits inside the reset
// so that views drop their indexes into the old set.
void RowsModel::SetRows(std::shared_ptr<const SuggestionRows> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  // An index from before a reset can lie past the end of a shorter set; it yields nothing.
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_->size()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const std::string text = rows_->DisplayText(static_cast<std::size_t>(index.row()));
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    // A screen reader reads the row whole: the shortened form is only for the eye.
    case Qt::AccessibleTextRole: {
      const std::string text = rows_->SpokenText(static_cast<std::size_t>(index.row()));
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::SizeHintRole:
      return QSize(0, rowHeight_);
    default:
      return {};
  }
}

}  // namespace zelvan
