#pragma once

#include <vector>

namespace orvane::numeric {

// Preferred values for sequenced stepping: the pattern holds mantissas (for
// example 1, 2, 5) that the expansion repeats in every decade of low .. high.
class StepSequence {
public:
    // Decades the expansion spans below or above a finite end when the other end
    // is open (low and resolution 0, or no upper end), so the list stays finite.
    // A range with two finite ends expands in full.
    static constexpr int kMaxDecades = 40;

    void SetRange(double low, double high, double resolution) {
        low_ = low;
        high_ = high;
        resolution_ = resolution;
    }
    // Inserts x after any equal values and rebuilds the expanded list.
    void Insert(double x);
    void Clear() {
        pattern_.clear();
        expanded_.clear();
    }
    const std::vector<double>& Pattern() const { return pattern_; }
    const std::vector<double>& Expanded() const { return expanded_; }

private:
    void Expand();

    std::vector<double> pattern_;
    std::vector<double> expanded_;
    double low_ = -1e15;
    double high_ = 1e15;
    double resolution_ = 0.0;
};

}  // namespace orvane::numeric
