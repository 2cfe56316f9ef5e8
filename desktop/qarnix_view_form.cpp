// The controls of the setup form and their layout.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "numeron_host.h"
#include "qarnix_view.h"
#include "tone_plot.h"

namespace qarnix {
namespace {

// The numeric id becomes the object name, so findChild can look the widget up. The same pointer is
// returned for use inline.
template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// An id of 0 leaves the label without an object name.
QLabel* Label(const QString& text, int id = 0) {
    auto* label = new QLabel(text);
    if (id) label->setObjectName(QString::number(id));
    return label;
}

// Fields keep their size-hint width instead of stretching, and labels align right against them.
QFormLayout* Form(QWidget* owner) {
    auto* form = new QFormLayout(owner);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    return form;
}

// An instrument's group: its Connect... and Settings... buttons, then the
// detected model, read-only. The caller adds its own rows below.
QFormLayout* InstrumentForm(QWidget* group, int connectId, int settingsId, int modelId, QLineEdit*& model) {
    auto* form = Form(group);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Named(new QPushButton("Connect..."), connectId));
    buttons->addWidget(Named(new QPushButton("Settings..."), settingsId));
    buttons->addStretch(1);
    form->addRow(buttons);
    // `model` refers to the caller's member, so sgModel_ or saModel_ is assigned here.
    model = Named(new QLineEdit, modelId);
    model->setReadOnly(true);
    model->setPlaceholderText("not detected yet");
    form->addRow("Model", model);
    return form;
}

// A control that is loaded and kept consistent but never shown.
void Hide(QWidget* label, QWidget* field) {
    label->setVisible(false);
    field->setVisible(false);
}

}  // namespace

QWidget* CQarnixView::BuildMultitoneGroup() {
    auto* group = new QGroupBox("Multitone Configuration");
    auto* form = Form(group);

    // The tone count shares a row with the Table button that opens the tone table.
    tones_ = new CNumeron("1043", {0, 2, 64, "%g", true, 2}, group);
    table_ = Named(new QPushButton("Table..."), 1003);
    auto* tonesRow = new QHBoxLayout;
    tonesRow->addWidget(tones_, 1);
    tonesRow->addWidget(table_);
    form->addRow("Number of tones", tonesRow);

    spacing_ = new CNumeron("1018", {1, 1000, 3000000, "%g", false, 1000}, group);
    form->addRow("Tone Spacing", spacing_);

    carrier_ = Named(new QCheckBox("Always place a tone at the carrier frequency"), 1002);
    form->addRow(carrier_);

    distribution_ = Named(new QComboBox, 1004);
    form->addRow("Phase Distribution", distribution_);

    phaseValueLabel_ = Label("Phase Value", 1005);
    phaseValue_ = Named(new QLineEdit, 1006);
    phaseValue_->setPlaceholderText("0 to 360");
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(phaseValue_, 1);
    valueRow->addWidget(new QLabel("deg"));
    form->addRow(phaseValueLabel_, valueRow);

    phaseSeedLabel_ = Label("Phase Seed", 1013);
    phaseSeed_ = Named(new QLineEdit, 1007);
    form->addRow(phaseSeedLabel_, phaseSeed_);

    phaseSetsLabel_ = Label("Phase sets", 1189);
    phaseSets_ = new CNumeron("1056", {0, 1, 100, "%g", true, 1}, group);
    form->addRow(phaseSetsLabel_, phaseSets_);
    // The phase-set count and both time fields stay hidden. UpdatePhaseControls still enables them
    // and RefreshFromEngine still loads them.
    Hide(phaseSetsLabel_, phaseSets_);
    signalTimeLabel_ = Label("Signal Time", 1015);
    signalTime_ = new CNumeron("1019", {5, 0, 100, "%g", false, 1e-6}, group);
    form->addRow(signalTimeLabel_, signalTime_);
    Hide(signalTimeLabel_, signalTime_);
    switchTimeLabel_ = Label("Switch Time", 1016);
    switchTime_ = new CNumeron("1020", {5, 0, 100, "%g", false, 1e-6}, group);
    form->addRow(switchTimeLabel_, switchTime_);
    Hide(switchTimeLabel_, switchTime_);

    // The frequency shift stays visible, but the Ext Mixer list that sets its sign is hidden.
    frequencyShift_ = new CNumeron("1193", {1, -1e12, 1e12, "%g", false, 0}, group);
    form->addRow(Label("Frequency Shift", 1190), frequencyShift_);
    extMixerLabel_ = Label("Ext Mixer", 1191);
    extMixer_ = Named(new QComboBox, 1197);
    form->addRow(extMixerLabel_, extMixer_);
    Hide(extMixerLabel_, extMixer_);
    pathGain_ = new CNumeron("1194", {0, -60, 60, "%g", false, 0}, group);
    form->addRow(Label("Signal Path Gain (dB)", 1192), pathGain_);
    return group;
}

