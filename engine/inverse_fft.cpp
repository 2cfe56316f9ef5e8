#include "inverse_fft.h"

#include <fftw3.h>

#include <memory>
#include <mutex>
#include <new>

namespace orvane {
namespace {

// FFTW's planner is not thread-safe; plans are made and destroyed under one lock.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

struct FftwFree {
    void operator()(fftw_complex* p) const { fftw_free(p); }
};
using FftwBuffer = std::unique_ptr<fftw_complex[], FftwFree>;

FftwBuffer Allocate(size_t n) {
    FftwBuffer b(fftw_alloc_complex(n));
    if (!b) throw std::bad_alloc();
    return b;
}

class Plan {
public:
    Plan(int n, fftw_complex* in, fftw_complex* out) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        plan_ = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    ~Plan() {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        if (plan_) fftw_destroy_plan(plan_);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    void Execute() const { fftw_execute(plan_); }
    bool Valid() const { return plan_ != nullptr; }

private:
    fftw_plan plan_ = nullptr;
};

}  // namespace

std::vector<std::complex<double>> InverseFft(const std::vector<std::complex<double>>& spectrum) {
    const size_t n = spectrum.size();
    std::vector<std::complex<double>> result(n);
    if (n == 0) return result;
    FftwBuffer in = Allocate(n);
    FftwBuffer out = Allocate(n);
    // Plan before filling: estimate mode leaves the arrays alone, but other modes
    // would not, so keep the safe order.
    Plan plan(static_cast<int>(n), in.get(), out.get());
    if (!plan.Valid()) throw std::bad_alloc();
    for (size_t k = 0; k < n; ++k) {
        in[k][0] = spectrum[k].real();
        in[k][1] = spectrum[k].imag();
    }
    plan.Execute();
    for (size_t k = 0; k < n; ++k) result[k] = {out[k][0], out[k][1]};
    return result;
}

}  // namespace orvane
