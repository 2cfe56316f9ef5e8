#include "switch_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "fft.h"
#include "phase.h"
#include "sincos.h"

namespace orvane {
namespace {

using cd = std::complex<double>;

// Nodes of the coefficient fit: more than the highest degree, so that aliasing
// of the (Bessel-fast) decaying terms stays far below the tolerance.
constexpr int kNodes = 48;

// The fit's cosines: cos(pi d (k + 1/2) / K) for every degree d and node k.
const std::array<std::array<double, kNodes>, SwitchLines::kMaxDegree + 1>& FitCosines() {
    static const auto table = [] {
        std::array<std::array<double, kNodes>, SwitchLines::kMaxDegree + 1> t{};
        for (int d = 0; d <= SwitchLines::kMaxDegree; ++d)
            for (int k = 0; k < kNodes; ++k) t[d][k] = std::cos(kPi * d * (k + 0.5) / kNodes);
        return t;
    }();
    return table;
}

// The cross-fade weight of each of T samples, the same for every switch segment
// of that length: made once per length and shared (the last few lengths kept).
std::shared_ptr<const std::vector<double>> FadeTable(uint32_t length) {
    static std::mutex mutex;
    // Outlives static destructors: a worker may still synthesise while the process exits.
    static auto& cache = *new std::vector<std::pair<uint32_t, std::shared_ptr<const std::vector<double>>>>;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [n, table] : cache)
        if (n == length) return table;
    auto table = std::make_shared<std::vector<double>>(length);
    for (uint32_t i = 0; i < length; ++i) (*table)[i] = (std::cos(kPi * (i + 1.0) / (length + 1.0)) + 1.0) * 0.5;
    if (cache.size() >= 4) cache.erase(cache.begin());
    cache.emplace_back(length, table);
    return table;
}
// Samples per block of the Clenshaw pass, so its inner loops run over
// contiguous memory and vectorise.
constexpr size_t kBlock = 512;

// The inner loops are built for AVX2 and FMA as well as for the baseline; the
// processor picks at load time. Results differ only in the last bits of the
// fused multiply-adds, far below the 16-bit samples. Sanitizer builds keep the
// baseline only: the load-time choosers run before a sanitizer's runtime is up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_VECTOR_CLONES
#endif
#endif
#ifndef ORVANE_VECTOR_CLONES
#define ORVANE_VECTOR_CLONES __attribute__((target_clones("avx2,fma", "default")))
#endif

ORVANE_VECTOR_CLONES
void AddLine(double* wi, double* wq, const double* fade, uint32_t length, double to, double glide, double step,
             double ampTo, double ampGlide) {
    for (uint32_t i = 0; i < length; ++i) {
        const double c = fade[i];
        double s, co;
        SinCos(to + c * glide + step * static_cast<double>(i), s, co);
        const double amp = ampTo + c * ampGlide;
        wi[i] += amp * co;
        wq[i] += amp * s;
    }
}

// One degree of Clenshaw's recurrence over a block: b1 <- 2 u b1 - b2 + y, b2 <- old b1.
ORVANE_VECTOR_CLONES
void ClenshawStep(size_t count, const double* u2, const double* y, double* b1, double* b2) {
    for (size_t x = 0; x < count; ++x) {
        const double b0 = 2.0 * u2[x] * b1[x] - b2[x] + y[x];
        b2[x] = b1[x];
        b1[x] = b0;
    }
}

}  // namespace

SwitchLines::SwitchLines(const SegmentGeometry& geometry, uint32_t length)
    : g_(geometry), length_(length), fadeTable_(FadeTable(length)), fade_(*fadeTable_) {}

void SwitchLines::Add(const Tone& a, const Tone& b) {
    const double twoPi = 2.0 * kPi;
    const double t = length_;
    const double n = g_.fftSize;
    const double rate = g_.sampleRate;
    const double f = a.Index() * g_.spacing / 2.0;
    // The line's frequency on the bin grid.
    const double bin = std::round(n * f / rate);
    const double g = bin * rate / n;

    double ampA = std::pow(10.0, a.GetPower() * 0.05);
    double ampB = std::pow(10.0, b.GetPower() * 0.05);
    if (g != 0.0) {
        const double theta = kPi * g / (4.0 * rate);
        const double sinc = std::sin(theta) / theta;
        ampA /= sinc;
        ampB /= sinc;
    }
    const double pa = DegreesToRadians(a.GetPhase());
    const double period = g != 0.0 ? rate / g : t;
    // The phase b must have at sample 0 to reach its own phase after T samples.
    const double pb = std::fmod(DegreesToRadians(b.GetPhase()) - std::fmod(t, period) * twoPi / period, twoPi);
    double wrapped = pb;
    if (wrapped - pa > kPi) wrapped -= twoPi;
    if (pa - wrapped > kPi) wrapped += twoPi;
    int64_t m = static_cast<int64_t>(bin) % static_cast<int64_t>(g_.fftSize);
    if (m < 0) m += g_.fftSize;
    lines_.push_back({ampA, ampB, pa, wrapped, m, twoPi * g / rate});
}

void SwitchLines::Render(Waveform& w, Method method) const {
    if (lines_.empty() || length_ == 0) return;
    if (method == Method::kAuto) method = Chosen();
    if (method == Method::kChebyshev)
        RenderChebyshev(w);
    else
        RenderDirect(w);
}

