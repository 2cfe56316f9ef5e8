// Frequencies in engineering units, by the numeric entry control's value model.
#include "cli.h"
#include "value_model.h"

namespace qarnix_cli {

std::string Hz(double hz) {
    orvane::numeric::ValueModel model;
    model.SetUnitsType(orvane::numeric::_FREQUENCY);
    model.SetFormatMask("%.6g");
    model.SetValue(hz);
    return model.Text();
}

}  // namespace qarnix_cli
