/*
 * Keeps one value in base units and carries it through limits, resolution and a display unit into
 * formatted text, and parses typed text back the same way. SetValue is the one path that changes
 * the value and rebuilds the text; SetFromText, stepping and the bad-input fallbacks all end
 * there. The owned unit table and step sequence are updated by the setters. Format vets the printf
 * mask through SafeFormatMask on every call before snprintf sees it.
 */
#include "value_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace orvane::numeric {

bool ReadNumberAndWord(const std::string& text, double& number, std::string& word) {
    // Longer than any unit name, so a word cut here can match no unit.
    char buffer[128] = "";
    double n = 0.0;
    // sscanf returns a negative value on blank text and 0 when no number leads, and both are
    // refused. A number with nothing after it leaves the buffer empty.
    const int read = std::sscanf(text.c_str(), "%lf%127s", &n, buffer);
    if (read < 1) return false;
    number = n;
    word = buffer;
    return true;
}

namespace {

// strchr also finds the terminator; a NUL is never one of the characters.
bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Width or precision digits at k. Anything wider than the display text is refused:
// it would only be cut, and a huge precision makes printf allocate gigabytes.
bool ReadFieldNumber(const std::string& mask, size_t& k) {
    int value = 0;
    while (k < mask.size() && mask[k] >= '0' && mask[k] <= '9') {
        value = value * 10 + (mask[k++] - '0');
        // Stops as soon as the value passes kMaxNumberText, so "%200f" is refused at its third
        // digit and the int never overflows.
        if (value > static_cast<int>(ValueModel::kMaxNumberText)) return false;
    }
    return true;
}

}  // namespace

std::string SafeFormatMask(const std::string& text) {
    // printf sees the mask only up to its first NUL.
    const std::string mask = text.substr(0, text.find('\0'));
    int conversions = 0;
    for (size_t k = 0; k < mask.size(); ++k) {
        if (mask[k] != '%') continue;
        // A doubled percent is a literal and is skipped whole. A lone percent at the end falls
        // through to the conversion check and fails.
        if (++k < mask.size() && mask[k] == '%') continue;
        while (k < mask.size() && IsOneOf(mask[k], "-+ #0'")) ++k;
        // A star is not a digit, so a width taken from the arguments reaches the conversion check
        // and fails.
        if (!ReadFieldNumber(mask, k)) return "%g";
        if (k < mask.size() && mask[k] == '.' && !ReadFieldNumber(mask, ++k)) return "%g";
        if (k < mask.size() && mask[k] == 'l') ++k;  // no effect on a double
        // Only floating conversions pass, matching the single double that snprintf receives; "%d"
        // gives "%g".
        if (k >= mask.size() || !IsOneOf(mask[k], "eEfFgGaA")) return "%g";
        ++conversions;
    }
    // Example: "%.3f V" has one conversion and is kept; "%f to %f" has two and becomes "%g".
    return conversions == 1 ? mask : "%g";
}

void ValueModel::SetUnitsType(int32_t type) {
    unitsType_ = type;
    units_.Build(type);
}

void ValueModel::SetScaleFactor(double x) {
    units_.SetScaleFactor(x);
    // Only the unitless list uses the factor, so for other families the factor takes effect once
    // they switch back to _NONE.
    if (unitsType_ == _NONE) units_.Build(_NONE);
}

void ValueModel::SetLimits(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // The sequence always gets the range in order; the stored limits keep the caller's order.
    sequence_.SetRange(std::min(minimum, maximum), std::max(minimum, maximum), resolution_);
}

void ValueModel::SetValue(double x) {
    double candidate = x;
    // NaN takes the minimum.
    if (std::isnan(x) || x <= minimum_)
        candidate = minimum_;
    else if (x >= maximum_)
        candidate = maximum_;

    if (resolution_ != 0.0) {
        if (resolution_ >= 1.0) {
            // Example with resolution 5: 12 becomes floor(2.4) * 5 = 10. Values are floored, not
            // rounded.
            candidate = std::floor(candidate / resolution_) * resolution_;
        } else {
            const double inverse = 1.0 / resolution_;
            // Example with resolution 0.01: inverse is 100, and 1.2345 becomes floor(123.45) / 100
            // = 1.23.
            candidate = std::floor(candidate * inverse) / inverse;
        }
    }
    value_ = candidate;

    // Example on the frequency list: 2.5e6 picks MHz, mantissa 2.5, and the default mask gives
    // "2.5 MHz".
    const UnitEntry& unit = units_.DisplayUnit(std::fabs(value_));
    displayMultiplier_ = unit.multiplier;
    mantissa_ = value_ / displayMultiplier_;
    Format(mantissa_, unit);
}

void ValueModel::Format(double mantissa, const UnitEntry& unit) {
    char buffer[kMaxNumberText + 1];
    std::snprintf(buffer, sizeof buffer, SafeFormatMask(formatMask_).c_str(), mantissa);
    text_ = buffer;
    if (!unit.name.empty()) text_ += " " + unit.name;
}

void ValueModel::SetFromText(const std::string& text) {
    double number = 0.0;
    std::string word;
    if (!ReadNumberAndWord(text, number, word)) {
        // Passing the current value back through SetValue restores the display text after
        // unreadable input.
        SetValue(Value());
        return;
    }
    double value;
    if (unitsType_ != _NONE && !word.empty()) {
        const UnitEntry* unit = units_.FindMatch(word);
        // The word is matched as a prefix in list order, so "3 k" on the frequency list gives
        // 3000. An unknown word keeps the current value.
        value = unit ? number * unit->multiplier : Value();
    } else {
        // Without a unit word, or for the unitless family, the number is in the default unit: "3"
        // on the frequency list is 3e6, and on _NONE it is multiplied by the scale factor.
        value = number * units_.DefaultUnit().multiplier;
    }
    SetValue(value);
}

bool ValueModel::AcceptsUnitSuffix(const std::string& suffix) const {
    // An empty or ambiguous prefix matches several units and is refused. On the voltage list "m"
    // matches only mV and is accepted.
    if (unitsType_ != _NONE) return units_.CountMatches(suffix) == 1;
    std::istringstream words(formatMask_);
    std::string first, second;
    words >> first >> second;
    // The unitless family takes its unit from the mask's second word: with "%.2f V", the suffixes
    // "" and "V" pass and "x" does not.
    return second.compare(0, suffix.size(), suffix) == 0 && suffix.size() <= second.size();
}

bool ValueModel::Accepts(const std::string& text) const {
    double number = 0.0;
    std::string word;
    ReadNumberAndWord(text, number, word);
    return AcceptsUnitSuffix(word);
}

bool ValueModel::TryStep(double candidate) {
    // A step that would leave the limits is refused, not clamped.
    if (!InRange(candidate)) return false;
    SetValue(candidate);
    return true;
}

bool ValueModel::StepUp() {
    if (!useSequencing_) return TryStep(value_ + stepSize_);
    const auto& list = sequence_.Expanded();
    if (list.empty()) return false;
    double candidate = list.back();
    // Takes the first entry above the value in list order; if none is above, the last entry is
    // used.
    for (double v : list) {
        if (v > value_) {
            candidate = v;
            break;
        }
    }
    // A step that would land on the current value is refused.
    return candidate != value_ && TryStep(candidate);
}

bool ValueModel::StepDown() {
    if (!useSequencing_) return TryStep(value_ - stepSize_);
    const auto& list = sequence_.Expanded();
    if (list.empty()) return false;
    double candidate = list.front();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it < value_) {
            candidate = *it;
            break;
        }
    }
    return candidate != value_ && TryStep(candidate);
}

}  // namespace orvane::numeric