QWidget* CQarnixView::BuildCorrectionsGroup() {
    auto* group = new QGroupBox("Corrections");
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("IMD Product Suppression Bands"), 0, 0, 1, 2);
    bands_ = Named(new QTreeWidget, 1023);
    bands_->setColumnCount(3);
    bands_->setHeaderLabels({"Start Frequency", "Stop Frequency", "Level"});
    bands_->setRootIsDecorated(false);
    bands_->setUniformRowHeights(true);
    bands_->setSelectionMode(QAbstractItemView::SingleSelection);
    bands_->header()->setSectionResizeMode(QHeaderView::Stretch);
    bands_->header()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bands_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width adds 24 px of padding to each header text, so all three columns fit with
    // the horizontal scroll bar turned off.
    int headers = 0;
    for (const char* title : {"Start Frequency", "Stop Frequency", "Level"})
        headers += bands_->fontMetrics().horizontalAdvance(title) + 24;
    bands_->setMinimumSize(headers, 110);
    grid->addWidget(bands_, 1, 0);
    auto* buttons = new QVBoxLayout;
    addBand_ = Named(new QPushButton("Add..."), 1024);
    editBand_ = Named(new QPushButton("Edit..."), 1026);
    removeBand_ = Named(new QPushButton("Remove"), 1025);
    for (QPushButton* b : {addBand_, editBand_, removeBand_}) buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    flatten_ = Named(new QCheckBox("Apply Amplitude Accuracy Adjustment"), 1054);
    grid->addWidget(flatten_, 2, 0, 1, 2);
    return group;
}

QWidget* CQarnixView::BuildGeneratorGroup() {
    auto* group = new QGroupBox("Signal Generator Configuration");
    // The ids 1048 and 1050 are the ones Connect looks up for the generator's Connect and Settings
    // buttons.
    QFormLayout* form = InstrumentForm(group, 1048, 1050, 1136, sgModel_);
    frequency_ = new CNumeron("1044", {1, 250000, 1e11, "%g", false, 2e9}, group);
    form->addRow("Frequency", frequency_);
    power_ = new CNumeron("1057", {0, -135, 10, "%+0.2f", false, 0}, group);
    form->addRow("Power (dBm)", power_);
    waveformName_ = Named(new QLineEdit, 1049);
    form->addRow("Waveform name", waveformName_);
    return group;
}

QWidget* CQarnixView::BuildAnalyzerGroup() {
    auto* group = new QGroupBox("Spectrum Analyzer Configuration");
    // The analyzer group has only its buttons and model field, so the returned form is not used.
    InstrumentForm(group, 1052, 1053, 1137, saModel_);
    return group;
}

QWidget* CQarnixView::BuildPlotArea() {
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    plot_ = new CTonePlot(area);
    column->addWidget(plot_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Show"));
    show_ = Named(new QComboBox, 1186);
    // The order of the items sets the mode numbers that OnShowChanged passes on: 0 for preview and
    // 1 for CCDF.
    show_->addItems({"Tone Preview", "CCDF Curve"});
    row->addWidget(show_);
    row->addSpacing(16);
    phaseSetLabel_ = Label("Phase set", 1156);
    phaseSet_ = Named(new QComboBox, 1187);
    row->addWidget(phaseSetLabel_);
    row->addWidget(phaseSet_);
    // The phase-set chooser stays hidden even though ApplyShowMode enables it in CCDF mode.
    Hide(phaseSetLabel_, phaseSet_);
    row->addStretch(1);
    column->addLayout(row);
    return area;
}

// The left column holds the multitone and corrections groups, and the right column holds the
// generator, the analyzer and the plot. Corrections and the plot take the extra height.
void CQarnixView::BuildForm() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildMultitoneGroup());
    left->addWidget(BuildCorrectionsGroup(), 1);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildGeneratorGroup());
    right->addWidget(BuildAnalyzerGroup());
    right->addWidget(BuildPlotArea(), 1);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->setColumnMinimumWidth(0, 380);
    grid->setColumnMinimumWidth(1, 400);
    // Plain edits as wide as the numeric fields, so the columns line up.
    const int fieldWidth = tones_->sizeHint().width() > 0 ? spacing_->minimumSizeHint().width() : 160;
    for (QLineEdit* edit : {phaseValue_, phaseSeed_, waveformName_, sgModel_, saModel_})
        edit->setFixedWidth(std::max(fieldWidth, 150));
    // The framework's exchange would refuse more than this many characters.
    waveformName_->setMaxLength(14);
    // A strong focus policy lets RunCommand's setFocus take the focus from an edit in progress.
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace qarnix
