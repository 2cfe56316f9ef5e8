#pragma once

#include <cstdint>
#include <string>

#include "step_sequence.h"
#include "unit_table.h"

namespace orvane::numeric {

// One floating-point value with limits, resolution, an engineering unit and
// stepping, formatted for display and parsed from typed text. Knows nothing of
// windows: the numeric entry control owns one and drives it.
//
// The value is held in base units (Hz, W, V, m, s, or the owner's unit when the
// family is _NONE); the display shows value / unit multiplier, then the unit.
class ValueModel {
public:
    static constexpr size_t kMaxNumberText = 127;  // characters of the formatted number

    ValueModel() = default;
    virtual ~ValueModel() = default;

    virtual bool StepUp();
    virtual bool StepDown();
    // Whether the unit part of typed text is acceptable.
    virtual bool Accepts(const std::string& text) const;
    // Stores the limits and hands them to the sequence; neither clamps nor expands.
    virtual void SetLimits(double minimum, double maximum);
    // Parses "number [unit]"; text without a number, or with an unknown unit,
    // leaves the value as it was and rebuilds the display text from it.
    virtual void SetFromText(const std::string& text);
    // Clamps, quantises, chooses the display unit and reformats.
    virtual void SetValue(double x);
    virtual bool AcceptsUnitSuffix(const std::string& suffix) const;
    virtual void Format(double mantissa, const UnitEntry& unit);

    bool InRange(double x) const { return minimum_ <= x && x <= maximum_; }
    void SetStepSize(double x) { stepSize_ = x; }
    void SetResolution(double x) { resolution_ = x; }
    void SetUnitsType(int32_t type);
    void SetScaleFactor(double x);
    void SetFormatMask(const std::string& mask) { formatMask_ = mask; }
    void SetUseSequencing(bool on) { useSequencing_ = on; }
    void ClearSequence() { sequence_.Clear(); }
    void InsertIntoSequence(double x) { sequence_.Insert(x); }

    double Value() const { return displayMultiplier_ * mantissa_; }
    double StoredValue() const { return value_; }
    double Mantissa() const { return mantissa_; }
    double DisplayMultiplier() const { return displayMultiplier_; }
    const std::string& Text() const { return text_; }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double StepSize() const { return stepSize_; }
    double Resolution() const { return resolution_; }
    int32_t UnitsType() const { return unitsType_; }
    const std::string& FormatMask() const { return formatMask_; }
    bool UseSequencing() const { return useSequencing_; }
    const UnitTable& Units() const { return units_; }
    const StepSequence& Sequence() const { return sequence_; }

private:
    bool TryStep(double candidate);

    double value_ = 0.0;
    double mantissa_ = 0.0;
    double displayMultiplier_ = 1.0;
    double minimum_ = -1e15;
    double maximum_ = 1e15;
    double stepSize_ = 1.0;
    double resolution_ = 0.0;
    std::string text_;
    int32_t unitsType_ = _NONE;
    UnitTable units_;
    std::string formatMask_ = "%g";
    StepSequence sequence_;
    bool useSequencing_ = false;
};

// Reads "number word" as the C conversion "%lf%s" does. False when the text does
// not begin with a number; the word is empty when none follows.
bool ReadNumberAndWord(const std::string& text, double& number, std::string& word);

// The mask when it holds exactly one floating conversion and otherwise literal
// text ("%%" allowed); "%g" for any other mask.
std::string SafeFormatMask(const std::string& mask);

}  // namespace orvane::numeric
