#include "waveform.h"

#include <algorithm>
#include <cmath>

namespace orvane {

Waveform::Waveform(uint32_t length, std::string name)
    : name_(std::move(name)), i_(length, 0.0), q_(length, 0.0), markers_(length, 0) {}

Waveform::Waveform(uint32_t length, std::string name, Uninitialised)
    : name_(std::move(name)), i_(length), q_(length), markers_(length) {}

Waveform Waveform::ForOverwrite(uint32_t length, std::string name) {
    return Waveform(length, std::move(name), Uninitialised{});
}

void Waveform::SetMarker(uint32_t n, int marker, bool on) {
    if (marker != 1 && marker != 2) return;
    // Marker 1 maps to bit 0 and marker 2 to bit 1, so turning marker 2 on in a byte of 0x01 gives
    // 0x03. Any other marker number is ignored, and GetMarker reports it as off.
    const uint8_t bit = static_cast<uint8_t>(1u << (marker - 1));
    if (on)
        markers_[n] |= bit;
    else
        markers_[n] &= static_cast<uint8_t>(~bit);
}

bool Waveform::GetMarker(uint32_t n, int marker) const {
    if (marker != 1 && marker != 2) return false;
    return (markers_[n] >> (marker - 1)) & 1u;
}

void Waveform::Prepend(const Waveform& other) {
    i_.insert(i_.begin(), other.i_.begin(), other.i_.end());
    q_.insert(q_.begin(), other.q_.begin(), other.q_.end());
    markers_.insert(markers_.begin(), other.markers_.begin(), other.markers_.end());
}

void Waveform::Append(const Waveform& other) {
    i_.insert(i_.end(), other.i_.begin(), other.i_.end());
    q_.insert(q_.end(), other.q_.begin(), other.q_.end());
    markers_.insert(markers_.end(), other.markers_.begin(), other.markers_.end());
}

void Waveform::AddWaveform(const Waveform& other) {
    // Only the overlap is summed: adding a 3-sample waveform to a 5-sample one changes samples 0
    // to 2 and leaves the length and markers as they are.
    const size_t n = std::min(i_.size(), other.i_.size());
    for (size_t k = 0; k < n; ++k) {
        i_[k] += other.i_[k];
        q_[k] += other.q_[k];
    }
}

double Waveform::PeakComponent() const {
    double peak = 0.0;
    for (size_t k = 0; k < i_.size(); ++k)
        peak = std::max({peak, std::fabs(i_[k]), std::fabs(q_[k])});
    return peak;
}

void Waveform::ScaleBy(double factor) {
    for (size_t k = 0; k < i_.size(); ++k) {
        i_[k] *= factor;
        q_[k] *= factor;
    }
}

}  // namespace orvane
