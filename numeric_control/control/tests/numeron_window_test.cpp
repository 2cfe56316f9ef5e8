// The control's window driven as a user would: typing, Enter, focus changes,
// spin clicks and arrow keys; disabled and hidden display; layout.
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include "stack_dispatch.h"
#include "numeron_fixture.h"

namespace {

// Focus and select-all come first so the typed text replaces what the edit shows.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Layout in average character widths b: with b = 8 the edit is 47*8/4 = 94 pixels wide and starts
// at 110 + 2 + 5 = 117.
TEST_F(NumeronTest, ANewControlShowsZeroCaptionEditAndSpin) {
    Window();
    EXPECT_EQ(Edit()->text(), "0");
    EXPECT_EQ(Caption()->text(), "<no label>");
    EXPECT_TRUE(Caption()->isVisible());
    EXPECT_TRUE(Spin()->isVisible());
    const int b = QFontMetrics(Window()->font()).averageCharWidth();
    EXPECT_EQ(Edit()->width(), 47 * b / 4);
    EXPECT_EQ(Edit()->x(), 55 * b / 4 + 2 + 5);          // after the caption and its gap
    // right() is x + width - 1, so the spin starts at x + width - 2.
    EXPECT_EQ(Spin()->x(), Edit()->geometry().right() - 1);  // overlaps the edit by 2 pixels
    EXPECT_EQ(Window()->windowTitle(), "Numeron");
    LONG handle = 0;
    EXPECT_EQ(control_->get_hWnd(&handle), S_OK);
    EXPECT_NE(handle, 0);
    // Looked up among the symbols already loaded in the process; it maps the hWnd the control
    // reports back to the widget.
    auto fromHandle = reinterpret_cast<void* (*)(long)>(::dlsym(RTLD_DEFAULT, "NumeronWidgetFromHandle"));
    ASSERT_NE(fromHandle, nullptr);
    EXPECT_EQ(fromHandle(handle), static_cast<void*>(Window()));
}

// A font object as a container hands one over: Name and Size by name.
class FakeFont : public StackDispatch {
public:
    // Only Name, Size and Bold resolve, to ids 0, 2 and 3; any other name gives
    // DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, UINT, LCID, DISPID* id) override {
        const std::string name = orvane::automation::Utf8(names[0]);
        *id = name == "Name" ? 0 : name == "Size" ? 2 : name == "Bold" ? 3 : -1;
        return *id < 0 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    // Flags and arguments are ignored; every id other than 0 and 2 answers VARIANT_TRUE, which is
    // how Bold reads as true.
    HRESULT Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        VariantInit(result);
        if (id == 0) {
            result->vt = VT_BSTR;
            result->bstrVal = orvane::automation::NewBstr(std::string("Serif"));
        } else if (id == 2) {
            result->vt = VT_R8;
            result->dblVal = 17;
        } else {
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
        }
        return S_OK;
    }
};

TEST_F(NumeronTest, TheFontGoesToTheCaption) {
    Window();
    FakeFont font;
    ASSERT_EQ(control_->putref_Font(&font), S_OK);
    // Size 17 and bold both come from the fake font, while the caption text stays as it was.
    EXPECT_EQ(Caption()->font().pointSizeF(), 17.0);
    EXPECT_TRUE(Caption()->font().bold());
    EXPECT_EQ(Caption()->text(), "<no label>");
    IDispatch* back = nullptr;
    EXPECT_EQ(control_->get_Font(&back), S_OK);
    // get_Font hands back the same object with a reference added, hence the Release below.
    EXPECT_EQ(back, &font);
    back->Release();
    ASSERT_EQ(control_->putref_Font(nullptr), S_OK);
    // references back at 1 shows the control let go of the font it held once it got nullptr.
    EXPECT_EQ(font.references, 1u);
}

TEST_F(NumeronTest, TypingAFrequencyAndEnterFiresOnceAndKeepsTheFocus) {
    ASSERT_EQ(control_->put_UnitsType(1), S_OK);
    // A default button in the same window must not take the Enter.
    auto* ok = new QPushButton("OK", host_ ? host_ : (Window(), host_));
    ok->setDefault(true);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
    Type(Edit(), "2.5 GHz");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(sink_.values, std::vector<double>{2.5e9});
    EXPECT_EQ(Edit()->text(), "2.5 GHz");
    EXPECT_TRUE(Edit()->hasFocus());
    EXPECT_EQ(Edit()->selectedText(), Edit()->text());
    // Enter on a value that has not changed fires no second event.
    QTest::keyClick(Edit(), Qt::Key_Return);  // the same value: nothing
    EXPECT_EQ(sink_.values.size(), 1u);
    EXPECT_EQ(pressed, 0);

    // Key_Enter commits just as Return does, and "5k" is shown again as "5 kHz".
    Type(Edit(), "5k");  // normalised to the display form
    QTest::keyClick(Edit(), Qt::Key_Enter);
    EXPECT_EQ(sink_.values.back(), 5e3);
    EXPECT_EQ(Edit()->text(), "5 kHz");
}

