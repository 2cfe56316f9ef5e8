#pragma once

#include <cstdint>

namespace orvane {

// The C runtime generator the phase tables were designed with: a linear
// congruential generator with multiplier 214013 and increment 2531011 (mod 2^32),
// returning bits 16..30 of the state, so results lie in 0 .. 32767. glibc's rand()
// is a different generator and must not be used: the phases would not match
// setups made elsewhere.
class CrtRandom {
public:
    static constexpr int kMax = 32767;

    explicit CrtRandom(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

}  // namespace orvane