SwitchLines::Method SwitchLines::Chosen() const {
    // Rough costs per line and sample (direct) against per transform point and
    // per sample and degree (series), from the synthesis benchmark.
    const double n = g_.fftSize, t = length_, lines = static_cast<double>(lines_.size());
    const double degree = 18;  // typical; Degree() would cost the fit up front
    const double direct = 1.0 * lines * t;
    const double series = (degree + 1) * (2.0 * n * std::log2(std::max(2.0, n)) / 8.0 + n / 4.0) + 0.4 * degree * t;
    return series < direct ? Method::kChebyshev : Method::kDirect;
}

void SwitchLines::RenderDirect(Waveform& w) const {
    const uint32_t length = std::min(length_, w.Length());
    double* wi = w.MutableI();
    double* wq = w.MutableQ();
    const double* fade = fade_.data();
    for (const Line& line : lines_)
        AddLine(wi, wq, fade, length, line.phaseTo, line.phaseFrom - line.phaseTo, line.step, line.ampTo,
                line.ampFrom - line.ampTo);
}

std::vector<cd> SwitchLines::Coefficients(const Line& line) const {
    // F(u) = A(c) exp(j((1 - c) w + c a)), c = (1 + u) / 2, sampled at the
    // Chebyshev nodes and turned into series coefficients (a discrete cosine
    // transform).
    const auto& cosines = FitCosines();
    cd values[kNodes];
    for (int k = 0; k < kNodes; ++k) {
        const double u = cosines[1][k];
        const double c = (1.0 + u) * 0.5;
        const double amp = (1.0 - c) * line.ampTo + c * line.ampFrom;
        values[k] = std::polar(amp, (1.0 - c) * line.phaseTo + c * line.phaseFrom);
    }
    std::vector<cd> coefficients(kMaxDegree + 1);
    for (int d = 0; d <= kMaxDegree; ++d) {
        cd sum = 0;
        for (int k = 0; k < kNodes; ++k) sum += values[k] * cosines[d][k];
        coefficients[d] = sum * (d == 0 ? 1.0 : 2.0) / static_cast<double>(kNodes);
    }
    return coefficients;
}

int SwitchLines::Degree() const {
    std::vector<double> tail(kMaxDegree + 2, 0.0);  // summed |coefficient| of each degree
    double power = 0.0;
    for (const Line& line : lines_) {
        const auto a = Coefficients(line);
        for (int d = 0; d <= kMaxDegree; ++d) tail[d] += std::abs(a[d]);
        power += std::max(line.ampFrom, line.ampTo) * std::max(line.ampFrom, line.ampTo);
    }
    const double tolerance = kTolerance * std::sqrt(power);
    double remainder = 0.0;
    int degree = kMaxDegree;
    for (int d = kMaxDegree; d >= 1; --d) {
        remainder += tail[d];
        if (remainder > tolerance) break;
        degree = d - 1;
    }
    return degree;
}

void SwitchLines::RenderChebyshev(Waveform& w) const {
    const uint32_t length = std::min(length_, w.Length());
    const size_t n = g_.fftSize;
    const int degree = Degree();

    // One spectrum per degree, with every line's coefficient on its bin (lines on
    // one bin add), and its inverse transform.
    std::vector<fft::Buffer> series;
    series.reserve(degree + 1);
    {
        std::vector<fft::Buffer> spectra;
        for (int d = 0; d <= degree; ++d) spectra.emplace_back(n);
        for (const Line& line : lines_) {
            const auto a = Coefficients(line);
            for (int d = 0; d <= degree; ++d) spectra[d][static_cast<size_t>(line.bin)] += a[d];
        }
        const auto plan = fft::Plan::Get(n, fft::Direction::kBackward);
        for (int d = 0; d <= degree; ++d) {
            series.emplace_back(n);
            plan->Execute(spectra[d], series.back());
            spectra[d] = fft::Buffer();  // give the memory back as soon as it is used
        }
    }

    // Clenshaw per sample: s_i = sum_d T_d(u_i) y_d[i mod N], block by block, the
    // complex values as pairs of doubles.
    double* wi = w.MutableI();
    double* wq = w.MutableQ();
    double u2[2 * kBlock], b1[2 * kBlock], b2[2 * kBlock];
    for (size_t start = 0; start < length;) {
        const size_t k0 = start % n;
        const size_t count = std::min({kBlock, length - start, n - k0});
        for (size_t i = 0; i < count; ++i) u2[2 * i] = u2[2 * i + 1] = 2.0 * fade_[start + i] - 1.0;
        std::fill(b1, b1 + 2 * count, 0.0);
        std::fill(b2, b2 + 2 * count, 0.0);
        for (int d = degree; d >= 1; --d)
            ClenshawStep(2 * count, u2, reinterpret_cast<const double*>(series[d].Data() + k0), b1, b2);
        const double* y0 = reinterpret_cast<const double*>(series[0].Data() + k0);
        for (size_t i = 0; i < count; ++i) {
            wi[start + i] += y0[2 * i] + u2[2 * i] * b1[2 * i] - b2[2 * i];
            wq[start + i] += y0[2 * i + 1] + u2[2 * i + 1] * b1[2 * i + 1] - b2[2 * i + 1];
        }
        start += count;
    }
}

}  // namespace orvane
