#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "numeron.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace orvane::numeric {

// The control's property page ("Numeron Properties"): shows the first selected
// control's properties, marks each field it is changed in, and Apply writes the
// changed ones, in a fixed order, to every selected control.
class __attribute__((visibility("default"))) NumeronProperties : public QDialog {
public:
    // Holds a reference to each control for its lifetime.
    NumeronProperties(std::vector<INumeron*> controls, QWidget* parent = nullptr);
    ~NumeronProperties() override;

    // Writes the changed properties; false (nothing written) when a number field
    // does not hold a number, with that field focused.
    bool Apply();
    // Reloads every field from the first control and clears the changed marks.
    void Reload();

private:
    struct Field;
    void Track(QObject* widget, int property);
    void UpdateEnabling();
    bool Number(QLineEdit* edit, double& value) const;

    std::vector<INumeron*> controls_;
    std::vector<bool> changed_;
    QButtonGroup* units_;
    QLineEdit* scaleFactor_;
    QCheckBox* disabled_;
    QCheckBox* showLabel_;
    QCheckBox* showSpin_;
    QLineEdit* mask_;
    QLineEdit* resolution_;
    QLineEdit* labelWidth_;
    QLineEdit* textBoxWidth_;
    QLineEdit* caption_;
    QLineEdit* initialValue_;
    QLineEdit* minimum_;
    QLineEdit* maximum_;
    QRadioButton* sequencing_;
    QRadioButton* stepping_;
    QLineEdit* stepSize_;
};

}  // namespace orvane::numeric
