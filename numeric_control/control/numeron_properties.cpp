/*
 * Builds the control's property dialog, fills it from the first control, and writes back to every
 * control only the fields the user touched. Reload reads each property through the INumeron
 * getters into the widgets and clears the changed marks. Track connects each widget's user-input
 * signal to set that property's mark in changed_, which is indexed by the Property enum. Apply
 * parses every marked number field before writing anything, then walks the enum in order calling
 * the matching put on each control, and finally reloads so the fields show what the controls kept.
 * The constructor calls Reload before Track, and UpdateEnabling keeps the scale factor and step
 * size fields enabled only when they apply.
 */
#include "numeron_properties.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numeric_locale.h"
#include "text.h"

namespace orvane::numeric {

namespace {

// The properties the page writes, in the order Apply writes them.
enum Property {
    // Values index both changed_ and Apply's value array, and kPropertyCount sizes them, so a new
    // property goes before kPropertyCount and needs its own case in Apply's switch.
    kUnitsType,
    kUseSequencing,
    kEnabled,
    kLabelCaptionVisible,
    kSpinButtonVisible,
    kResolution,
    kValue,
    kMinimum,
    kMaximum,
    kStepSize,
    kUnitlessScaleFactor,
    kTextBoxWidth,
    kLabelCaptionWidth,
    kFormatMask,
    kLabelCaption,
    kPropertyCount
};

// %g keeps six significant digits, so 2.14e9 shows as "2.14e+09" and 1e-6 as "1e-06"; a value such
// as 2.14159265e9 shows rounded, which is harmless because Apply only parses fields the user
// edited. The UserNumericLocale object stays in scope for the whole snprintf call.
QString Shown(double x) {
    UserNumericLocale locale;
    char text[64];
    std::snprintf(text, sizeof text, "%g", x);
    return QString::fromUtf8(text);
}

// A plain line edit with no validator; Number checks its text only when Apply runs.
QLineEdit* NumberEdit(const char* id) {
    auto* edit = new QLineEdit;
    edit->setObjectName(id);
    return edit;
}

// Calls a BSTR getter through a member pointer, converts the result and frees it; the getter's
// HRESULT is not checked.
std::string Text(INumeron* c, HRESULT (INumeron::*getter)(BSTR*)) {
    BSTR b = nullptr;
    (c->*getter)(&b);
    std::string s = automation::BstrText(b);
    SysFreeString(b);
    return s;
}

}  // namespace

// Each control gets an AddRef here, balanced by the Release calls in the destructor.
NumeronProperties::NumeronProperties(std::vector<INumeron*> controls, QWidget* parent)
    : QDialog(parent), controls_(std::move(controls)), changed_(kPropertyCount, false) {
    for (INumeron* c : controls_) c->AddRef();
    setObjectName("108");
    setWindowTitle("Numeron Properties");
    setWhatsThis("Set Numeron Properties");

    auto* unitsBox = new QGroupBox("Units");
    unitsBox->setObjectName("228");
    units_ = new QButtonGroup(this);
    auto* unitsColumn = new QVBoxLayout(unitsBox);
    const struct {
        const char* id;
        const char* label;
        int type;
    } kUnits[] = {{"204", "&Frequency", 1}, {"205", "&Power (W)", 2}, {"206", "&Voltage", 3}, {"207", "&Length", 4},
                  {"210", "Short Time", 5}, {"208", "&Time", 6},      {"211", "&Arbitrary Units", 0}};
    // Each radio's group id is its unit type, so Reload checks units_->button(type) and Apply
    // writes checkedId() unchanged; a type with no button leaves no radio checked.
    for (const auto& u : kUnits) {
        auto* radio = new QRadioButton(u.label);
        radio->setObjectName(u.id);
        units_->addButton(radio, u.type);
        unitsColumn->addWidget(radio);
    }
    // Sits inside the Units box because UpdateEnabling enables it only for Arbitrary Units (id 0).
    scaleFactor_ = NumberEdit("225");
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel("Scale Factor"));
    scaleRow->addWidget(scaleFactor_);
    unitsColumn->addLayout(scaleRow);

