/*
 * Keeps the setup form in step with the engine's state without a copy of its own. A DocumentReset
 * from the document runs OnInitialUpdate, which sets the control limits, fills the fixed lists
 * once, returns the plot to the tone preview and loads every control through RefreshFromEngine.
 * Each handler writes the new value to the matching engine setter, updates the dependent controls
 * or the plot, and marks the document modified. Some handlers reload the whole form. The loading_
 * flag marks list selections made in code so the list handlers ignore them. The Play, Correct and
 * Verify commands validate the setup before handing the operation to runOperation.
 */
#include "qarnix_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <cmath>

#include "app_identity.h"
#include "dialog_support.h"
#include "dravix/zef.h"
#include "numeron_host.h"
#include "progress_dialogs.h"
#include "qarnix_doc.h"
#include "setup_dialogs.h"
#include "tone_plot.h"

namespace qarnix {
namespace {

// The spin step grows by one decade for each decade of spacing. For example, 25000 gives a step of
// 100, and 1000000 or more gives 10000.
double SpacingStep(double s) {
    if (s < 1000) return 1;
    if (s < 10000) return 10;
    if (s < 100000) return 100;
    if (s < 1000000) return 1000;
    return 10000;
}

// Returns the integer data of the current item. When nothing is selected, the QVariant is invalid
// and the result is 0, so callers that must tell these apart check currentIndex first.
int ItemData(const QComboBox* list) { return list->currentData().toInt(); }

}  // namespace

// The default runOperation opens the progress dialog. BuildForm must come before Connect, because
// Connect uses the control pointers and looks up buttons by object name.
CQarnixView::CQarnixView(CQarnixDoc* document, QWidget* parent) : QWidget(parent), document_(document) {
    setObjectName("101");
    runOperation = [this](Operation operation) { RunOperationDialog(this, operation); };
    BuildForm();
    Connect();
    connect(document_, &CQarnixDoc::DocumentReset, this, &CQarnixView::OnInitialUpdate);
}

// The unit is chosen from the absolute value, so negative shifts get the same unit as positive
// ones; for example, -2500000 gives "-2.5 MHz". %g keeps at most six significant digits.
QString CQarnixView::FormatFrequency(double x) {
    const double a = std::fabs(x);
    if (a >= 1000000) return QString::asprintf("%g %s", x / 1000000, "MHz");
    if (a >= 1000) return QString::asprintf("%g %s", x / 1000, "kHz");
    return QString::asprintf("%g %s", x, "Hz");
}

void CQarnixView::Modified() { document_->SetModifiedFlag(true); }

// The four findChild lookups find the instrument buttons that InstrumentForm named 1048 and 1050
// for the generator and 1052 and 1053 for the analyzer.
void CQarnixView::Connect() {
    connect(tones_, &CNumeron::ValueChanged, this, &CQarnixView::OnTonesChanged);
    connect(spacing_, &CNumeron::ValueChanged, this, &CQarnixView::OnSpacingChanged);
    connect(carrier_, &QCheckBox::clicked, this, &CQarnixView::OnCarrierClicked);
    connect(distribution_, &QComboBox::activated, this, &CQarnixView::OnDistributionChanged);
    connect(phaseValue_, &QLineEdit::editingFinished, this, &CQarnixView::OnPhaseValueEdited);
    connect(phaseSeed_, &QLineEdit::editingFinished, this, &CQarnixView::OnPhaseSeedEdited);
    connect(phaseSets_, &CNumeron::ValueChanged, this, &CQarnixView::OnPhaseSetsChanged);
    connect(signalTime_, &CNumeron::ValueChanged, this, &CQarnixView::OnSignalTimeChanged);
    connect(switchTime_, &CNumeron::ValueChanged, this, &CQarnixView::OnSwitchTimeChanged);
    connect(frequencyShift_, &CNumeron::ValueChanged, this, &CQarnixView::OnFrequencyShiftChanged);
    connect(extMixer_, &QComboBox::activated, this, &CQarnixView::OnExtMixerChanged);
    // Gain, frequency and power go straight to the engine without reloading the rest of the form.
    connect(pathGain_, &CNumeron::ValueChanged, this, [this](double v) {
        ZefSetOffsetPower(v);
        Modified();
    });
    connect(frequency_, &CNumeron::ValueChanged, this, [this](double v) {
        ZefSetFrequency(v);
        Modified();
    });
    connect(power_, &CNumeron::ValueChanged, this, [this](double v) {
        ZefSetPower(v);
        Modified();
    });
    connect(waveformName_, &QLineEdit::editingFinished, this, &CQarnixView::OnWaveformNameEdited);
    connect(flatten_, &QCheckBox::clicked, this, &CQarnixView::OnFlattenClicked);
    // A change of selection only enables or disables Edit and Remove.
    connect(bands_, &QTreeWidget::itemSelectionChanged, this, &CQarnixView::UpdateBandButtons);
    connect(bands_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditBand(); });
    connect(addBand_, &QPushButton::clicked, this, &CQarnixView::OnAddBand);
    connect(editBand_, &QPushButton::clicked, this, &CQarnixView::OnEditBand);
    connect(removeBand_, &QPushButton::clicked, this, &CQarnixView::OnRemoveBand);
    connect(table_, &QPushButton::clicked, this, &CQarnixView::OnToneTable);
    connect(findChild<QPushButton*>("1048"), &QPushButton::clicked, this, [this] { OnConnect(true); });
    connect(findChild<QPushButton*>("1052"), &QPushButton::clicked, this, [this] { OnConnect(false); });
    connect(findChild<QPushButton*>("1050"), &QPushButton::clicked, this, [this] { OnSettings(true); });
    connect(findChild<QPushButton*>("1053"), &QPushButton::clicked, this, [this] { OnSettings(false); });
    connect(show_, &QComboBox::activated, this, &CQarnixView::OnShowChanged);
    connect(phaseSet_, &QComboBox::activated, this, &CQarnixView::OnPhaseSetChanged);
}

