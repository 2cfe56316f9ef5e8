// The property page over two selected controls.
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QRadioButton>
#include <QTest>

#include "numeron_fixture.h"
#include "numeron_properties.h"

namespace {

using orvane::numeric::NumeronProperties;

// Adds a second control, made directly from its CLSID with step size 7, so the page edits two
// controls whose properties differ.
class NumeronPage : public NumeronTest {
protected:
    void SetUp() override {
        NumeronTest::SetUp();
        ASSERT_EQ(CoCreateInstance(&CLSID_Numeron, nullptr, CLSCTX_INPROC_SERVER, &IID_INumeron,
                                   reinterpret_cast<void**>(&second_)),
                  S_OK);
        ASSERT_EQ(second_->put_StepSize(7), S_OK);
        // The page receives both controls and shows the values of the first one listed.
        page_ = new NumeronProperties({control_, second_});
        page_->show();
        // Waits until the page is exposed so that the clicks and key events sent later reach its
        // widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_));
    }
    void TearDown() override {
        // The page goes before second_ is released and before the base TearDown releases the first
        // control.
        delete page_;
        second_->Release();
        NumeronTest::TearDown();
    }
    template <typename W>
    W* Field(const char* id) {
        return page_->findChild<W*>(id);
    }
    // Selecting all first makes the typed text replace the field's contents; the focus is not
    // moved.
    void Retype(const char* id, const QString& text) {
        auto* edit = Field<QLineEdit>(id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    INumeron* second_ = nullptr;
    NumeronProperties* page_ = nullptr;
};

TEST_F(NumeronPage, ShowsTheFirstControlAndEnablesByChoice) {
    EXPECT_EQ(page_->windowTitle(), "Numeron Properties");
    EXPECT_TRUE(Field<QRadioButton>("211")->isChecked());  // arbitrary units
    EXPECT_TRUE(Field<QLineEdit>("225")->isEnabled());
    EXPECT_EQ(Field<QLineEdit>("216")->text(), "%g");
    EXPECT_EQ(Field<QLineEdit>("220")->text(), "-1e+15");
    EXPECT_EQ(Field<QLineEdit>("229")->text(), "<no label>");
    EXPECT_TRUE(Field<QRadioButton>("224")->isChecked());
    // Choosing another radio button disables a field that depends on it: 204 turns off 225, and
    // 223 turns off 222.
    Field<QRadioButton>("204")->click();
    EXPECT_FALSE(Field<QLineEdit>("225")->isEnabled());
    Field<QRadioButton>("223")->click();
    EXPECT_FALSE(Field<QLineEdit>("222")->isEnabled());
}

// Value 5 is written before Minimum 10, so both controls end at 10, and step size 7 stays on the
// second control because its field was never edited.
TEST_F(NumeronPage, ApplyWritesOnlyTheChangedPropertiesToEverySelectedControl) {
    Field<QRadioButton>("204")->click();  // frequency
    Retype("219", "5");        // Value first ...
    Retype("220", "10");       // ... then Minimum, which raises it
    Retype("229", "Carrier");
    Field<QCheckBox>("213")->click();  // disabled
    ASSERT_TRUE(page_->Apply());
    for (INumeron* c : {control_, second_}) {
        LONG l = -1;
        double d = -1;
        EXPECT_EQ(c->get_UnitsType(&l), S_OK);
        EXPECT_EQ(l, 1);
        EXPECT_EQ(c->GetValue(&d), S_OK);
        EXPECT_EQ(d, 10);
        EXPECT_EQ(c->get_Enabled(&l), S_OK);
        EXPECT_EQ(l, 0);
        BSTR caption = nullptr;
        c->get_LabelCaption(&caption);
        EXPECT_EQ(orvane::automation::BstrText(caption), "Carrier");
        SysFreeString(caption);
    }
    double step = 0;
    EXPECT_EQ(second_->get_StepSize(&step), S_OK);
    EXPECT_EQ(step, 7);  // untouched on the page: left as it was
    // No ValueChanged reaches the sink on the first control when the page applies its changes.
    EXPECT_TRUE(sink_.values.empty());
}

TEST_F(NumeronPage, ANumberFieldThatIsNoNumberWritesNothing) {
    Retype("220", "low");
    Retype("229", "Spacing");
    // Apply shows a message box and blocks in it; this zero-delay timer runs inside that box's
    // event loop and accepts it, so Apply can return.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->accept();
    });
    // One field that is not a number stops the whole Apply, so the valid caption typed beside it
    // is never written.
    EXPECT_FALSE(page_->Apply());
    BSTR caption = nullptr;
    control_->get_LabelCaption(&caption);
    EXPECT_EQ(orvane::automation::BstrText(caption), "<no label>");
    SysFreeString(caption);
}

}  // namespace
