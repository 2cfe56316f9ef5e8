// "Product Suppression Band" and the tone table editor.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "dialog_support.h"
#include "dravix/zef.h"
#include "numeron_host.h"
#include "qarnix_view.h"
#include "setup_dialogs.h"

namespace qarnix {

// ---------------------------------------------------------------- band

CBandDlg::CBandDlg(QWidget* parent, const BandValues& band) : QDialog(parent), band_(band) {
    // The dialog and its controls carry numeric object names, like the program's other dialogs.
    setObjectName("135");
    setWindowTitle("Product Suppression Band");
    // Only start and stop are stored in the band. Center and span are derived for the dialog:
    // start 10 and stop 30 give center 20 and span 20.
    center_ = (band_.start + band_.stop) / 2;
    span_ = band_.stop - band_.start;

    auto* column = new QVBoxLayout(this);
    auto* levelForm = new QFormLayout;
    // The level is shown with up to ten significant digits and checked only in accept.
    level_ = Named(new QLineEdit(QString::number(band_.level, 'g', 10)), 1065);
    levelForm->addRow("Required Product Level (dBc)", level_);
    column->addLayout(levelForm);

    auto* frequencies = new QGroupBox("Frequency");
    auto* grid = new QGridLayout(frequencies);
    centerSpan_ = Named(new QRadioButton("Specify Frequency using Center/Span"), 1059);
    startStop_ = Named(new QRadioButton("Specify Frequency using Start/Stop"), 1060);
    centerField_ = new CNumeron("1061", {1, -1e9, 1e9, "%g", false, 0}, this);
    spanField_ = new CNumeron("1062", {1, 0, 1e9, "%g", false, 0}, this);
    startField_ = new CNumeron("1063", {1, -1e9, 1e9, "%g", false, 0}, this);
    stopField_ = new CNumeron("1064", {1, -1e9, 1e9, "%g", false, 0}, this);
    grid->addWidget(centerSpan_, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Center Frequency"), 1, 0);
    grid->addWidget(centerField_, 1, 1);
    grid->addWidget(new QLabel("Span"), 2, 0);
    grid->addWidget(spanField_, 2, 1);
    grid->addWidget(startStop_, 3, 0, 1, 2);
    grid->addWidget(new QLabel("Start Frequency"), 4, 0);
    grid->addWidget(startField_, 4, 1);
    grid->addWidget(new QLabel("Stop Frequency"), 5, 0);
    grid->addWidget(stopField_, 5, 1);
    grid->setColumnMinimumWidth(1, 180);
    column->addWidget(frequencies);
    column->addWidget(OkCancel(this, true));

    // The fields are filled before the ValueChanged connections below are made, so these SetValue
    // calls cannot run OnValueChanged.
    centerField_->SetValue(center_);
    spanField_->SetValue(span_);
    startField_->SetValue(band_.start);
    stopField_->SetValue(band_.stop);
    // setChecked does not emit clicked, so ApplyMode is called directly to enable only the
    // Start/Stop pair at first.
    startStop_->setChecked(true);
    ApplyMode(1);
    connect(centerSpan_, &QRadioButton::clicked, this, [this] { ApplyMode(0); });
    connect(startStop_, &QRadioButton::clicked, this, [this] { ApplyMode(1); });
    for (CNumeron* field : {centerField_, spanField_, startField_, stopField_})
        connect(field, &CNumeron::ValueChanged, this, [this, field](double v) { OnValueChanged(field, v); });
}

void CBandDlg::ApplyMode(int mode) {
    // Mode values other than 0 and 1 are ignored.
    if (mode != 0 && mode != 1) return;
    centerField_->SetEnabledProperty(mode == 0);
    spanField_->SetEnabledProperty(mode == 0);
    startField_->SetEnabledProperty(mode == 1);
    stopField_->SetEnabledProperty(mode == 1);
}

// Editing one pair recomputes the other pair. Center 20 with span 10 gives start 15 and stop 25.
// Changing start to 5 with stop 25 gives center 15 and span 20.
void CBandDlg::OnValueChanged(CNumeron* field, double value) {
    if (field == centerField_ || field == spanField_) {
        (field == centerField_ ? center_ : span_) = value;
        band_.start = center_ - span_ / 2;
        band_.stop = center_ + span_ / 2;
    } else {
        (field == startField_ ? band_.start : band_.stop) = value;
        center_ = (band_.start + band_.stop) / 2;
        span_ = band_.stop - band_.start;
    }
    // The other three fields are rewritten and the edited field is skipped, so its own entry is
    // left as typed.
    for (auto [other, v] : {std::pair{centerField_, center_}, std::pair{spanField_, span_},
                            std::pair{startField_, band_.start}, std::pair{stopField_, band_.stop}})
        if (other != field) other->SetValue(v);
}

// The frequencies are already in band_, kept there by OnValueChanged. Only the level is checked
// here, against −90 to −50 inclusive. On a bad level ReadNumber warns and the dialog stays open.
void CBandDlg::accept() {
    double level = 0;
    if (!ReadNumber(level_, -90, -50, level)) return;
    band_.level = level;
    QDialog::accept();
}

// The caller's band is overwritten only on OK. On cancel it is left untouched.
bool RunBandDialog(QWidget* parent, BandValues& band) {
    CBandDlg dialog(parent, band);
    if (dialog.exec() != QDialog::Accepted) return false;
    band = dialog.Band();
    return true;
}

// ---------------------------------------------------------------- tone table

namespace {
// The check-box ids are not consecutive. The row's power and phase edits instead use 1106 + 2r and
// 1107 + 2r, so row 3 has 1112 and 1113.
const int kEnableIds[CToneTableDlg::kRows] = {1073, 1074, 1075, 1079, 1080, 1081, 1082, 1083};
}

// The rows are a window over all tones: row r shows tone top_ + r. There is no OK step, because
// every edit goes straight to the engine through the Zef setters and Close only accepts.
CToneTableDlg::CToneTableDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("139");
    setWindowTitle("Tone Table Editor");
    // The tone count is read once, so it is fixed while the dialog is open.
    tones_ = static_cast<int>(ZefGetNTones());
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox("Tone Table");
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("<b>Enabled</b>"), 0, 0);
    grid->addWidget(new QLabel("<b>Power</b> (dB)"), 0, 1);
    grid->addWidget(new QLabel("<b>Phase</b> (deg)"), 0, 2);
    for (int r = 0; r < kRows; ++r) {
        enabled_[r] = Named(new QCheckBox, kEnableIds[r]);
        enabled_[r]->setMinimumWidth(120);
        power_[r] = Named(new QLineEdit, 1106 + 2 * r);
        phase_[r] = Named(new QLineEdit, 1107 + 2 * r);
        grid->addWidget(enabled_[r], r + 1, 0);
        grid->addWidget(power_[r], r + 1, 1);
        grid->addWidget(phase_[r], r + 1, 2);
        connect(enabled_[r], &QCheckBox::clicked, this, [this, r] { OnEnableClicked(r); });
        connect(power_[r], &QLineEdit::editingFinished, this, [this, r] { OnPowerEdited(r); });
        connect(phase_[r], &QLineEdit::editingFinished, this, [this, r] { OnPhaseEdited(r); });
    }
    scroll_ = Named(new QScrollBar(Qt::Vertical), 1122);
    grid->addWidget(scroll_, 1, 3, kRows, 1);
    column->addWidget(group);

