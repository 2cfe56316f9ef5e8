// Under a German locale: the control shows and reads decimal commas, while the
// engine in the same process and thread writes setup files with points.
#include <fstream>
#include <sstream>

#include <QTest>

#include "dravix/zef.h"
#include "numeron_fixture.h"

namespace {

TEST_F(NumeronTest, DecimalCommaInTheControlPointsInTheSetupFile) {
    ASSERT_EQ(control_->put_UnitsType(1), S_OK);
    ASSERT_EQ(control_->put_Value(2.5e9), S_OK);
    EXPECT_EQ(Text(), "2,5 GHz");

    ZefOpen();
    ZefNewFile();
    ZefSetSpacing(1500.5);
    const std::string path = folder_ + "/locale.zef";
    // Saved from inside the control's event, where its conventions are in force.
    struct SavingSink : ValueSink {
        std::string path;
        bool saved = false;
        HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, UINT* argError) override {
            saved = ZefSaveFile(path.c_str());
            return ValueSink::Invoke(id, iid, lcid, flags, params, result, exception, argError);
        }
    } saving;
    saving.path = path;
    DWORD cookie = 0;
    ASSERT_EQ(point_->Advise(&saving, &cookie), S_OK);

    QLineEdit* edit = Edit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "1,5 kHz");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(sink_.values, std::vector<double>{1500});
    EXPECT_EQ(edit->text(), "1,5 kHz");
    point_->Unadvise(cookie);
    ASSERT_TRUE(saving.saved);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("1500.5"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("1500,5"), std::string::npos);
    ZefClose();
}

}  // namespace