// The previous loading_ value is restored rather than cleared, so a call made inside another
// loading block does not end it early. When no item holds the data, findData gives -1 and the list
// shows no selection.
void CQarnixView::SelectByData(QComboBox* list, int data) {
    const bool wasLoading = loading_;
    loading_ = true;
    list->setCurrentIndex(list->findData(data));
    loading_ = wasLoading;
}

// ---------------------------------------------------------------- loading

void CQarnixView::OnInitialUpdate() {
    // The limits come from the engine, except for the frequency ceiling, which is fixed at 1e11,
    // and the minimums of 2 tones and 1 phase set.
    tones_->SetMinimum(2);
    tones_->SetMaximum(ZefGetNTonesMax());
    phaseSets_->SetMinimum(1);
    phaseSets_->SetMaximum(ZefGetNSetsMax());
    spacing_->SetMaximum(ZefGetSpacingMax());
    spacing_->SetMinimum(ZefGetSpacingMin());
    frequency_->SetMaximum(1e11);
    frequency_->SetMinimum(ZefGetFrequencyMin());
    power_->SetMaximum(ZefGetPowerMax());
    power_->SetMinimum(ZefGetPowerMin());

    // The CCDF phase set returns to -1, the data of the "All" item.
    showMode_ = -1;
    ccdfPhaseSet_ = -1;
    // OnInitialUpdate runs after every New and Open, so this flag keeps the fixed items from being
    // added twice.
    if (!listsFilled_) {
        loading_ = true;
        distribution_->addItem("Random", 1);
        distribution_->addItem("Constant", 0);
        distribution_->addItem("Parabolic", 2);
        extMixer_->addItem("Off", 0);
        extMixer_->addItem("Plus", 1);
        extMixer_->addItem("Minus", 2);
        loading_ = false;
        listsFilled_ = true;
    }
    // The plot goes back to Tone Preview, mode 0, before the controls load. As a result,
    // RefreshFromEngine redraws the preview and skips the CCDF.
    loading_ = true;
    show_->setCurrentIndex(0);
    loading_ = false;
    ApplyShowMode(0);
    RefreshFromEngine();
}

