/*
 * Builds the unit list for one family from fixed tables and answers lookups on it: matching a
 * typed word as a case-insensitive prefix, finding the default unit, and choosing the unit a
 * magnitude is shown in. Build replaces the list and must run before the queries. The constructor
 * runs it for the unitless family, and every accepted Build leaves at least one entry, so front()
 * and back() always have an entry to return.
 */
#include "unit_table.h"

namespace orvane::numeric {
namespace {

struct UnitDef {
    const char* name;
    double multiplier;
    bool isDefault;
};

// Unit names as the control's string table gives them (ids 108 .. 132).
const std::vector<UnitDef>& FamilyUnits(int32_t type) {
    static const std::vector<UnitDef> frequency = {
        {"Hz", 1, false}, {"kHz", 1e3, false}, {"MHz", 1e6, true}, {"GHz", 1e9, false}};
    static const std::vector<UnitDef> power = {{"nW", 1e-9, false}, {"uW", 1e-6, false},
                                               {"mW", 1e-3, false}, {"W", 1, true},
                                               {"kW", 1e3, false},  {"MW", 1e6, false}};
    static const std::vector<UnitDef> voltage = {
        {"nV", 1e-9, false}, {"uV", 1e-6, false}, {"mV", 1e-3, false}, {"V", 1, true}};
    static const std::vector<UnitDef> length = {
        {"nm", 1e-9, false}, {"cm", 1e-2, false}, {"m", 1, true}, {"km", 1e3, false}};
    static const std::vector<UnitDef> shortTime = {
        {"ns", 1e-9, false}, {"us", 1e-6, false}, {"ms", 1e-3, false}, {"s", 1, true}};
    static const std::vector<UnitDef> time = {{"s", 1, true}, {"min", 60, false}, {"h", 3600, false}};
    static const std::vector<UnitDef> none;
    switch (type) {
        case _FREQUENCY: return frequency;
        case _POWER: return power;
        case _VOLTAGE: return voltage;
        case _LENGTH: return length;
        case _SHORTTIME: return shortTime;
        case _TIME: return time;
        default: return none;
    }
}

// Only ASCII letters are folded.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void UnitTable::Add(const char* name, double multiplier, bool isDefault) {
    // Names are cut to kMaxName characters. The threshold starts equal to the multiplier, and
    // DisplayUnit compares magnitudes against it.
    entries_.push_back({std::string(name).substr(0, UnitEntry::kMaxName), multiplier, multiplier,
                        isDefault});
}

bool UnitTable::Build(int32_t type) {
    // The range check runs before clear(), so a refused type leaves the previous list in place.
    if (type < _NONE || type > _TIME) return false;
    entries_.clear();
    if (type == _NONE) {
        // The unitless family gets one nameless default entry whose multiplier is the current
        // scale factor, so a later scale change needs a rebuild to take effect.
        Add("", scaleFactor_, true);
        return true;
    }
    for (const UnitDef& u : FamilyUnits(type)) Add(u.name, u.multiplier, u.isDefault);
    return true;
}

const UnitEntry& UnitTable::DefaultUnit() const {
    for (const UnitEntry& e : entries_)
        if (e.isDefault) return e;
    return entries_.back();
}

const UnitEntry& UnitTable::DisplayUnit(double magnitude) const {
    // Tiny magnitudes, zero included, use the default unit instead of the smallest one, so zero on
    // the frequency list reads in MHz.
    if (magnitude <= 1e-10) return DefaultUnit();
    const UnitEntry* choice = &entries_.front();
    for (size_t k = 1; k < entries_.size(); ++k) {
        const UnitEntry& e = entries_[k];
        // Example on the time list, magnitude 5400: thresholds 1, 60 and 3600 are all at or below
        // it, and the largest wins, giving hours with mantissa 1.5. A later equal threshold never
        // replaces an earlier one.
        if (magnitude >= e.threshold && e.threshold > choice->threshold) choice = &e;
    }
    return *choice;
}

bool UnitTable::Matches(const std::string& word, const std::string& name) {
    // A word longer than the name cannot be its prefix; this check also keeps name[k] in bounds
    // below.
    if (word.size() > name.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (Lower(word[k]) != Lower(name[k])) return false;
    return true;
}

const UnitEntry* UnitTable::FindMatch(const std::string& word) const {
    for (const UnitEntry& e : entries_)
        if (Matches(word, e.name)) return &e;
    return nullptr;
}

size_t UnitTable::CountMatches(const std::string& word) const {
    size_t n = 0;
    for (const UnitEntry& e : entries_) n += Matches(word, e.name) ? 1 : 0;
    return n;
}

}  // namespace orvane::numeric