    auto* setRow = new QHBoxLayout;
    phaseSetLabel_ = IdLabel("Phase Set", 1156);
    phaseSetControl_ = new CNumeron("1157", {0, -1e15, 1e15, "%g", true, 1}, this);
    setRow->addWidget(phaseSetLabel_);
    setRow->addWidget(phaseSetControl_);
    setRow->addStretch(1);
    column->addLayout(setRow);
    // The template keeps the phase-set field hidden.
    phaseSetLabel_->setVisible(false);
    phaseSetControl_->setVisible(false);

    auto* buttons = new QDialogButtonBox;
    auto* close = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    close->setObjectName("1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);

    scroll_->setRange(0, std::max(0, tones_ - 1));
    scroll_->setPageStep(kRows);
    // topMax_ is the highest first tone that still fills every row. If kRows is 8, 20 tones give
    // topMax_ 12, and a top of 12 shows tones 12 to 19. With no more tones than rows, topMax_ is
    // zero or negative and the scroll bar is hidden.
    topMax_ = tones_ - kRows;
    if (topMax_ <= 0) {
        scroll_->setVisible(false);
        scroll_->setRange(0, 0);
    } else {
        // The thumb's range stops where the last row shows the last tone.
        scroll_->setRange(0, topMax_);
    }
    // Rows past the last tone are hidden. If kRows is 8, five tones hide rows 5 to 7.
    for (int r = tones_; r < kRows; ++r) {
        enabled_[r]->setVisible(false);
        power_[r]->setVisible(false);
        phase_[r]->setVisible(false);
    }
    phaseSetControl_->SetMinimum(1);
    phaseSetControl_->SetMaximum(ZefGetNSets());
    if (ZefGetNSets() == 1) {
        phaseSetLabel_->setEnabled(false);
        phaseSetControl_->SetEnabledProperty(false);
    }
    connect(scroll_, &QScrollBar::valueChanged, this, &CToneTableDlg::Scroll);
    // The control counts sets from 1 and phaseSet_ counts from 0. The rows are reloaded so the
    // phases follow the chosen set.
    connect(phaseSetControl_, &CNumeron::ValueChanged, this, [this](double v) {
        phaseSet_ = static_cast<int>(v) - 1;
        LoadRows();
    });
    LoadRows();
}

void CToneTableDlg::Scroll(int top) {
    // The top is clamped to 0..topMax_: with topMax_ 12, a request of 15 becomes 12. The corrected
    // value is written back under a QSignalBlocker so that setValue does not call Scroll again
    // through valueChanged.
    top_ = std::clamp(top, 0, std::max(0, topMax_));
    if (scroll_->value() != top_) {
        const QSignalBlocker quiet(scroll_);
        scroll_->setValue(top_);
    }
    LoadRows();
}

void CToneTableDlg::LoadRows() {
    // The bound min(tones_, kRows) keeps this loop off the hidden rows when there are fewer tones
    // than rows.
    for (int r = 0; r < std::min(tones_, static_cast<int>(kRows)); ++r) {
        const uint32_t t = static_cast<uint32_t>(top_ + r);
        enabled_[r]->setText(CQarnixView::FormatFrequency(ZefGetToneFrequency(t)));
        enabled_[r]->setChecked(ZefGetToneEnable(t));
        power_[r]->setText(QString::number(ZefGetTonePower(t), 'g', 10));
        // A negative set index is clamped to 0 before it is narrowed to uint16_t.
        phase_[r]->setText(QString::number(ZefGetTonePhase(t, static_cast<uint16_t>(std::max(0, phaseSet_))), 'g', 10));
        power_[r]->setModified(false);
        phase_[r]->setModified(false);
    }
}

void CToneTableDlg::OnEnableClicked(int row) {
    const uint32_t t = static_cast<uint32_t>(top_ + row);
    // The tone index is passed as both of the first two arguments. changed_ records that the
    // engine was written, and RunToneTableDialog reports it.
    ZefSetToneEnable(t, t, enabled_[row]->isChecked());
    changed_ = true;
}

void CToneTableDlg::OnPowerEdited(int row) {
    double power = 0;
    // Power must be between −50 and 0 dB. A bad entry is refused and the engine is not touched.
    if (!ReadNumber(power_[row], -50, 0, power)) return;
    ZefSetTonePower(static_cast<uint32_t>(top_ + row), power);
    changed_ = true;
}

void CToneTableDlg::OnPhaseEdited(int row) {
    double phase = 0;
    // Phase must be between 0 and 360 degrees, inclusive. It is written to the currently selected
    // phase set.
    if (!ReadNumber(phase_[row], 0, 360, phase)) return;
    ZefSetTonePhase(static_cast<uint32_t>(top_ + row), static_cast<uint16_t>(std::max(0, phaseSet_)), phase);
    changed_ = true;
}

// The result tells whether any edit reached the engine, not how the dialog was closed, so the
// result of exec is not used.
bool RunToneTableDialog(QWidget* parent) {
    CToneTableDlg dialog(parent);
    dialog.exec();
    return dialog.Changed();
}

}  // namespace qarnix
