#pragma once

#include <QLineEdit>
#include <QWidget>

#include "numeron_view.h"

class QLabel;
class QToolButton;

namespace orvane::numeric {

class CNumeron;

// The edit box: Enter commits (and stays here rather than pressing a dialog's
// default button), the arrow keys step, focus selects all, losing it commits.
class NumeronEdit : public QLineEdit {
public:
    NumeronEdit(CNumeron* control, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CNumeron* control_;
};

// The control's window, laid out like its dialog template: caption (201), edit
// (202) and spin button (203), in dialog units of the widget's font.
class NumeronWidget : public QWidget, public NumeronView {
public:
    NumeronWidget(CNumeron* control, QWidget* parent);
    ~NumeronWidget() override;

    std::string EditText() const override;
    void SetEditText(const std::string& text) override;
    void FocusEditAndSelectAll() override;
    void SetCaption(const std::string& text) override;
    void SetPartsEnabled(bool enabled) override;
    void Arrange(bool hidden, bool caption, bool edit, bool spin, int captionWidthDlu, int editWidthDlu) override;
    void SetCaptionFont(const std::string& family, double points, bool bold, bool italic) override;
    long Handle() const override { return handle_; }

    // The widget a handle names (null when it is gone).
    static NumeronWidget* FromHandle(long handle);

    QLabel* Caption() const { return caption_; }
    NumeronEdit* Edit() const { return edit_; }
    QWidget* SpinButton() const { return spin_; }
    QToolButton* SpinUp() const { return up_; }
    QToolButton* SpinDown() const { return down_; }

private:
    CNumeron* control_;
    QLabel* caption_;
    NumeronEdit* edit_;
    QWidget* spin_;
    QToolButton* up_;
    QToolButton* down_;
    long handle_;
};

}  // namespace orvane::numeric
