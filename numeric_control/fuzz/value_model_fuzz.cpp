// libFuzzer target: typed text and format masks through the value model.
// Input: one byte for the unit family, then "text\nmask".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "value_model.h"

using namespace orvane::numeric;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t type = data[0] % 8;  // 7 is an unknown family
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\n');
    const std::string text = rest.substr(0, split);
    const std::string mask = split == std::string::npos ? "%g" : rest.substr(split + 1);

    ValueModel m;
    m.SetUnitsType(type);
    m.SetLimits(-1e6, 1e9);
    m.SetFormatMask(mask);
    m.SetValue(0);
    m.Accepts(text);
    m.SetFromText(text);
    // The value stays a number inside the limits, the display bounded.
    if (std::isnan(m.Value()) || m.Value() < -1e6 * (1 + 1e-12) || m.Value() > 1e9 * (1 + 1e-12))
        std::abort();
    if (m.Text().size() > ValueModel::kMaxNumberText + 1 + UnitEntry::kMaxName) std::abort();
    m.SetUseSequencing(data[0] & 8);
    m.InsertIntoSequence(m.Value());
    m.StepUp();
    m.StepDown();
    return 0;
}
