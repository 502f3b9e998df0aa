#pragma once

#include <QAbstractListModel>

#include <memory>

#include "core/suggestion_rows.h"

namespace zelvan {

// The suggestion rows as a Qt list model: the view asks only for the rows it paints, so a
// rebuild of a million rows copies nothing into widgets.
class RowsModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit RowsModel(QObject* parent = nullptr);

  void SetRows(std::shared_ptr<const SuggestionRows> rows);
  void SetRowHeight(int height) { rowHeight_ = height; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::shared_ptr<const SuggestionRows> rows_;
  int rowHeight_ = 17;
};

}  // namespace zelvan
