#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

#include "dravix/zef.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qarnix {

class CTonePlot;
enum class Operation;

// One engine event as the dialog of its kind receives it: a private message
// number and two integer parameters (levels x 10, flatness x 10000, truncated),
// the step text copied while the worker waits.
struct ProgressMessage {
    int number = 0;
    int64_t first = 0;
    int64_t second = 0;
    QString text;
};
// The translation tables of the three kinds; false for an event the kind does
// not act upon.
bool TranslatePlayEvent(const ZefEvent& event, ProgressMessage& message);
bool TranslateCorrectionEvent(const ZefEvent& event, ProgressMessage& message);
bool TranslateVerificationEvent(const ZefEvent& event, ProgressMessage& message);

// What the progress dialogs share: starting the operation with this kind's
// callback, Cancel calling ZefCancel only, and the elapsed time.
class CProgressDialog : public QDialog {
    Q_OBJECT
public:
    CProgressDialog(QWidget* parent, Operation operation);
    ~CProgressDialog() override;
    // Handles one message on the user-interface thread.
    virtual void OnMessage(const ProgressMessage& message) = 0;
    bool Completed() const { return completed_; }

    void reject() override;  // Escape and the close box: cancel, never close while running

protected:
    void showEvent(QShowEvent* event) override;
    QString Elapsed() const;
    void Complete(QPushButton* cancel, QPushButton* close);

    Operation operation_;
    int64_t startTime_ = 0;
    bool completed_ = false;
    bool started_ = false;
};

// "Play Signal Status".
class CPlayStatusDlg : public CProgressDialog {
    Q_OBJECT
public:
    explicit CPlayStatusDlg(QWidget* parent);
    void OnMessage(const ProgressMessage& message) override;

private:
    QLabel* status_ = nullptr;
};

// "Correction Progress": the plot with the products as they are measured.
class CCorrectionDlg : public CProgressDialog {
    Q_OBJECT
public:
    explicit CCorrectionDlg(QWidget* parent);
    void OnMessage(const ProgressMessage& message) override;
    CTonePlot* Plot() const { return plot_; }

private:
    CTonePlot* plot_ = nullptr;
    QLineEdit* accuracy_ = nullptr;
    QLineEdit* step_ = nullptr;
    QLineEdit* iteration_ = nullptr;
    QLineEdit* phaseSet_ = nullptr;
    QLineEdit* elapsed_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
};

// "Measured Product Levels": every product in arrival order.
class CProductLevelsDlg : public CProgressDialog {
    Q_OBJECT
public:
    explicit CProductLevelsDlg(QWidget* parent);
    void OnMessage(const ProgressMessage& message) override;
    // The list as comma-separated values: set, frequency (Hz), required, measured.
    QString Csv() const;

private:
    void SaveCsv();

    QTreeWidget* list_ = nullptr;
    QLineEdit* accuracy_ = nullptr;
    QLineEdit* elapsed_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
    int currentSet_ = 0;
    double required_ = 0;
};

// Runs Play, Correct or Verify with its dialog, modally.
void RunOperationDialog(QWidget* parent, Operation operation);

}  // namespace qarnix
