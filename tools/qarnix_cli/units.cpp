// Quantities in engineering units, read and written through the numeric entry
// control's value model, so the CLI and the desktop form speak the same units.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli.h"
#include "value_model.h"

namespace qarnix_cli {
namespace {

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool SameWord(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
    return true;
}

// The unit words each kind of quantity accepts after its number; a bare number
// is in the first.
const char* UnitWords(Unit unit) {
    switch (unit) {
        case Unit::kHz: return "Hz, kHz, MHz or GHz";
        case Unit::kDb: return "dB";
        case Unit::kDbm: return "dBm";
        case Unit::kDbc: return "dBc";
        case Unit::kDegrees: return "deg";
    }
    return "";
}

const char* KindName(Unit unit) {
    switch (unit) {
        case Unit::kHz: return "a frequency";
        case Unit::kDb: return "a level in dB";
        case Unit::kDbm: return "a power in dBm";
        case Unit::kDbc: return "a level in dBc";
        case Unit::kDegrees: return "an angle in degrees";
    }
    return "a number";
}

// The multiplier of a unit word, or 0 when the word is no unit of this kind.
double Multiplier(Unit unit, const std::string& word) {
    if (word.empty()) return 1.0;
    if (unit == Unit::kHz) {
        orvane::numeric::UnitTable units;
        units.Build(orvane::numeric::_FREQUENCY);
        for (size_t k = 0; k < units.Size(); ++k)
            if (SameWord(word, units.At(k).name)) return units.At(k).multiplier;
        return 0.0;
    }
    if (unit == Unit::kDegrees) return SameWord(word, "deg") || word == "\xC2\xB0" ? 1.0 : 0.0;
    // dBc and dBm levels may also be written in plain dB.
    return SameWord(word, UnitWords(unit)) || SameWord(word, "dB") ? 1.0 : 0.0;
}

}  // namespace

double ParseQuantity(const std::string& text, Unit unit, const std::string& what) {
    const std::string t = Trim(text);
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(t.c_str(), &end);
    const std::string word = Trim(end ? std::string(end) : "");
    const double multiplier = end == t.c_str() ? 0.0 : Multiplier(unit, word);
    const double value = number * multiplier;
    if (t.empty() || multiplier == 0.0 || errno == ERANGE || !std::isfinite(value))
        throw UsageError{"\"" + text + "\" is not " + KindName(unit) + " for " + what + " (a number, optionally with " +
                         UnitWords(unit) + ")"};
    return value;
}

std::string Quantity(double value, Unit unit) {
    if (unit == Unit::kHz) return Hz(value);
    return Format("%.6g %s", value, UnitWords(unit));
}

void CheckRange(const std::string& what, double value, double low, double high, Unit unit) {
    if (value < low || value > high)
        throw UsageError{what + " " + Quantity(value, unit) + " is outside the valid range " + Quantity(low, unit) +
                         " to " + Quantity(high, unit)};
}

void CheckCount(const std::string& what, long value, long low, long high) {
    if (value < low || value > high)
        throw UsageError{Format("%s %ld is outside the valid range %ld to %ld", what.c_str(), value, low, high)};
}

std::string Hz(double hz) {
    if (hz == 0) return "0 Hz";
    orvane::numeric::ValueModel model;
    model.SetUnitsType(orvane::numeric::_FREQUENCY);
    model.SetFormatMask("%.6g");
    model.SetValue(hz);
    return model.Text();
}

}  // namespace qarnix_cli