    disabled_ = new QCheckBox("&Disabled");
    disabled_->setObjectName("213");
    showLabel_ = new QCheckBox("Show L&abel");
    showLabel_->setObjectName("214");
    showSpin_ = new QCheckBox("Show S&pin Button");
    showSpin_->setObjectName("215");
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {disabled_, showLabel_, showSpin_}) checks->addWidget(box);
    checks->addStretch();

    mask_ = NumberEdit("216");
    resolution_ = NumberEdit("230");
    labelWidth_ = NumberEdit("217");
    textBoxWidth_ = NumberEdit("218");
    caption_ = NumberEdit("229");
    auto* appearance = new QFormLayout;
    appearance->addRow("Mask", mask_);
    appearance->addRow("Resolution", resolution_);
    appearance->addRow("Label Width", labelWidth_);
    appearance->addRow("TextBox Width", textBoxWidth_);
    appearance->addRow("Label Caption", caption_);

    auto* valueBox = new QGroupBox("Value and Constraints");
    initialValue_ = NumberEdit("219");
    minimum_ = NumberEdit("220");
    maximum_ = NumberEdit("221");
    auto* values = new QFormLayout(valueBox);
    values->addRow("Initial Value", initialValue_);
    values->addRow("Minimum", minimum_);
    values->addRow("Maximum", maximum_);

    auto* incrementBox = new QGroupBox("Increment Method");
    sequencing_ = new QRadioButton("Use Sequencing");
    sequencing_->setObjectName("223");
    stepping_ = new QRadioButton("Use Stepping");
    stepping_->setObjectName("224");
    stepSize_ = NumberEdit("222");
    auto* increment = new QFormLayout(incrementBox);
    increment->addRow(sequencing_);
    increment->addRow(stepping_);
    increment->addRow("Step Size", stepSize_);

    // Apply writes and keeps the dialog open; OK closes it only when Apply succeeds; Cancel closes
    // without writing but does not undo an earlier Apply.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(unitsBox);
    auto* right = new QVBoxLayout;
    right->addLayout(checks);
    right->addLayout(appearance);
    top->addLayout(right);
    auto* middle = new QHBoxLayout;
    middle->addWidget(valueBox);
    middle->addWidget(incrementBox);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(middle);
    page->addWidget(buttons);

    // Reload runs before any Track connection, and setText or setChecked emit neither textEdited
    // nor clicked anyway, so loaded values never count as changes.
    Reload();
    Track(units_, kUnitsType);
    // Both increment radios mark the one kUseSequencing property, since clicking either one
    // changes it.
    Track(sequencing_, kUseSequencing);
    Track(stepping_, kUseSequencing);
    Track(disabled_, kEnabled);
    Track(showLabel_, kLabelCaptionVisible);
    Track(showSpin_, kSpinButtonVisible);
    Track(resolution_, kResolution);
    Track(initialValue_, kValue);
    Track(minimum_, kMinimum);
    Track(maximum_, kMaximum);
    Track(stepSize_, kStepSize);
    Track(scaleFactor_, kUnitlessScaleFactor);
    Track(textBoxWidth_, kTextBoxWidth);
    Track(labelWidth_, kLabelCaptionWidth);
    Track(mask_, kFormatMask);
    Track(caption_, kLabelCaption);
    // Reacts to user clicks only; Reload calls UpdateEnabling itself for loaded values. The
    // toggled signal also fires when choosing sequencing unchecks stepping.
    connect(units_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
    connect(stepping_, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
}

NumeronProperties::~NumeronProperties() {
    for (INumeron* c : controls_) c->Release();
}

// The widget's type decides the signal: textEdited fires only on user typing, clicked on a button
// press, idClicked on any button of the group. QRadioButton and QCheckBox take the QAbstractButton
// branch; any other type gets no connection.
void NumeronProperties::Track(QObject* widget, int property) {
    const auto mark = [this, property] { changed_[property] = true; };
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) connect(edit, &QLineEdit::textEdited, this, mark);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) connect(button, &QAbstractButton::clicked, this, mark);
    else if (auto* group = qobject_cast<QButtonGroup*>(widget)) connect(group, &QButtonGroup::idClicked, this, mark);
}

void NumeronProperties::UpdateEnabling() {
    // Scale factor applies only to Arbitrary Units (id 0), step size only when stepping is chosen.
    scaleFactor_->setEnabled(units_->checkedId() == 0);
    stepSize_->setEnabled(stepping_->isChecked());
}

// The marks are cleared even when there are no controls, leaving the fields as they were. With
// several controls, only the first one's values are shown.
void NumeronProperties::Reload() {
    std::fill(changed_.begin(), changed_.end(), false);
    if (controls_.empty()) return;
    INumeron* c = controls_.front();
    LONG l = 0;
    double d = 0;
    c->get_UnitsType(&l);
    if (QAbstractButton* b = units_->button(l)) b->setChecked(true);
    c->get_UnitlessScaleFactor(&d);
    scaleFactor_->setText(Shown(d));
    c->get_Enabled(&l);
    // The checkbox reads Disabled, so an Enabled value of 0 checks it.
    disabled_->setChecked(l == 0);
    c->get_LabelCaptionVisible(&l);
    showLabel_->setChecked(l != 0);
    c->get_SpinButtonVisible(&l);
    showSpin_->setChecked(l != 0);
    mask_->setText(QString::fromStdString(Text(c, &INumeron::get_FormatMask)));
    c->get_Resolution(&d);
    resolution_->setText(Shown(d));
    c->get_LabelCaptionWidth(&l);
    labelWidth_->setText(QString::number(l));
    c->get_TextBoxWidth(&l);
    textBoxWidth_->setText(QString::number(l));
    caption_->setText(QString::fromStdString(Text(c, &INumeron::get_LabelCaption)));
    c->GetValue(&d);
    initialValue_->setText(Shown(d));
    c->get_Minimum(&d);
    minimum_->setText(Shown(d));
    c->get_Maximum(&d);
    maximum_->setText(Shown(d));
    c->get_UseSequencing(&l);
    (l ? sequencing_ : stepping_)->setChecked(true);
    c->get_StepSize(&d);
    stepSize_->setText(Shown(d));
    UpdateEnabling();
}

