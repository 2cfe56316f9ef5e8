#pragma once

#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace qarnix {

// Small pieces the program's dialogs share.
template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}
QLabel* IdLabel(const QString& text, int id);
// OK (id 1) and, when asked, Cancel (id 2).
QDialogButtonBox* OkCancel(QWidget* dialog, bool withCancel);
// Shows the framework's validation message over `field` and gives it the focus.
void RefuseEntry(QWidget* field, const QString& message);
// The framework's range check of a plain edit: true with the number, or the
// standard message, the focus back on the edit and false.
bool ReadNumber(QLineEdit* edit, double minimum, double maximum, double& value);

}  // namespace qarnix
