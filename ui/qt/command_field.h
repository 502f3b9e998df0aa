#pragma once

#include <QWidget>

namespace zelvan {

// Holds the command box and tells screen readers that it is an editable combo box: Up and Down
// put the suggestions into the box, and a reader then reads the text put there whole, where in
// a plain text box it would read the line at the caret (or nothing when the caret stays).
class CommandField final : public QWidget {
  Q_OBJECT

 public:
  explicit CommandField(QWidget* parent);
};

}  // namespace zelvan