// Trims, parses with strtod under UserNumericLocale, and accepts only non-empty text consumed to
// its end with a finite result: " 1e3 " gives 1000, "12abc" stops at 'a' and fails, "inf" parses
// but fails isfinite.
bool NumeronProperties::Number(QLineEdit* edit, double& value) const {
    UserNumericLocale locale;
    const std::string text = edit->text().trimmed().toStdString();
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

bool NumeronProperties::Apply() {
    // Every changed number first, so a bad one writes nothing.
    const struct {
        Property property;
        QLineEdit* edit;
        const char* label;
    } numbers[] = {{kResolution, resolution_, "Resolution"},     {kValue, initialValue_, "Initial Value"},
                   {kMinimum, minimum_, "Minimum"},              {kMaximum, maximum_, "Maximum"},
                   {kStepSize, stepSize_, "Step Size"},          {kUnitlessScaleFactor, scaleFactor_, "Scale Factor"},
                   {kTextBoxWidth, textBoxWidth_, "TextBox Width"}, {kLabelCaptionWidth, labelWidth_, "Label Width"}};
    // Indexed by Property; only the marked number entries are filled, the rest stay zero and are
    // never read.
    double value[kPropertyCount] = {};
    for (const auto& n : numbers) {
        if (!changed_[n.property]) continue;
        // Returns before any put, with the changed marks left in place so a corrected field can be
        // applied again.
        if (!Number(n.edit, value[n.property])) {
            QMessageBox::warning(this, windowTitle(),
                                 QString("%1: \"%2\" is not a number.").arg(n.label, n.edit->text()));
            n.edit->setFocus();
            n.edit->selectAll();
            return false;
        }
    }
    // Converted once for all controls, whether or not the fields are marked.
    const std::u16string mask = automation::Utf16(mask_->text().toStdString());
    const std::u16string caption = automation::Utf16(caption_->text().toStdString());
    // Puts go in enum order, so UnitsType is written first and Value before Minimum and Maximum,
    // meaning put_Value is checked against the limits the control had before this Apply. Put
    // HRESULTs are not checked; a refused put keeps that property unchanged.
    for (INumeron* c : controls_) {
        for (int p = 0; p < kPropertyCount; ++p) {
            if (!changed_[p]) continue;
            switch (p) {
                case kUnitsType: c->put_UnitsType(units_->checkedId()); break;
                case kUseSequencing: c->put_UseSequencing(sequencing_->isChecked() ? 1 : 0); break;
                case kEnabled: c->put_Enabled(disabled_->isChecked() ? 0 : 1); break;
                case kLabelCaptionVisible: c->put_LabelCaptionVisible(showLabel_->isChecked() ? 1 : 0); break;
                case kSpinButtonVisible: c->put_SpinButtonVisible(showSpin_->isChecked() ? 1 : 0); break;
                case kResolution: c->put_Resolution(value[p]); break;
                case kValue: c->put_Value(value[p]); break;
                case kMinimum: c->put_Minimum(value[p]); break;
                case kMaximum: c->put_Maximum(value[p]); break;
                case kStepSize: c->put_StepSize(value[p]); break;
                case kUnitlessScaleFactor: c->put_UnitlessScaleFactor(value[p]); break;
                // The cast truncates toward zero, so a width typed as 47.9 becomes 47.
                case kTextBoxWidth: c->put_TextBoxWidth(static_cast<LONG>(value[p])); break;
                case kLabelCaptionWidth: c->put_LabelCaptionWidth(static_cast<LONG>(value[p])); break;
                case kFormatMask: {
                    // A new BSTR for each control, freed once its put returns.
                    BSTR b = SysAllocStringLen(mask.data(), static_cast<UINT>(mask.size()));
                    c->put_FormatMask(b);
                    SysFreeString(b);
                    break;
                }
                case kLabelCaption: {
                    BSTR b = SysAllocStringLen(caption.data(), static_cast<UINT>(caption.size()));
                    c->put_LabelCaption(b);
                    SysFreeString(b);
                    break;
                }
            }
        }
    }
    Reload();  // what the controls took, refused puts included
    // Returns true once validation passed, whether or not each put was accepted.
    return true;
}

}  // namespace orvane::numeric
