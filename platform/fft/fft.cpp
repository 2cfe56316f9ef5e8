#include "fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace orvane::fft {
namespace {

// FFTW's planner (and plan destruction) is not thread-safe; executing a plan is.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

// The plan cache: the most recently used sizes, so that segments of one setup
// reuse their plans while a stream of odd sizes cannot grow it without bound.
constexpr size_t kCachedPlans = 16;

struct CacheEntry {
    size_t size;
    Direction direction;
    std::shared_ptr<const Plan> plan;
};

std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
std::list<CacheEntry>& Cache() {
    static auto* cache = new std::list<CacheEntry>;  // plans may outlive static destructors
    return *cache;
}

fftw_complex* Raw(std::complex<double>* p) { return reinterpret_cast<fftw_complex*>(p); }
fftw_complex* Raw(const std::complex<double>* p) {
    // fftw_execute_dft takes the input as non-const; out-of-place transforms
    // leave it unchanged.
    return reinterpret_cast<fftw_complex*>(const_cast<std::complex<double>*>(p));
}

}  // namespace

struct Plan::Handle {
    fftw_plan plan = nullptr;
    ~Handle() {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        if (plan) fftw_destroy_plan(plan);
    }
};

Buffer::Buffer(size_t n) : Buffer(n, Raw{}) { Zero(); }

Buffer::Buffer(size_t n, Raw) : size_(n) {
    if (n == 0) return;
    data_ = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(n));
    if (!data_) {
        size_ = 0;
        throw std::bad_alloc();
    }
}

Buffer Buffer::Uninitialised(size_t n) { return Buffer(n, Raw{}); }

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        if (data_) fftw_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Buffer::~Buffer() {
    if (data_) fftw_free(data_);
}

void Buffer::Zero() {
    if (data_) std::memset(static_cast<void*>(data_), 0, size_ * sizeof(std::complex<double>));
}

Plan::Plan(size_t n, std::unique_ptr<Handle> handle) : size_(n), handle_(std::move(handle)) {}
Plan::~Plan() = default;

std::shared_ptr<const Plan> Plan::Get(size_t n, Direction direction) {
    if (n == 0 || n > static_cast<size_t>(INT32_MAX)) throw std::length_error("transform size out of range");
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        auto& cache = Cache();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->size == n && it->direction == direction) {
                cache.splice(cache.begin(), cache, it);
                return it->plan;
            }
        }
    }
    // Planned on scratch buffers of the same alignment as every Buffer, so the
    // plan can run on any of them (fftw_execute_dft's rule). Estimate mode does
    // not touch them.
    Buffer in = Buffer::Uninitialised(n), out = Buffer::Uninitialised(n);
    auto handle = std::make_unique<Handle>();
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        handle->plan = fftw_plan_dft_1d(static_cast<int>(n), Raw(in.Data()), Raw(out.Data()),
                                        direction == Direction::kForward ? FFTW_FORWARD : FFTW_BACKWARD,
                                        FFTW_ESTIMATE);
    }
    if (!handle->plan) throw std::bad_alloc();
    auto plan = std::make_shared<const Plan>(n, std::move(handle));
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto& cache = Cache();
    cache.push_front({n, direction, plan});
    if (cache.size() > kCachedPlans) cache.pop_back();
    return plan;
}

void Plan::Execute(const Buffer& in, Buffer& out) const {
    if (in.Size() != size_ || out.Size() != size_ || in.Data() == out.Data())
        throw std::invalid_argument("transform buffers do not fit the plan");
    fftw_execute_dft(handle_->plan, Raw(in.Data()), Raw(out.Data()));
}

Buffer Backward(const Buffer& spectrum) {
    Buffer out = Buffer::Uninitialised(spectrum.Size());
    if (spectrum.Size() > 0) Plan::Get(spectrum.Size(), Direction::kBackward)->Execute(spectrum, out);
    return out;
}

Buffer Forward(const Buffer& samples) {
    Buffer out = Buffer::Uninitialised(samples.Size());
    if (samples.Size() > 0) Plan::Get(samples.Size(), Direction::kForward)->Execute(samples, out);
    return out;
}

}  // namespace orvane::fft
