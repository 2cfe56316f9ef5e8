#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qarnix {

class CNumeron;
class CQarnixDoc;
class CTonePlot;

// The three long operations of the Signal menu.
enum class Operation { kPlay, kCorrect, kVerify };

// The program's only view: the form that shows and edits the whole multitone
// setup. It keeps no copy of the setup: controls load from engine getters and
// every change goes to the matching engine setter, then marks the document
// modified.
class CQarnixView : public QWidget {
    Q_OBJECT
public:
    CQarnixView(CQarnixDoc* document, QWidget* parent);

    // After every New and Open: limits, show mode, fixed lists, RefreshFromEngine.
    void OnInitialUpdate();
    void RefreshFromEngine();
    void UpdatePhaseControls();
    void RefreshBandList();
    void RecalculateCcdf();
    void RedrawPreview();

    // Signal commands: validation, then the operation's progress dialog.
    void OnPlay();
    void OnCorrect();
    void OnVerify();
    // Checks the setup for a command; shows the message of a refusal and
    // returns false.
    bool ValidateForCommand(bool needAnalyzer);

    // How an operation is run once validated (the progress dialog); tests and
    // the dialogs' own module may replace it.
    std::function<void(Operation)> runOperation;

    int ShowMode() const { return showMode_; }
    int16_t CcdfPhaseSet() const { return ccdfPhaseSet_; }

    // "1 MHz", "250 kHz", "10 Hz".
    static QString FormatFrequency(double x);

private:
    void BuildForm();
    QWidget* BuildMultitoneGroup();
    QWidget* BuildCorrectionsGroup();
    QWidget* BuildGeneratorGroup();
    QWidget* BuildAnalyzerGroup();
    QWidget* BuildPlotArea();
    void Connect();

    void Modified();
    void UpdateBandButtons();
    // The list, buttons and plot after a band was added, edited or removed.
    void AfterBandChange(bool selectLast);
    void RebuildPhaseSetList();
    void ApplyShowMode(int mode);
    void SelectByData(QComboBox* list, int data);

    // Handlers.
    void OnTonesChanged(double v);
    void OnSpacingChanged(double v);
    void OnCarrierClicked();
    void OnDistributionChanged();
    void OnPhaseValueEdited();
    void OnPhaseSeedEdited();
    void OnPhaseSetsChanged(double v);
    void OnSignalTimeChanged(double v);
    void OnSwitchTimeChanged(double v);
    // A time field counted in whole units of `unit` seconds (repetitions, blocks).
    void SetTimeInUnits(CNumeron* field, double v, double unit, double lowest, double highest,
                        void (*store)(uint32_t));
    void OnFrequencyShiftChanged(double v);
    void OnExtMixerChanged();
    void OnWaveformNameEdited();
    void OnFlattenClicked();
    void OnAddBand();
    void OnEditBand();
    void OnRemoveBand();
    void OnToneTable();
    void OnConnect(bool generator);
    void OnSettings(bool generator);
    void OnShowChanged();
    void OnPhaseSetChanged();

    bool RunCommand(bool needAnalyzer, Operation operation);

    CQarnixDoc* document_;
    int showMode_ = -1;
    int16_t ccdfPhaseSet_ = -1;
    bool listsFilled_ = false;
    bool loading_ = false;  // list selections made by RefreshFromEngine are not user changes

    CNumeron* tones_ = nullptr;
    CNumeron* spacing_ = nullptr;
    QPushButton* table_ = nullptr;
    QCheckBox* carrier_ = nullptr;
    QComboBox* distribution_ = nullptr;
    QLabel* phaseValueLabel_ = nullptr;
    QLineEdit* phaseValue_ = nullptr;
    QLabel* phaseSeedLabel_ = nullptr;
    QLineEdit* phaseSeed_ = nullptr;
    QLabel* phaseSetsLabel_ = nullptr;
    CNumeron* phaseSets_ = nullptr;
    QLabel* signalTimeLabel_ = nullptr;
    CNumeron* signalTime_ = nullptr;
    QLabel* switchTimeLabel_ = nullptr;
    CNumeron* switchTime_ = nullptr;
    CNumeron* frequencyShift_ = nullptr;
    QLabel* extMixerLabel_ = nullptr;
    QComboBox* extMixer_ = nullptr;
    CNumeron* pathGain_ = nullptr;
    QTreeWidget* bands_ = nullptr;
    QPushButton* addBand_ = nullptr;
    QPushButton* editBand_ = nullptr;
    QPushButton* removeBand_ = nullptr;
    QCheckBox* flatten_ = nullptr;
    QLineEdit* sgModel_ = nullptr;
    CNumeron* frequency_ = nullptr;
    CNumeron* power_ = nullptr;
    QLineEdit* waveformName_ = nullptr;
    QLineEdit* saModel_ = nullptr;
    CTonePlot* plot_ = nullptr;
    QComboBox* show_ = nullptr;
    QLabel* phaseSetLabel_ = nullptr;
    QComboBox* phaseSet_ = nullptr;
};

}  // namespace qarnix
