#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tone.h"

namespace orvane {

// A suppression band round the carrier. Every product position it holds has one
// canceling tone per phase set (element s belongs to phase set s).
class Band {
public:
    using Tones = std::vector<CancelingTone>;

    Band(double start, double stop, double level) : start_(start), stop_(stop), level_(level) {}
    virtual ~Band() = default;
    Band(const Band&) = default;
    Band& operator=(const Band&) = default;
    Band(Band&&) = default;
    Band& operator=(Band&&) = default;

    double Start() const { return start_; }  // Hz offset from the carrier
    double Stop() const { return stop_; }    // Hz offset from the carrier
    double Level() const { return level_; }  // required product level, dBc

    std::map<int32_t, Tones>& Products() { return products_; }
    const std::map<int32_t, Tones>& Products() const { return products_; }

private:
    std::map<int32_t, Tones> products_;
    double start_;
    double stop_;
    double level_;
};

}  // namespace orvane
