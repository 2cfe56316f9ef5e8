#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <vector>

#include "tone.h"

namespace orvane {

// The tone table of one phase set, in ascending index order, with a map from tone
// index to table position. A value: copying a set copies its tones.
class Signal {
public:
    Signal() = default;
    virtual ~Signal() = default;
    Signal(const Signal&) = default;
    Signal& operator=(const Signal&) = default;
    Signal(Signal&&) = default;
    Signal& operator=(Signal&&) = default;

    size_t Size() const { return tones_.size(); }
    SignalTone& At(size_t position) { return tones_[position]; }
    const SignalTone& At(size_t position) const { return tones_[position]; }
    SignalTone* Find(int32_t index);
    const SignalTone* Find(int32_t index) const;

    void Add(const SignalTone& tone);
    void Reserve(size_t n) { tones_.reserve(n); }
    // Re-reads every tone's index into the map after the indices changed.
    void Reindex();

private:
    std::vector<SignalTone> tones_;
    std::map<int32_t, size_t> positionOfIndex_;
};

}  // namespace orvane
