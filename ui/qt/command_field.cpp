#include "ui/qt/command_field.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zelvan {

namespace {

QAccessibleInterface* ComboBoxRole(const QString&, QObject* object) {
  if (auto* field = dynamic_cast<CommandField*>(object)) {
    return new QAccessibleWidget(field, QAccessible::ComboBox);
  }
  return nullptr;
}

}  // namespace

CommandField::CommandField(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(ComboBoxRole);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace zelvan
