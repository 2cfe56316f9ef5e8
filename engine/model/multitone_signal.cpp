/*
 * Stores one phase set's tones in a vector and finds them by tone index through a map to vector
 * positions. Add appends a tone and records its new position; after indices are rewritten, Reindex
 * must rebuild the map.
 */
#include "multitone_signal.h"

namespace orvane {

SignalTone* Signal::Find(int32_t index) {
    auto it = positionOfIndex_.find(index);
    return it == positionOfIndex_.end() ? nullptr : &tones_[it->second];
}

const SignalTone* Signal::Find(int32_t index) const {
    auto it = positionOfIndex_.find(index);
    return it == positionOfIndex_.end() ? nullptr : &tones_[it->second];
}

void Signal::Add(const SignalTone& tone) {
    positionOfIndex_[tone.Index()] = tones_.size();
    tones_.push_back(tone);
}

void Signal::Reindex() {
    positionOfIndex_.clear();
    for (size_t k = 0; k < tones_.size(); ++k) positionOfIndex_[tones_[k].Index()] = k;
}

}  // namespace orvane
