// The connection dialog and the two instrument settings dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dialog_support.h"
#include "dravix/zef.h"
#include "numeron_host.h"
#include "setup_dialogs.h"

namespace qarnix {
namespace {

// The wait cursor for the span of a blocking instrument call.
struct WaitCursor {
    // The cursor stays in place for the life of the object and is restored in the destructor,
    // including on early returns. Each object pushes and pops one override cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QSpinBox* Spin(int id, int maximum) {
    auto* spin = Named(new QSpinBox, id);
    // Spin boxes start at 0: the board goes up to 8, and the primary and secondary addresses up to
    // 31.
    spin->setRange(0, maximum);
    return spin;
}

// std::round rounds halves away from zero: 2.5 becomes 3 and −2.5 becomes −3.
double RoundHalfAway(double x) { return std::round(x); }

}  // namespace

// ---------------------------------------------------------------- connection

CConnectDlg::CConnectDlg(QWidget* parent, bool generator) : QDialog(parent), generator_(generator) {
    setObjectName("145");
    setWindowTitle(generator ? "Connect to Signal Generator" : "Connect to Spectrum Analyzer");
    auto* column = new QVBoxLayout(this);
    auto* interfaces = new QGroupBox("Interface");
    auto* grid = new QGridLayout(interfaces);
    gpib_ = Named(new QRadioButton("GPIB"), 1034);
    tcpip_ = Named(new QRadioButton("TCPIP"), 1035);
    board_ = Spin(1140, 8);
    primary_ = Spin(1142, 31);
    secondary_ = Spin(1144, 31);
    address_ = Named(new QLineEdit, 1146);
    address_->setPlaceholderText("host name or IP address");
    address_->setMinimumWidth(220);
    grid->addWidget(gpib_, 0, 0, 1, 2);
    grid->addWidget(IdLabel("Board", 1148), 1, 0);
    grid->addWidget(board_, 1, 1);
    grid->addWidget(IdLabel("Primary", 1149), 2, 0);
    grid->addWidget(primary_, 2, 1);
    grid->addWidget(IdLabel("Secondary", 1150), 3, 0);
    grid->addWidget(secondary_, 3, 1);
    grid->addWidget(tcpip_, 4, 0, 1, 2);
    grid->addWidget(IdLabel("Address", 1147), 5, 0);
    grid->addWidget(address_, 5, 1);
    column->addWidget(interfaces);

    auto* validation = new QGroupBox("Connection Validation");
    auto* row = new QHBoxLayout(validation);
    row->addWidget(new QLabel("Connection Status"));
    status_ = Named(new QLineEdit, 1151);
    status_->setReadOnly(true);
    row->addWidget(status_, 1);
    auto* test = Named(new QPushButton("Test Connection..."), 1153);
    row->addWidget(test);
    column->addWidget(validation);
    column->addWidget(OkCancel(this, true));

    // If the engine holds no configuration, or one of another kind, no interface is checked, and
    // BuildRecord will then refuse until the user picks one. The host text is copied into a
    // QString before the record is freed.
    ZefIOConfig* current = generator ? ZefGetSGIO() : ZefGetSAIO();
    if (current && current->kind == ZefIOGPIB) {
        gpib_->setChecked(true);
        board_->setValue(current->address.gpib.board);
        primary_->setValue(current->address.gpib.primary);
        secondary_->setValue(current->address.gpib.secondary);
    } else if (current && current->kind == ZefIOLAN) {
        tcpip_->setChecked(true);
        address_->setText(QString::fromUtf8(current->address.host));
    }
    ZefFreeIOConfig(current);
    ApplyEnables();
    connect(gpib_, &QRadioButton::clicked, this, &CConnectDlg::ApplyEnables);
    connect(tcpip_, &QRadioButton::clicked, this, &CConnectDlg::ApplyEnables);
    connect(test, &QPushButton::clicked, this, &CConnectDlg::TestConnection);
}

QString CConnectDlg::Status() const { return status_->text(); }

void CConnectDlg::ApplyEnables() {
    const bool gpib = gpib_->isChecked(), lan = tcpip_->isChecked();
    // The labels are found by the numeric names IdLabel gave them above, so those ids must match.
    for (int id : {1148, 1149, 1150}) findChild<QLabel*>(QString::number(id))->setEnabled(gpib);
    for (QSpinBox* spin : {board_, primary_, secondary_}) spin->setEnabled(gpib);
    findChild<QLabel*>("1147")->setEnabled(lan);
    address_->setEnabled(lan);
}

bool CConnectDlg::BuildRecord(ZefIOConfig& record) {
    // The record is zeroed first, so unused fields are zero and the host string is terminated
    // after the memcpy below.
    record = ZefIOConfig{};
    if (gpib_->isChecked()) {
        record.kind = ZefIOGPIB;
        record.address.gpib.board = static_cast<int16_t>(board_->value());
        record.address.gpib.primary = static_cast<int16_t>(primary_->value());
        record.address.gpib.secondary = static_cast<int16_t>(secondary_->value());
        return true;
    }
    if (tcpip_->isChecked()) {
        const QByteArray host = address_->text().trimmed().toUtf8();
        if (host.isEmpty()) {
            RefuseEntry(address_, "Please enter the instrument's host name or IP address.");
            return false;
        }
        // The limit is in UTF-8 bytes, and one byte of the buffer is kept for the terminating
        // zero: with a 64-byte buffer, 63 bytes are allowed.
        if (host.size() >= static_cast<int>(sizeof record.address.host)) {
            RefuseEntry(address_, QString("The address is %1 characters long; at most %2 are possible.")
                                      .arg(host.size())
                                      .arg(sizeof record.address.host - 1));
            return false;
        }
        record.kind = ZefIOLAN;
        std::memcpy(record.address.host, host.constData(), static_cast<size_t>(host.size()));
        return true;
    }
    // Reached when neither interface is checked, which happens when the stored configuration was
    // of neither kind.
    RefuseEntry(gpib_, "Please choose GPIB or TCPIP.");
    return false;
}

bool CConnectDlg::Detect(const ZefIOConfig& record) const {
    return generator_ ? ZefDetectSG(&record) : ZefDetectSA(&record);
}

// The test only probes the instrument and shows the result. It does not store the configuration.
void CConnectDlg::TestConnection() {
    ZefIOConfig record;
    if (!BuildRecord(record)) return;
    WaitCursor wait;
    status_->setText(Detect(record) ? "Established" : "Failed");
}

void CConnectDlg::accept() {
    ZefIOConfig record;
    if (!BuildRecord(record)) return;
    bool detected = false;
    {
        WaitCursor wait;
        detected = Detect(record);
        // The configuration is stored only when the instrument answered. A failed detection writes
        // nothing and keeps the dialog open with "Failed".
        if (detected) (generator_ ? ZefSetSGIO : ZefSetSAIO)(&record);
    }
    status_->setText(detected ? "Established" : "Failed");
    // repaint draws the status at once rather than waiting for the next event cycle.
    status_->repaint();
    if (detected) QDialog::accept();
}

// True only when an instrument was detected and its configuration stored.
bool RunConnectDialog(QWidget* parent, bool generator) {
    CConnectDlg dialog(parent, generator);
    return dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- marker

CSigGenSettingsDlg::CSigGenSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("147");
    setWindowTitle("Signal Generator Settings");
    auto* column = new QVBoxLayout(this);
    auto* marker = new QGroupBox("Marker");
    auto* form = new QFormLayout(marker);
    // Both fields hold times, not sample counts. A time is a sample count multiplied by t_, and
    // the step size set below is one sample.
    length_ = new CNumeron("1157", {5, 0, 100, "%g", false, 0}, this);
    start_ = new CNumeron("1063", {5, 0, 100, "%g", false, 0}, this);
    startLabel_ = IdLabel("Start", 1166);
    form->addRow("Length", length_);
    form->addRow(startLabel_, start_);
    length_->setMinimumWidth(200);
    column->addWidget(marker);
    column->addWidget(OkCancel(this, true));

    t_ = ZefGetMarkerSampleTime();
    maxSamples_ = ZefGetMarkerMax();
    length_->SetMinimum(0);
    // If t_ is 0.5 and maxSamples_ is 100, the length can reach 50 and the start 49.5 (sample 99).
    length_->SetMaximum(maxSamples_ * t_);
    length_->SetValue(t_ * ZefGetMarkerLength());
    length_->SetStepSize(t_);
    start_->SetMinimum(0);
    start_->SetMaximum(t_ * (maxSamples_ - 1));
    start_->SetValue(t_ * ZefGetMarkerStart());
    start_->SetStepSize(t_);
    UpdateStartField();
    connect(length_, &CNumeron::ValueChanged, this, &CSigGenSettingsDlg::OnLengthChanged);
    connect(start_, &CNumeron::ValueChanged, this, &CSigGenSettingsDlg::OnStartChanged);
}

// Start and length together stay within the segment: Start's maximum is the
// room the length leaves, in whole samples.
void CSigGenSettingsDlg::UpdateStartField() {
    // A length of zero means no marker, so Start is disabled. The enables are applied before the
    // t_ check, so they still follow the length when t_ is not positive.
    const double length = length_->GetValue();
    const bool marked = length > 0;
    startLabel_->setEnabled(marked);
    start_->SetEnabledProperty(marked);
    if (t_ <= 0) return;
    const double lengthSamples = std::min(RoundHalfAway(length / t_), maxSamples_);
    // With t_ 0.5 and maxSamples_ 100, a length of 10 is 20 samples, so room is 80 and Start's
    // maximum is 40. A start of 45 (90 samples) is pulled back to 40. A zero length still counts
    // as one sample, which leaves room for 99.
    const double room = std::max(0.0, maxSamples_ - std::max(1.0, lengthSamples));
    start_->SetMaximum(room * t_);
    const double startSamples = RoundHalfAway(start_->GetValue() / t_);
    if (startSamples > room) start_->SetValue(room * t_);
}

void CSigGenSettingsDlg::OnLengthChanged(double v) {
    if (t_ <= 0) return;
    // The value snaps to a whole sample and is capped at maxSamples_: 10.3 with t_ 0.5 is 20.6
    // samples, which rounds to 21 and gives 10.5.
    const double n = std::min(RoundHalfAway(v / t_), maxSamples_);
    length_->SetValue(t_ * n);
    UpdateStartField();
}

void CSigGenSettingsDlg::OnStartChanged(double v) {
    if (t_ <= 0) return;
    // This only snaps the start to a whole sample. The limit on the start comes from the maximum
    // set in UpdateStartField.
    const double n = std::min(RoundHalfAway(v / t_), maxSamples_);
    start_->SetValue(t_ * n);
}

void CSigGenSettingsDlg::accept() {
    // The fields are converted back to sample counts for the engine. When t_ is not positive
    // nothing is written, but the dialog still closes as accepted.
    if (t_ > 0) {
        ZefSetMarkerLength(static_cast<uint32_t>(RoundHalfAway(length_->GetValue() / t_)));
        ZefSetMarkerStart(static_cast<uint32_t>(RoundHalfAway(start_->GetValue() / t_)));
    }
    QDialog::accept();
}

bool RunSigGenSettingsDialog(QWidget* parent) {
    CSigGenSettingsDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- analyzer

CSpecAnSettingsDlg::CSpecAnSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("149");
    setWindowTitle("Spectrum Analyzer Settings");
    auto* column = new QVBoxLayout(this);
    automatic_ = Named(new QCheckBox("Use automatic settings"), 1167);
    column->addWidget(automatic_);
    auto* form = new QFormLayout;
    span_ = new CNumeron("1062", {1, 0, 1e12, "%g", true, 0}, this);
    rbw_ = new CNumeron("1169", {1, 0, 1e12, "%g", true, 0}, this);
    vbw_ = new CNumeron("1170", {1, 0, 1e12, "%g", true, 0}, this);
    atten_ = new CNumeron("1064", {0, 6, 70, "%g", true, 10}, this);
    averages_ = new CNumeron("1063", {0, 0, 100, "%g", true, 0}, this);
    form->addRow("Span", span_);
    form->addRow("RBW", rbw_);
    form->addRow("VBW", vbw_);
    form->addRow("Atten (dB)", atten_);
    form->addRow("Averages", averages_);
    detectorLabel_ = IdLabel("Detector", 1174);
    triggerLabel_ = IdLabel("Trigger", 1175);
    detector_ = Named(new QComboBox, 1172);
    trigger_ = Named(new QComboBox, 1173);
    form->addRow(detectorLabel_, detector_);
    form->addRow(triggerLabel_, trigger_);
    span_->setMinimumWidth(200);
    column->addLayout(form);
    column->addWidget(OkCancel(this, false));

    const char* detectors[] = {"Normal", "Average", "Sample", "Positive Peak", "Negative Peak"};
    // Each item's data is its index in the list, and LoadValues maps the engine's value back to an
    // item through findData. A value with no matching item gives index −1, which leaves no item
    // selected.
    for (int k = 0; k < 5; ++k) detector_->addItem(detectors[k], k);
    const char* triggers[] = {"Free Run", "External Front", "External Rear"};
    for (int k = 0; k < 3; ++k) trigger_->addItem(triggers[k], k);
    // The attenuation and averages limits are read once. The span, RBW and VBW limits are read
    // again in LoadValues, after each change of mode.
    atten_->SetMaximum(ZefGetSAAttenMax());
    atten_->SetMinimum(ZefGetSAAttenMin());
    averages_->SetMaximum(ZefGetSAAveragesMax());
    averages_->SetMinimum(ZefGetSAAveragesMin());
    LoadValues();
    ApplyEnables();
    // The mode is written to the engine at once and every field is reloaded, so the dialog shows
    // what the engine now reports. wrote_ records that the engine changed before OK.
    connect(automatic_, &QCheckBox::clicked, this, [this] {
        ZefSetSAAutoMode(automatic_->isChecked());
        wrote_ = true;
        LoadValues();
        ApplyEnables();
    });
    connect(span_, &CNumeron::ValueChanged, this, &CSpecAnSettingsDlg::OnSpanChanged);
}

void CSpecAnSettingsDlg::LoadValues() {
    automatic_->setChecked(ZefGetSAAutoMode());
    span_->SetMaximum(ZefGetSASpanMax());
    span_->SetMinimum(ZefGetSASpanMin());
    span_->SetValue(ZefGetSASpan());
    rbw_->SetMaximum(ZefGetSARBWMax());
    rbw_->SetMinimum(ZefGetSARBWMin());
    rbw_->SetValue(ZefGetSARBW());
    vbw_->SetMaximum(ZefGetSAVBWMax());
    vbw_->SetMinimum(ZefGetSAVBWMin());
    vbw_->SetValue(ZefGetSAVBW());
    atten_->SetValue(ZefGetSAAtten());
    averages_->SetValue(ZefGetSAAverages());
    detector_->setCurrentIndex(detector_->findData(ZefGetSADetector()));
    trigger_->setCurrentIndex(trigger_->findData(ZefGetSATrigger()));
}

void CSpecAnSettingsDlg::ApplyEnables() {
    const bool manual = !automatic_->isChecked();
    // In automatic mode every value field and both lists are disabled, leaving only the check box.
    for (CNumeron* field : {span_, rbw_, vbw_, atten_, averages_}) field->SetEnabledProperty(manual);
    for (QWidget* w : std::initializer_list<QWidget*>{detectorLabel_, triggerLabel_, detector_, trigger_})
        w->setEnabled(manual);
}

// The span goes to the engine at once because the RBW and VBW limits depend on it. Their limits
// are then read again and each value is clamped: an RBW of 3e6 under a new maximum of 1e6 becomes
// 1e6.
void CSpecAnSettingsDlg::OnSpanChanged(double v) {
    ZefSetSASpan(v);
    wrote_ = true;
    // The bandwidth limits follow the span.
    const struct {
        CNumeron* field;
        double (*maximum)();
        double (*minimum)();
    } bandwidths[] = {{rbw_, ZefGetSARBWMax, ZefGetSARBWMin}, {vbw_, ZefGetSAVBWMax, ZefGetSAVBWMin}};
    for (const auto& b : bandwidths) {
        const double value = b.field->GetValue();
        const double high = b.maximum(), low = b.minimum();
        b.field->SetMaximum(high);
        b.field->SetMinimum(low);
        if (value > high) b.field->SetValue(high);
        if (value < low) b.field->SetValue(low);
    }
}

void CSpecAnSettingsDlg::accept() {
    const bool automatic = automatic_->isChecked();
    ZefSetSAAutoMode(automatic);
    // In automatic mode only the mode is written. The attenuation and averages are narrowed to
    // integer types, which drops any fraction.
    if (!automatic) {
        ZefSetSASpan(span_->GetValue());
        ZefSetSARBW(rbw_->GetValue());
        ZefSetSAVBW(vbw_->GetValue());
        ZefSetSAAtten(static_cast<int16_t>(atten_->GetValue()));
        ZefSetSAAverages(static_cast<uint16_t>(averages_->GetValue()));
        ZefSetSADetector(detector_->currentData().toInt());
        ZefSetSATrigger(trigger_->currentData().toInt());
    }
    QDialog::accept();
}

bool RunSpecAnSettingsDialog(QWidget* parent) {
    CSpecAnSettingsDlg dialog(parent);
    // The dialog has no Cancel button, but closing it still rejects. It reports true even then
    // when the mode or span was already written to the engine during editing.
    return dialog.exec() == QDialog::Accepted || dialog.WroteEngine();
}

}  // namespace qarnix
