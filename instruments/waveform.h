#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// An allocator whose elements start uninitialised, for sample arrays that are
// filled right after they are made (a segment of millions of samples is not
// zeroed first for nothing).
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T>
using SampleVector = std::vector<T, UninitialisedAllocator<T>>;

// One I/Q segment for the generator's ARB, with one marker byte per sample
// (bit 0 marker 1, bit 1 marker 2). Samples are full scale at +-1.0.
class Waveform {
public:
    // All samples and marker bytes zero.
    Waveform(uint32_t length, std::string name);
    // Samples and marker bytes left for the caller to fill, every one of them.
    static Waveform ForOverwrite(uint32_t length, std::string name);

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
    const SampleVector<double>& I() const { return i_; }
    const SampleVector<double>& Q() const { return q_; }
    // For filling samples in bulk (synthesis).
    double* MutableI() { return i_.data(); }
    double* MutableQ() { return q_.data(); }
    uint8_t* MutableMarkers() { return markers_.data(); }

    // marker is 1 or 2.
    void SetMarker(uint32_t n, int marker, bool on);
    bool GetMarker(uint32_t n, int marker) const;
    const SampleVector<uint8_t>& Markers() const { return markers_; }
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
    struct Uninitialised {};
    Waveform(uint32_t length, std::string name, Uninitialised);

    SampleVector<double> i_;
    SampleVector<double> q_;
    SampleVector<uint8_t> markers_;
};

}  // namespace orvane
