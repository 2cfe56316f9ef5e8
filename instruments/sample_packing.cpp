// The ARB's 16-bit big-endian I/Q words, converted in bulk for downloads.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "parallel_for.h"
#include "skarrow.h"

namespace orvane {

namespace {

// One block, for samples inside full scale (|v| <= 1, no NaN), where no clamp is
// needed and the rounding is the truncation plus the carry of a fraction of one
// half or more. Returns false when a sample was outside (the block is then
// converted again sample by sample).
bool PackInRange(const double* i, const double* q, size_t n, uint8_t* out) {
    bool inside = true;
    for (size_t k = 0; k < n; ++k) {
        inside &= (std::fabs(i[k]) <= 1.0) & (std::fabs(q[k]) <= 1.0);  // NaN fails
        const double xi = i[k] * 32767.0, xq = q[k] * 32767.0;
        const int32_t ti = static_cast<int32_t>(xi), tq = static_cast<int32_t>(xq);
        const double fi = xi - ti, fq = xq - tq;
        const uint32_t a = static_cast<uint16_t>(ti + (fi >= 0.5) - (fi <= -0.5));
        const uint32_t b = static_cast<uint16_t>(tq + (fq >= 0.5) - (fq <= -0.5));
        // Bytes in memory: I high, I low, Q high, Q low.
        const uint32_t word = (a >> 8) | ((a & 0xFF) << 8) | ((b >> 8) << 16) | ((b & 0xFF) << 24);
        std::memcpy(out + 4 * k, &word, 4);
    }
    return inside;
}

}  // namespace

void Skarrow::PackSamples(const double* i, const double* q, size_t n, uint8_t* out) {
    constexpr size_t kBlock = 4096;
    // Long segments are converted on every core: blocks are independent.
    const size_t blocks = (n + kBlock - 1) / kBlock;
    const auto convert = [&](size_t block) {
        const size_t start = block * kBlock;
        const size_t count = std::min(kBlock, n - start);
        if (PackInRange(i + start, q + start, count, out + 4 * start)) return;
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
