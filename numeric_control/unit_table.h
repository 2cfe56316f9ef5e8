#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::numeric {

// Unit families of the numeric entry control.
enum _typeUnits : int32_t {
    _NONE = 0,
    _FREQUENCY = 1,
    _POWER = 2,
    _VOLTAGE = 3,
    _LENGTH = 4,
    _SHORTTIME = 5,
    _TIME = 6,
};

struct UnitEntry {
    static constexpr size_t kMaxName = 63;

    std::string name;         // as shown and as matched; empty for the unitless entry
    double multiplier = 1.0;  // base units per one of this unit
    double threshold = 1.0;   // smallest magnitude shown in this unit (= multiplier)
    bool isDefault = false;   // assumed when typed text carries no unit
};

// The units of one family, in the order that matching and display selection use.
class UnitTable {
public:
    UnitTable() { Build(_NONE); }

    // Rebuilds the table for a family; false (table unchanged) for an unknown one.
    bool Build(int32_t type);
    // The unitless family's single entry multiplies by this factor.
    void SetScaleFactor(double factor) { scaleFactor_ = factor; }
    double ScaleFactor() const { return scaleFactor_; }

    size_t Size() const { return entries_.size(); }
    const UnitEntry& At(size_t k) const { return entries_[k]; }
    // The first default unit, or the last unit when none is marked.
    const UnitEntry& DefaultUnit() const;
    // The unit with the largest threshold not above magnitude (the first unit when
    // below all; the default unit for magnitudes at or below 1e-10).
    const UnitEntry& DisplayUnit(double magnitude) const;
    // First unit the word matches, or null.
    const UnitEntry* FindMatch(const std::string& word) const;
    size_t CountMatches(const std::string& word) const;

    // The word is a case-insensitive prefix of the name (an empty word matches all).
    static bool Matches(const std::string& word, const std::string& name);

private:
    void Add(const char* name, double multiplier, bool isDefault);

    std::vector<UnitEntry> entries_;
    double scaleFactor_ = 1.0;
};

}  // namespace orvane::numeric
