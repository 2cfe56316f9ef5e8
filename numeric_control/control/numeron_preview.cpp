// numeron-preview: a window with a few numeric entry controls, for looking at
// the control as a user sees it (not installed).
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "numeron_control.h"
#include "numeron_properties.h"
#include "text.h"

using orvane::automation::NewBstr;

namespace {

orvane::numeric::CNumeron* g_first = nullptr;

QWidget* Add(QWidget* host, QLayout* layout, const char* caption, LONG units, double value, bool enabled) {
    auto* control = new orvane::numeric::CNumeron();
    if (!g_first) g_first = control;
    BSTR text = NewBstr(std::string(caption));
    control->put_LabelCaption(text);
    SysFreeString(text);
    control->put_UnitsType(units);
    control->put_Value(value);
    void* widget = nullptr;
    control->CreateWidget(host, &widget);
    if (!enabled) control->Disable();
    control->Release();  // the window keeps it
    layout->addWidget(static_cast<QWidget*>(widget));
    return static_cast<QWidget*>(widget);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Numeron preview");
    auto* layout = new QVBoxLayout(&window);
    Add(&window, layout, "Carrier", 1, 2.14e9, true);
    Add(&window, layout, "Tone spacing", 1, 100e3, true);
    Add(&window, layout, "Marker length", 5, 1e-6, true);
    Add(&window, layout, "Disabled", 0, 42, false);
    layout->addWidget(new QPushButton("OK"));
    window.show();
    // --page: the property page over the first control as well.
    if (argc > 1 && std::string(argv[1]) == "--page") {
        auto* page = new orvane::numeric::NumeronProperties({g_first});
        page->show();
    }
    return app.exec();
}
