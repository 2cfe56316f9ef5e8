#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "orvane_automation.h"

namespace qarnix {

// Properties a numeric field is created with (what the form's template stores
// for it); the control reads them through its property-bag persistence.
struct NumeronTemplate {
    int32_t unitsType = 0;  // 0 none, 1 frequency, 5 short time
    double minimum = 0;
    double maximum = 100;
    std::string formatMask = "%g";
    bool spinButton = false;
    double value = 0;
    int32_t textBoxWidth = 84;  // dialog units
};

// The numeric entry control hosted in a form: created by its class identifier,
// called only through its dispatch members (StepSize, Minimum, Maximum,
// Enabled, Value, Enable, Disable, GetValue), its ValueChanged event sunk.
class CNumeron : public QWidget {
    Q_OBJECT
public:
    // `id` becomes the object name of this host (the form's control id).
    CNumeron(const QString& id, const NumeronTemplate& properties, QWidget* parent);
    ~CNumeron() override;

    // False when the control could not be created (the field stays empty).
    bool IsCreated() const { return dispatch_ != nullptr; }

    void SetStepSize(double x);
    void SetMinimum(double x);
    void SetMaximum(double x);
    void SetEnabledProperty(bool on);
    void SetValue(double x);
    void Enable();
    void Disable();
    double GetValue() const;

    // The control's own widget (its caption, edit and spin button), for tests.
    QWidget* ControlWidget() const { return widget_; }

signals:
    void ValueChanged(double value);

private:
    class Sink;
    bool Put(DISPID id, VARIANT value);
    bool Call(DISPID id, VARIANT* argument) const;

    IDispatch* dispatch_ = nullptr;
    Sink* sink_ = nullptr;
    uint32_t cookie_ = 0;
    QWidget* widget_ = nullptr;
};

}  // namespace qarnix
