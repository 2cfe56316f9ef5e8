#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// One I/Q segment for the generator's ARB, with one marker byte per sample
// (bit 0 marker 1, bit 1 marker 2). Samples are full scale at +-1.0.
class Waveform {
public:
    Waveform(uint32_t length, std::string name);

    const std::string& Name() const { return name_; }
    uint32_t Length() const { return static_cast<uint32_t>(i_.size()); }

    void SetI(uint32_t n, double v) { i_[n] = v; }
    void SetQ(uint32_t n, double v) { q_[n] = v; }
    double GetI(uint32_t n) const { return i_[n]; }
    double GetQ(uint32_t n) const { return q_[n]; }
    void AddIQ(uint32_t n, double i, double q) {
        i_[n] += i;
        q_[n] += q;
    }
    const std::vector<double>& I() const { return i_; }
    const std::vector<double>& Q() const { return q_; }

    // marker is 1 or 2.
    void SetMarker(uint32_t n, int marker, bool on);
    bool GetMarker(uint32_t n, int marker) const;
    const std::vector<uint8_t>& Markers() const { return markers_; }
    bool HasMarkers() const { return !markers_.empty(); }

    // other's samples in front of / behind this waveform's.
    void Prepend(const Waveform& other);
    void Append(const Waveform& other);
    // Sample-wise sum over the samples both waveforms have.
    void AddWaveform(const Waveform& other);
    // Largest |I| or |Q| (per component, not the magnitude); 0 when empty.
    double PeakComponent() const;
    void ScaleBy(double factor);

private:
    std::string name_;
    std::vector<double> i_;
    std::vector<double> q_;
    std::vector<uint8_t> markers_;
};

}  // namespace orvane
