#pragma once

#include <QDialog>
#include <array>

#include "dravix/zef.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QSpinBox;

namespace qarnix {

class CNumeron;
enum class Operation;

// The modal dialogs the form starts. Each reads and writes the engine itself;
// the Run functions say whether the form should mark the document modified
// (for the band dialog: whether to store the band).
struct BandValues {
    double start = 0, stop = 0, level = -75;
};
bool RunBandDialog(QWidget* parent, BandValues& band);
bool RunToneTableDialog(QWidget* parent);
bool RunConnectDialog(QWidget* parent, bool generator);
bool RunSigGenSettingsDialog(QWidget* parent);
bool RunSpecAnSettingsDialog(QWidget* parent);

// "Tone Table Editor": eight rows of the tone table with a scroll bar.
class CToneTableDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    explicit CToneTableDlg(QWidget* parent);
    bool Changed() const { return changed_; }
    int Top() const { return top_; }
    void Scroll(int top);

private:
    void LoadRows();
    void OnEnableClicked(int row);
    void OnPowerEdited(int row);
    void OnPhaseEdited(int row);

    int tones_ = 0, top_ = 0, topMax_ = 0, phaseSet_ = 0;
    bool changed_ = false;
    std::array<QCheckBox*, kRows> enabled_{};
    std::array<QLineEdit*, kRows> power_{};
    std::array<QLineEdit*, kRows> phase_{};
    QScrollBar* scroll_ = nullptr;
    QLabel* phaseSetLabel_ = nullptr;
    CNumeron* phaseSetControl_ = nullptr;
};

// "Product Suppression Band": one band by center/span or start/stop, and its level.
class CBandDlg : public QDialog {
    Q_OBJECT
public:
    CBandDlg(QWidget* parent, const BandValues& band);
    BandValues Band() const { return band_; }
    void accept() override;

private:
    void ApplyMode(int mode);
    void OnValueChanged(CNumeron* field, double value);

    BandValues band_;
    double center_ = 0, span_ = 0;
    QLineEdit* level_ = nullptr;
    QRadioButton* centerSpan_ = nullptr;
    QRadioButton* startStop_ = nullptr;
    CNumeron* startField_ = nullptr;
    CNumeron* stopField_ = nullptr;
    CNumeron* centerField_ = nullptr;
    CNumeron* spanField_ = nullptr;
};

// Connection of one instrument by GPIB or TCPIP, with a connection test.
class CConnectDlg : public QDialog {
    Q_OBJECT
public:
    CConnectDlg(QWidget* parent, bool generator);
    void accept() override;
    void TestConnection();
    QString Status() const;

private:
    void ApplyEnables();
    bool BuildRecord(ZefIOConfig& record);
    bool Detect(const ZefIOConfig& record) const;

    bool generator_;
    QRadioButton* gpib_ = nullptr;
    QRadioButton* tcpip_ = nullptr;
    QSpinBox* board_ = nullptr;
    QSpinBox* primary_ = nullptr;
    QSpinBox* secondary_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* status_ = nullptr;
};

// "Signal Generator Settings": the marker, as times.
class CSigGenSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSigGenSettingsDlg(QWidget* parent);
    void accept() override;

private:
    void UpdateStartField();
    void OnLengthChanged(double v);
    void OnStartChanged(double v);

    double t_ = 0;
    double maxSamples_ = 0;
    CNumeron* length_ = nullptr;
    CNumeron* start_ = nullptr;
    QLabel* startLabel_ = nullptr;
};

// "Spectrum Analyzer Settings": automatic or manual measurement settings.
class CSpecAnSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSpecAnSettingsDlg(QWidget* parent);
    void accept() override;
    // Whether the engine was changed while the dialog ran (the span and the
    // automatic flag are written at once, even when the dialog is then closed).
    bool WroteEngine() const { return wrote_; }

private:
    void LoadValues();
    void ApplyEnables();
    void OnSpanChanged(double v);

    QCheckBox* automatic_ = nullptr;
    CNumeron* span_ = nullptr;
    CNumeron* rbw_ = nullptr;
    CNumeron* vbw_ = nullptr;
    CNumeron* atten_ = nullptr;
    CNumeron* averages_ = nullptr;
    QLabel* detectorLabel_ = nullptr;
    QLabel* triggerLabel_ = nullptr;
    QComboBox* detector_ = nullptr;
    QComboBox* trigger_ = nullptr;
    bool wrote_ = false;
};

}  // namespace qarnix