void CQarnixView::RefreshFromEngine() {
    tones_->SetValue(ZefGetNTones());
    const double spacing = ZefGetSpacing();
    spacing_->SetValue(spacing);
    // The spin step follows the spacing just loaded.
    spacing_->SetStepSize(SpacingStep(spacing));
    carrier_->setChecked(ZefGetHideCarrier());
    const double shift = ZefGetOffsetFrequency();
    // Only the sign of the shift decides here: a negative shift selects Minus (2), and zero or a
    // positive shift selects Plus (1).
    SelectByData(extMixer_, shift < 0 ? 2 : 1);
    SelectByData(distribution_, ZefGetPhaseDistribution());
    phaseValue_->setText(QString::number(ZefGetPhaseValue(), 'g', 10));
    phaseSeed_->setText(QString::number(ZefGetPhaseSeed()));
    phaseSets_->SetValue(ZefGetNSets());
    // The time fields show seconds, computed as the count times the engine's unit, and step by one
    // unit. For example, 3 repetitions of 2e-6 s show 6e-6.
    const double repetitionTime = ZefGetMPSSignalRepetitionTime();
    signalTime_->SetStepSize(repetitionTime);
    signalTime_->SetValue(ZefGetMPSSignalRepetitions() * repetitionTime);
    const double blockTime = ZefGetMPSSwitchBlockTime();
    switchTime_->SetStepSize(blockTime);
    switchTime_->SetValue(ZefGetMPSSwitchBlocks() * blockTime);
    sgModel_->setText(QString::fromUtf8(ZefGetSGModel()));
    saModel_->setText(QString::fromUtf8(ZefGetSAModel()));
    frequency_->SetValue(ZefGetFrequency());
    frequencyShift_->SetValue(shift);
    frequencyShift_->Enable();
    power_->SetValue(ZefGetPower());
    pathGain_->SetValue(ZefGetOffsetPower());
    waveformName_->setText(QString::fromUtf8(ZefGetWaveformName()));
    // This must follow the loading of the distribution and the phase-set count, because it reads
    // both from the controls.
    UpdatePhaseControls();
    RefreshBandList();
    UpdateBandButtons();
    flatten_->setChecked(ZefGetFlatten());
    RedrawPreview();
    RecalculateCcdf();
}

// Distribution 0 (Constant) enables only the phase value, 1 (Random) enables only the seed, and 2
// (Parabolic) enables neither. With more than one phase set, the time fields are enabled and the
// distribution is locked.
void CQarnixView::UpdatePhaseControls() {
    const int distribution = ItemData(distribution_);
    const bool constant = distribution == 0, random = distribution == 1;
    phaseValueLabel_->setEnabled(constant);
    phaseValue_->setEnabled(constant);
    phaseSeedLabel_->setEnabled(random);
    phaseSeed_->setEnabled(random);
    const bool several = phaseSets_->GetValue() > 1;
    signalTimeLabel_->setEnabled(several);
    signalTime_->SetEnabledProperty(several);
    switchTimeLabel_->setEnabled(several);
    switchTime_->SetEnabledProperty(several);
    distribution_->setEnabled(!several);
}

