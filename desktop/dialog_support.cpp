/*
 * Gives the dialogs their shared helpers: numeric object names, an OK/Cancel box wired to a
 * dialog's accept and reject slots, and a number check. On bad input the check warns, puts the
 * focus back in the field and returns false, so an accept handler can simply return and keep the
 * dialog open.
 */
#include "dialog_support.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app_identity.h"
#include "setup_dialogs.h"

namespace qarnix {

QLabel* IdLabel(const QString& text, int id) { return Named(new QLabel(text), id); }

QDialogButtonBox* OkCancel(QWidget* dialog, bool withCancel) {
    auto* buttons = new QDialogButtonBox(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                    : QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    if (withCancel) buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // The box is wired to accept and reject only when `dialog` is a QDialog, because qobject_cast
    // gives null for any other widget.
    auto* d = qobject_cast<QDialog*>(dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

void RefuseEntry(QWidget* field, const QString& message) {
    QMessageBox::warning(field->window(), kAppTitle, message);
    field->setFocus();
    // Selecting the whole entry lets the user type over the refused value at once.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

bool ReadNumber(QLineEdit* edit, double minimum, double maximum, double& value) {
    bool number = false;
    // Surrounding spaces are trimmed, so " 5 " reads as 5. The bounds below are inclusive: with
    // −90 to −50, both −90 and −50 pass.
    const double v = edit->text().trimmed().toDouble(&number);
    if (!number) {
        RefuseEntry(edit, "Please enter a number.");
        return false;
    }
    if (v < minimum || v > maximum) {
        RefuseEntry(edit, QString::asprintf("Please enter a number between %g and %g.", minimum, maximum));
        return false;
    }
    // `value` is written only on success. On failure the caller's variable keeps its old value.
    value = v;
    return true;
}

}  // namespace qarnix