TEST_F(NumeronTest, LosingTheFocusCommitsAndUnknownUnitsKeepTheValue) {
    ASSERT_EQ(control_->put_UnitsType(1), S_OK);
    // The second edit sits in the same host, so moving the focus to it takes the focus away from
    // the control's edit.
    auto* other = new QLineEdit((Window(), host_));
    other->move(0, 30);
    other->show();
    Type(Edit(), "10 MHz");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(sink_.values, std::vector<double>{10e6});
    // An unknown unit changes nothing: no event fires, and the display goes back to the last
    // committed text.
    Type(Edit(), "3 parsecs");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(sink_.values.size(), 1u);
    EXPECT_EQ(Edit()->text(), "10 MHz");
}

// The event carries the typed 1234567, but %g shows "1.23457e+06" and the stored value becomes
// that shown number, 1234570.
TEST_F(NumeronTest, ACommittedNumberTakesTheValueOfItsDisplay) {
    Window();
    Type(Edit(), "1234567");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(sink_.values, std::vector<double>{1234567});
    EXPECT_EQ(Edit()->text(), "1.23457e+06");
    EXPECT_EQ(Value(), 1234570.0);
}

// With the default step of 1 inside 0..10: up 9→10, up again refused at the maximum, then down,
// Down and Up give 9, 8 and 9.
TEST_F(NumeronTest, SpinButtonsAndArrowKeysStepWithinTheLimits) {
    Window();
    ASSERT_EQ(control_->put_Minimum(0), S_OK);
    ASSERT_EQ(control_->put_Maximum(10), S_OK);
    ASSERT_EQ(control_->put_Value(9), S_OK);
    auto* up = Spin()->findChild<QToolButton*>("up");
    auto* down = Spin()->findChild<QToolButton*>("down");
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(sink_.values, std::vector<double>{10});
    QTest::mouseClick(up, Qt::LeftButton);  // at the maximum: nothing
    EXPECT_EQ(sink_.values.size(), 1u);
    EXPECT_EQ(Edit()->text(), "10");
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::keyClick(Edit(), Qt::Key_Down);
    EXPECT_EQ(sink_.values, (std::vector<double>{10, 9, 8}));
    QTest::keyClick(Edit(), Qt::Key_Up);
    EXPECT_EQ(sink_.values.back(), 9.0);
    EXPECT_EQ(Edit()->text(), "9");
}

// With ShowValueWhenDisabled 0, disabling shows a single blank and Enable brings "42" back; with 1
// the value stays visible while disabled.
TEST_F(NumeronTest, DisabledShowsABlankUnlessAskedToShowTheValue) {
    Window();
    ASSERT_EQ(control_->put_Value(42), S_OK);
    ASSERT_EQ(control_->put_ShowValueWhenDisabled(0), S_OK);
    ASSERT_EQ(control_->Disable(), S_OK);
    EXPECT_EQ(Edit()->text(), " ");
    EXPECT_FALSE(Edit()->isEnabled());
    EXPECT_FALSE(Spin()->isEnabled());
    ASSERT_EQ(control_->Enable(), S_OK);
    EXPECT_EQ(Edit()->text(), "42");
    ASSERT_EQ(control_->put_ShowValueWhenDisabled(1), S_OK);
    ASSERT_EQ(control_->put_Enabled(0), S_OK);
    EXPECT_EQ(Edit()->text(), "42");
}

// HideControl hides every part; ShowControl then shows only the parts whose own visibility is set,
// so the edit stays hidden after TextBoxVisible 0.
TEST_F(NumeronTest, HideAndShowFollowEachPartsVisibility) {
    Window();
    ASSERT_EQ(control_->HideControl(), S_OK);
    LONG visible = 1;
    EXPECT_EQ(control_->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, 0);
    EXPECT_FALSE(Edit()->isVisible());
    EXPECT_FALSE(Caption()->isVisible());
    ASSERT_EQ(control_->put_TextBoxVisible(0), S_OK);
    ASSERT_EQ(control_->ShowControl(), S_OK);
    EXPECT_TRUE(Caption()->isVisible());
    EXPECT_TRUE(Spin()->isVisible());
    EXPECT_FALSE(Edit()->isVisible());
    Bstr caption("Spacing");
    ASSERT_EQ(control_->put_LabelCaption(caption), S_OK);
    EXPECT_EQ(Caption()->text(), "Spacing");
}

// Setting the text directly skips typing 5000 keys; the number read is clamped to the 1e15 maximum
// and displayed as "1e+15".
TEST_F(NumeronTest, TextOfAnyLengthIsReadSafely) {
    Window();
    Edit()->setText(QString(5000, QChar('9')));
    QTest::keyClick(Edit(), Qt::Key_Return);
    // The first 127 characters are the number; it lies beyond the maximum.
    EXPECT_EQ(sink_.values, std::vector<double>{1e15});
    EXPECT_EQ(Edit()->text(), "1e+15");
}

}  // namespace
