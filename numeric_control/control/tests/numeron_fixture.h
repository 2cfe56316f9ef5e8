/*
 * A gtest fixture that points the automation registry at a fresh temporary folder, loads and
 * registers the control library, creates the control by its ProgID and connects a ValueSink to its
 * event connection point. Window() builds the host and the control's widget on first use, and
 * Edit, Caption and Spin all go through it, so asking for any part creates the window. TearDown
 * undoes SetUp in reverse: the host window, then the advise, then the control, and last the
 * folder.
 */
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "stack_dispatch.h"
#include "numeron.h"
#include "test_values.h"
#include "text.h"

// Records ValueChanged.
class ValueSink : public StackDispatch {
public:
    ValueSink() : StackDispatch(DIID__INumeronEvents) {}
    std::vector<double> values;

    HRESULT Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Only dispatch id 1 with exactly one VT_R8 argument is recorded; any other call returns
        // DISP_E_MEMBERNOTFOUND and leaves values unchanged.
        if (id != 1 || !params || params->cArgs != 1 || params->rgvarg[0].vt != VT_R8) return DISP_E_MEMBERNOTFOUND;
        values.push_back(params->rgvarg[0].dblVal);
        return S_OK;
    }
};

// A control made by its ProgID from a temporary registry, with a sink on its
// event; `Window()` makes its widget on demand.
class NumeronTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/numeron-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        ::setenv("ORVANE_AUTOMATION_REGISTRY", (folder_ + "/registry").c_str(), 1);
        void* library = ::dlopen(KELNUMERON_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << ::dlerror();
        auto registerServer = reinterpret_cast<HRESULT (*)()>(::dlsym(library, "DllRegisterServer"));
        ASSERT_EQ(registerServer(), S_OK);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(orvane::automation::Utf16(NUMERON_PROGID).c_str(), &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER, &IID_INumeron,
                                   reinterpret_cast<void**>(&control_)),
                  S_OK);
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__INumeronEvents, &point_), S_OK);
        // The container is needed only to find the connection point, and point_ holds its own
        // reference.
        container->Release();
        ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    }
    void TearDown() override {
        delete host_;  // the window goes first; it holds a reference to the control
        host_ = nullptr;
        // point_ stays null when SetUp stops before FindConnectionPoint, so there is then nothing
        // to unadvise.
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
        }
        if (control_) control_->Release();
        // Removes the registry and any file a test wrote into the folder, such as the setup file
        // in the locale test.
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // The control's window in a shown top-level host.
    QWidget* Window() {
        // The widget is cached, so host_ and CreateWidget are made only once per test.
        if (widget_) return widget_;
        host_ = new QWidget;
        INumeronWindow* window = nullptr;
        EXPECT_EQ(control_->QueryInterface(IID_INumeronWindow, reinterpret_cast<void**>(&window)), S_OK);
        void* made = nullptr;
        EXPECT_EQ(window->CreateWidget(host_, &made), S_OK);
        window->Release();
        widget_ = static_cast<QWidget*>(made);
        host_->resize(400, 60);
        host_->show();
        host_->activateWindow();
        // Lets show and activation take effect before a test checks visibility or focus.
        QApplication::processEvents();
        return widget_;
    }
    QLineEdit* Edit() { return Window()->findChild<QLineEdit*>("202"); }
    QLabel* Caption() { return Window()->findChild<QLabel*>("201"); }
    QWidget* Spin() { return Window()->findChild<QWidget*>("203"); }

    double Value() {
        // The -1 start value is what a test sees if get_Value fails.
        double v = -1;
        EXPECT_EQ(control_->get_Value(&v), S_OK);
        return v;
    }
    std::string Text() {
        BSTR text = nullptr;
        EXPECT_EQ(control_->GetValueAsText(&text), S_OK);
        std::string s = orvane::automation::BstrText(text);
        SysFreeString(text);
        return s;
    }

    std::string folder_;
    INumeron* control_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    ValueSink sink_;
    QWidget* host_ = nullptr;
    QWidget* widget_ = nullptr;
};