void CQarnixView::RefreshBandList() {
    // The blocker keeps clear() and the refill from emitting itemSelectionChanged. Callers run
    // UpdateBandButtons themselves afterwards.
    const QSignalBlocker quiet(bands_);
    bands_->clear();
    for (uint16_t i = 0; i < ZefGetBandCount(); ++i) {
        double start = 0, stop = 0, level = 0;
        ZefGetBandInfo(i, &start, &stop, &level);
        auto* item = new QTreeWidgetItem(
            bands_, {FormatFrequency(start), FormatFrequency(stop), QString::asprintf("%g", level) + " dBc"});
        // The engine's band index is stored in column 0 so that Edit and Remove can read it back
        // from the selected row.
        item->setData(0, Qt::UserRole, i);
        for (int column = 0; column < 3; ++column) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CQarnixView::UpdateBandButtons() {
    const bool selected = !bands_->selectedItems().isEmpty();
    editBand_->setEnabled(selected);
    removeBand_->setEnabled(selected);
}

// The calculation runs only while the CCDF curve is shown, for the remembered phase set, where -1
// means all sets. A wait cursor is shown while it runs.
void CQarnixView::RecalculateCcdf() {
    if (showMode_ != 1) return;
    setCursor(Qt::WaitCursor);
    ZefCalculateCCDF(ccdfPhaseSet_);
    plot_->Redraw();
    unsetCursor();
}

void CQarnixView::RedrawPreview() {
    if (showMode_ == 0) plot_->Redraw();
}

// "All" carries -1 and the sets carry 1 to N, matching the values that ccdfPhaseSet_ takes.
void CQarnixView::RebuildPhaseSetList() {
    const bool wasLoading = loading_;
    loading_ = true;
    phaseSet_->clear();
    phaseSet_->addItem("All", -1);
    for (int n = 1; n <= ZefGetNSets(); ++n) phaseSet_->addItem(QString::asprintf("%d", n), n);
    loading_ = wasLoading;
}

// The mode is the index in the Show list: 0 is Tone Preview and 1 is CCDF Curve. The phase-set
// chooser applies only to mode 1.
void CQarnixView::ApplyShowMode(int mode) {
    showMode_ = mode;
    phaseSet_->setEnabled(mode == 1);
    phaseSetLabel_->setEnabled(mode == 1);
    if (mode == 1) {
        RebuildPhaseSetList();
        SelectByData(phaseSet_, ccdfPhaseSet_);
        plot_->SetShowCcdf(true);
        RecalculateCcdf();
    } else {
        plot_->SetShowCcdf(false);
        RedrawPreview();
    }
}

// ---------------------------------------------------------------- handlers

void CQarnixView::OnTonesChanged(double v) {
    // The double from the field is truncated to a tone count. The whole form then reloads from the
    // engine.
    ZefSetNTones(static_cast<uint32_t>(v));
    RefreshFromEngine();
    Modified();
}

void CQarnixView::OnSpacingChanged(double v) {
    ZefSetSpacing(v);
    RefreshFromEngine();
    Modified();
}

void CQarnixView::OnCarrierClicked() {
    ZefSetHideCarrier(carrier_->isChecked());
    RefreshFromEngine();
    Modified();
}

void CQarnixView::OnDistributionChanged() {
    // This skips selections made in code and the empty state of the list.
    if (loading_ || distribution_->currentIndex() < 0) return;
    ZefSetPhaseDistribution(ItemData(distribution_));
    UpdatePhaseControls();
    RecalculateCcdf();
    Modified();
}

void CQarnixView::OnPhaseValueEdited() {
    double value = 0;
    // The handler returns without marking the document when ReadNumber rejects the text for the
    // range 0 to 360 or when the value equals the engine's.
    if (!ReadNumber(phaseValue_, 0, 360, value) || value == ZefGetPhaseValue()) return;
    ZefSetPhaseValue(value);
    RecalculateCcdf();
    Modified();
}

void CQarnixView::OnPhaseSeedEdited() {
    bool number = false;
    // Surrounding spaces are ignored. A seed equal to the engine's does not mark the document
    // modified.
    const int seed = phaseSeed_->text().trimmed().toInt(&number);
    if (!number) return RefuseEntry(phaseSeed_, "Please enter an integer.");
    if (seed == ZefGetPhaseSeed()) return;
    ZefSetPhaseSeed(seed);
    RecalculateCcdf();
    Modified();
}

void CQarnixView::OnPhaseSetsChanged(double v) {
    ZefSetNSets(static_cast<uint16_t>(v));
    // More than one phase set forces the Random distribution, in both the engine and the list.
    if (v > 1) {
        ZefSetPhaseDistribution(1);
        SelectByData(distribution_, 1);
    }
    UpdatePhaseControls();
    // The remembered CCDF set is clamped to the new count. For example, set 5 with the count cut
    // to 3 becomes 3. "All" (-1) is never clamped.
    if (ZefGetNSets() < ccdfPhaseSet_) ccdfPhaseSet_ = static_cast<int16_t>(ZefGetNSets());
    RebuildPhaseSetList();
    SelectByData(phaseSet_, ccdfPhaseSet_);
    RecalculateCcdf();
    Modified();
}

void CQarnixView::SetTimeInUnits(CNumeron* field, double v, double unit, double lowest, double highest,
                                 void (*store)(uint32_t)) {
    // The count of whole units nearest v, within the engine's limits.
    double n = std::round(v / unit);
    // The clamp runs before the cast, so the count fits uint32_t. For example, with a unit of
    // 2e-6, v = 7e-6 gives 3.5, which rounds to 4; the engine stores 4 and the field shows 8e-6.
    if (n > highest) n = highest;
    if (n < lowest) n = lowest;
    store(static_cast<uint32_t>(n));
    field->SetValue(n * unit);
    RecalculateCcdf();
    Modified();
}

void CQarnixView::OnSignalTimeChanged(double v) {
    SetTimeInUnits(signalTime_, v, ZefGetMPSSignalRepetitionTime(), ZefGetMPSSignalRepetitionsMin(),
                   ZefGetMPSSignalRepetitionsMax(), ZefSetMPSSignalRepetitions);
}

void CQarnixView::OnSwitchTimeChanged(double v) {
    SetTimeInUnits(switchTime_, v, ZefGetMPSSwitchBlockTime(), ZefGetMPSSwitchBlocksMin(), ZefGetMPSSwitchBlocksMax(),
                   ZefSetMPSSwitchBlocks);
}

void CQarnixView::OnFrequencyShiftChanged(double v) {
    ZefSetOffsetFrequency(v);
    RefreshFromEngine();
    Modified();
}

void CQarnixView::OnExtMixerChanged() {
    // This ignores selections made in code and the empty state of the list.
    if (loading_ || extMixer_->currentIndex() < 0) return;
    const double f = ZefGetOffsetFrequency();
    // Off zeroes the shift. Plus and Minus keep the magnitude and set the sign, starting from ±1e9
    // when the shift is zero. For example, -3e8 with Plus becomes 3e8.
    switch (ItemData(extMixer_)) {
        case 0: ZefSetOffsetFrequency(0); break;
        case 1: ZefSetOffsetFrequency(f == 0 ? 1e9 : std::fabs(f)); break;
        case 2: ZefSetOffsetFrequency(f == 0 ? -1e9 : -std::fabs(f)); break;
    }
    RefreshFromEngine();
    Modified();
}

void CQarnixView::OnWaveformNameEdited() {
    const QByteArray text = waveformName_->text().toUtf8();
    // The limit of 14 is counted in UTF-8 bytes. Since the pattern admits only ASCII characters,
    // any accepted name has as many bytes as characters.
    if (text.isEmpty()) return RefuseEntry(waveformName_, "Please enter a waveform name.");
    if (text.size() > 14) return RefuseEntry(waveformName_, "Please enter no more than 14 characters.");
    // The generator names segments with these characters only.
    static const QRegularExpression allowed("^[A-Za-z_#+-]+$");
    if (!allowed.match(QString::fromUtf8(text)).hasMatch())
        return RefuseEntry(waveformName_, "A waveform name may hold letters and the characters _ # + - only.");
    // An unchanged name does not mark the document modified.
    if (text == QByteArray(ZefGetWaveformName())) return;
    ZefSetWaveformName(text.constData());
    Modified();
}

void CQarnixView::OnFlattenClicked() {
    ZefSetFlatten(flatten_->isChecked());
    Modified();
}

void CQarnixView::OnAddBand() {
    BandValues band;
    const uint32_t n = ZefGetNTones();
    const double f0 = ZefGetToneFrequency(0), fN = ZefGetToneFrequency(n - 1);
    // The default band mirrors the tone span on both sides. For example, tones from 1e9 to 1.01e9
    // give a band from 0.99e9 to 1.02e9 at -75 dBc.
    band.start = 2 * f0 - fN;
    band.stop = 2 * fN - f0;
    band.level = -75;
    if (!RunBandDialog(this, band)) return;
    ZefAddBand(band.start, band.stop, band.level);
    AfterBandChange(true);
}

void CQarnixView::OnEditBand() {
    const auto selected = bands_->selectedItems();
    if (selected.isEmpty()) return;
    // The list allows a single selection, so the first selected item is the only one.
    const uint16_t index = static_cast<uint16_t>(selected.first()->data(0, Qt::UserRole).toInt());
    BandValues band;
    ZefGetBandInfo(index, &band.start, &band.stop, &band.level);
    if (!RunBandDialog(this, band)) return;
    ZefEditBand(index, band.start, band.stop, band.level);
    AfterBandChange(true);
}

void CQarnixView::OnRemoveBand() {
    const auto selected = bands_->selectedItems();
    if (selected.isEmpty()) return;
    ZefRemoveBand(static_cast<uint16_t>(selected.first()->data(0, Qt::UserRole).toInt()));
    AfterBandChange(false);
}

void CQarnixView::AfterBandChange(bool selectLast) {
    RefreshBandList();
    // The refill drops the selection, so after an add or edit the last row is selected rather than
    // the row that was changed.
    if (selectLast && bands_->topLevelItemCount() > 0)
        bands_->setCurrentItem(bands_->topLevelItem(bands_->topLevelItemCount() - 1));
    UpdateBandButtons();
    RedrawPreview();
    Modified();
}

void CQarnixView::OnToneTable() {
    if (!RunToneTableDialog(this)) return;
    RedrawPreview();
    RecalculateCcdf();
    Modified();
}

void CQarnixView::OnConnect(bool generator) {
    if (RunConnectDialog(this, generator)) {
        (generator ? sgModel_ : saModel_)->setText(QString::fromUtf8(generator ? ZefGetSGModel() : ZefGetSAModel()));
        Modified();
    }
}

void CQarnixView::OnSettings(bool generator) {
    if (generator ? RunSigGenSettingsDialog(this) : RunSpecAnSettingsDialog(this)) Modified();
}

void CQarnixView::OnShowChanged() {
    if (loading_) return;
    ApplyShowMode(show_->currentIndex());
}

void CQarnixView::OnPhaseSetChanged() {
    if (loading_ || phaseSet_->currentIndex() < 0) return;
    // The value -1 stands for all phase sets.
    ccdfPhaseSet_ = static_cast<int16_t>(phaseSet_->currentData().toInt());
    RecalculateCcdf();
}

// ---------------------------------------------------------------- Signal commands

bool CQarnixView::ValidateForCommand(bool needAnalyzer) {
    // Each known refusal shows its message. A status not listed here returns false without any
    // message.
    const int32_t status = ZefValidateSetup(needAnalyzer);
    const char* message = nullptr;
    switch (status) {
        case ZefSuccess: return true;
        case ZefFrequencyOutOfRange: message = "Frequency is out of range."; break;
        case ZefBandwidthExceeded: message = "Bandwidth exceeded"; break;
        case ZefNoZeroPowerTone: message = "At least one tone must have 0 dB power"; break;
        case ZefSGOffline: message = "Unable to connect to Signal Generator"; break;
        case ZefSGNoARB: message = "The Signal Generator does not have an ARB"; break;
        case ZefSAOffline: message = "Unable to connect to the Spectrum Analyzer"; break;
        default: return false;
    }
    QMessageBox::warning(window(), kAppTitle, message, QMessageBox::Ok);
    return false;
}

bool CQarnixView::RunCommand(bool needAnalyzer, Operation operation) {
    // Taking the focus ends an edit in progress, which writes its value first.
    setFocus(Qt::OtherFocusReason);
    if (!ValidateForCommand(needAnalyzer)) return false;
    // When runOperation is empty, the setup is still validated and the command reports success
    // without running anything.
    if (runOperation) runOperation(operation);
    return true;
}

void CQarnixView::OnPlay() {
    // Play shows a wait cursor through validation and the operation. Correct and Verify also need
    // the analyzer.
    setCursor(Qt::WaitCursor);
    RunCommand(false, Operation::kPlay);
    unsetCursor();
}

void CQarnixView::OnCorrect() { RunCommand(true, Operation::kCorrect); }

void CQarnixView::OnVerify() { RunCommand(true, Operation::kVerify); }

}  // namespace qarnix
