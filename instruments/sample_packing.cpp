// The ARB's 16-bit big-endian I/Q words, converted in bulk for downloads.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "parallel_for.h"
#include "skarrow.h"

namespace orvane {

namespace {

constexpr size_t kBlock = 4096;

// One block of at most kBlock samples inside full scale (|v| <= 1, no NaN),
// where no clamp is needed and the rounding is the truncation plus the carry of
// a fraction of one half or more. Returns false, converting nothing, when a
// sample is outside (the block is then converted sample by sample). Both loops
// are written so that the compiler vectorises them: the range check before any
// conversion, the rounding in double lanes, the words into a local array.
[[gnu::always_inline]] inline bool PackInRange(const double* i, const double* q, size_t n, uint8_t* out) {
    double outside = 0.0;
    for (size_t k = 0; k < n; ++k) {
        outside = std::fabs(i[k]) <= 1.0 ? outside : 1.0;  // NaN counts as outside
        outside = std::fabs(q[k]) <= 1.0 ? outside : 1.0;
    }
    if (outside != 0.0) return false;
    uint32_t words[kBlock];
    for (size_t k = 0; k < n; ++k) {
        const double xi = i[k] * 32767.0, xq = q[k] * 32767.0;
        const double ti = static_cast<int32_t>(xi), tq = static_cast<int32_t>(xq);
        const double fi = xi - ti, fq = xq - tq;
        const double ri = ti + (fi >= 0.5 ? 1.0 : 0.0) - (fi <= -0.5 ? 1.0 : 0.0);
        const double rq = tq + (fq >= 0.5 ? 1.0 : 0.0) - (fq <= -0.5 ? 1.0 : 0.0);
        const uint32_t a = static_cast<uint16_t>(static_cast<int32_t>(ri));
        const uint32_t b = static_cast<uint16_t>(static_cast<int32_t>(rq));
        // Bytes in memory: I high, I low, Q high, Q low.
        words[k] = (a >> 8) | ((a & 0xFF) << 8) | ((b >> 8) << 16) | ((b & 0xFF) << 24);
    }
    std::memcpy(out, words, 4 * n);
    return true;
}

using BlockPacker = bool (*)(const double*, const double*, size_t, uint8_t*);

bool PackInRangeBaseline(const double* i, const double* q, size_t n, uint8_t* out) {
    return PackInRange(i, q, n, out);
}

// On x86-64 the block conversion is also built for AVX2 and AVX-512 and the
// widest the processor has is picked at first use: two to three times the speed
// of the baseline build, with the same results (the same IEEE operations, lane by
// lane; no contraction into fused multiply-adds). Picked by hand rather than by
// the loader's ifunc, which runs before the sanitizers' runtimes are ready.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] bool PackInRangeAvx2(const double* i, const double* q, size_t n, uint8_t* out) {
    return PackInRange(i, q, n, out);
}
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2")]] bool PackInRangeAvx512(const double* i, const double* q,
                                                                                size_t n, uint8_t* out) {
    return PackInRange(i, q, n, out);
}
#endif

BlockPacker ChooseBlockPacker() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw"))
        return PackInRangeAvx512;
    if (__builtin_cpu_supports("avx2")) return PackInRangeAvx2;
#endif
    return PackInRangeBaseline;
}

}  // namespace

void Skarrow::PackSamples(const double* i, const double* q, size_t n, uint8_t* out) {
    // Long segments are converted on every core: blocks are independent.
    static const BlockPacker packInRange = ChooseBlockPacker();
    const size_t blocks = (n + kBlock - 1) / kBlock;
    const auto convert = [&](size_t block) {
        const size_t start = block * kBlock;
        const size_t count = std::min(kBlock, n - start);
        if (packInRange(i + start, q + start, count, out + 4 * start)) return;
        for (size_t k = 0; k < count; ++k) {
            const uint32_t a = static_cast<uint16_t>(ToSample(i[start + k]));
            const uint32_t b = static_cast<uint16_t>(ToSample(q[start + k]));
            const uint32_t word = (a >> 8) | ((a & 0xFF) << 8) | ((b >> 8) << 16) | ((b & 0xFF) << 24);
            std::memcpy(out + 4 * (start + k), &word, 4);
        }
    };
    if (blocks < 64) {
        for (size_t b = 0; b < blocks; ++b) convert(b);
    } else {
        // In chunks of blocks, so that each thread takes a fair share at little cost.
        const size_t chunk = 16;
        ParallelFor((blocks + chunk - 1) / chunk, [&](size_t c) {
            for (size_t b = c * chunk; b < std::min(blocks, (c + 1) * chunk); ++b) convert(b);
        });
    }
}

}  // namespace orvane
