#include "ui/qt/command_field.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

#include "ui/qt/command_box_accessible.h"

namespace zelvan {

namespace {

// The field is a combo box to screen readers, the line edit in it the box they read.
QAccessibleInterface* FieldAndBox(const QString&, QObject* object) {
  if (auto* field = dynamic_cast<CommandField*>(object)) {
    return new QAccessibleWidget(field, QAccessible::ComboBox);
  }
  auto* box = dynamic_cast<QLineEdit*>(object);
  if (box && dynamic_cast<CommandField*>(box->parent())) return new CommandBoxAccessible(box);
  return nullptr;
}

}  // namespace

CommandField::CommandField(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(FieldAndBox);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace zelvan
