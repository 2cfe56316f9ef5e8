#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace orvane::fft {

// Complex samples in memory aligned as FFTW's SIMD code wants it; every buffer
// has the same alignment, so any buffer can be used with any cached plan.
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(size_t n);  // zero-filled; throws std::bad_alloc
    // Samples left for the caller to fill (a transform's output).
    static Buffer Uninitialised(size_t n);
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    size_t Size() const { return size_; }
    std::complex<double>* Data() { return data_; }
    const std::complex<double>* Data() const { return data_; }
    std::complex<double>& operator[](size_t k) { return data_[k]; }
    const std::complex<double>& operator[](size_t k) const { return data_[k]; }
    void Zero();

private:
    struct Raw {};
    Buffer(size_t n, Raw);

    std::complex<double>* data_ = nullptr;
    size_t size_ = 0;
};

enum class Direction { kForward, kBackward };

// A one-dimensional complex transform of one size, unnormalised, out of place,
// planned in estimate mode (no trial transforms). Plans are shared: the same size
// and direction asked for again returns the cached plan. Executing is safe from
// several threads at once on different buffers.
class Plan {
public:
    // Forward: X[k] = sum x[n] e^(-j 2 pi k n / N); backward: e^(+j ...).
    static std::shared_ptr<const Plan> Get(size_t n, Direction direction);

    size_t Size() const { return size_; }
    // in and out must be Buffers of Size() samples, and distinct.
    void Execute(const Buffer& in, Buffer& out) const;

    struct Handle;
    Plan(size_t n, std::unique_ptr<Handle> handle);
    ~Plan();

private:
    size_t size_;
    std::unique_ptr<Handle> handle_;
};

// Convenience: the backward transform of `spectrum` into a new buffer.
Buffer Backward(const Buffer& spectrum);
Buffer Forward(const Buffer& samples);

}  // namespace orvane::fft
