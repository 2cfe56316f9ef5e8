#include "step_sequence.h"

#include <algorithm>
#include <cmath>

namespace orvane::numeric {

void StepSequence::Insert(double x) {
    pattern_.insert(std::upper_bound(pattern_.begin(), pattern_.end(), x), x);
    Expand();
}

void StepSequence::Expand() {
    expanded_.clear();
    if (pattern_.empty()) return;
    if ((low_ < 0 && high_ > 0) || (low_ > 0 && high_ < 0)) {
        expanded_ = pattern_;
        return;
    }
    double start = std::log10(std::max(low_, resolution_));
    double end = std::log10(high_);
    if (std::isnan(end) || end == -HUGE_VAL) end = -HUGE_VAL;  // no positive upper end
    // Only an open end is capped: a finite range expands in full (doubles span
    // about 630 decades, so the list stays finite).
    const bool openStart = !std::isfinite(start);
    const bool openEnd = std::isinf(end) && end > 0;
    if (openStart) start = end - kMaxDecades;
    if (openEnd) end = start + kMaxDecades;

    if (resolution_ != 0 && resolution_ > low_) expanded_.push_back(low_);
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    for (int k = static_cast<int>(std::trunc(start)); k <= end; ++k) {
        for (double p : pattern_) {
            const double v = std::pow(10.0, k) * p;
            if (low_ <= v && v <= high_) expanded_.push_back(v);
        }
    }
}

}  // namespace orvane::numeric
