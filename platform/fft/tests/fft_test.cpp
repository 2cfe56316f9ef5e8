/*
 * Tests for the FFT wrappers, checking the conventions fft.h promises: the backward transform's
 * sign and lack of scaling, the factor N of a round trip, plan sharing in the cache, refusal of
 * mismatched or aliased buffers and a zero size, and planning from several threads while others
 * execute.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "fft.h"

namespace orvane::fft {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Fft, BackwardIsTheUnnormalisedSumWithPositiveExponent) {
    const size_t n = 12;
    Buffer x(n);
    // With only bins 1 and n-2 set, each output sample is e^(+j2πt/12) plus 0.5j·e^(+j2π·10t/12);
    // a negative exponent would put these at the mirror bins and fail every sample from t = 1 on.
    x[1] = {1.0, 0.0};
    x[n - 2] = {0.0, 0.5};
    const Buffer y = Backward(x);
    for (size_t t = 0; t < n; ++t) {
        const std::complex<double> expected =
            std::polar(1.0, 2 * kPi * 1.0 * t / n) + std::complex<double>(0, 0.5) * std::polar(1.0, 2 * kPi * (n - 2.0) * t / n);
        EXPECT_NEAR(y[t].real(), expected.real(), 1e-12);
        EXPECT_NEAR(y[t].imag(), expected.imag(), 1e-12);
    }
}

TEST(Fft, ForwardThenBackwardScalesByTheLength) {
    const size_t n = 200;
    Buffer x(n);
    for (size_t t = 0; t < n; ++t) x[t] = {std::sin(0.1 * t), std::cos(0.37 * t)};
    const Buffer back = Backward(Forward(x));
    // Neither direction scales, so the round trip returns n·x; dividing by n = 200 must give back
    // each input sample.
    for (size_t t = 0; t < n; ++t) EXPECT_NEAR(std::abs(back[t] / double(n) - x[t]), 0.0, 1e-12);
}

TEST(Fft, PlansAreSharedPerSizeAndDirection) {
    const auto a = Plan::Get(64, Direction::kBackward);
    const auto b = Plan::Get(64, Direction::kBackward);
    const auto c = Plan::Get(64, Direction::kForward);
    // The second Get for size 64 backward comes from the cache as the very same plan object, while
    // the forward direction is cached under its own entry.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
}

TEST(Fft, BuffersThatDoNotFitThePlanAreRefused) {
    const auto plan = Plan::Get(16, Direction::kBackward);
    Buffer small(8), out(16);
    EXPECT_THROW(plan->Execute(small, out), std::invalid_argument);
    // Passing one buffer as both input and output is refused, because plans run out of place only.
    EXPECT_THROW(plan->Execute(out, out), std::invalid_argument);
    EXPECT_THROW(Plan::Get(0, Direction::kBackward), std::length_error);
}

// Planning from several threads at once (sizes coming and going from the cache)
// while transforms run: the planner lock keeps FFTW's planner single-threaded.
TEST(Fft, ConcurrentPlanningAndExecution) {
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([k] {
            for (int round = 0; round < 40; ++round) {
                // Sizes run through the 24 even lengths from 32 to 78, more than the cache's 16
                // plans, so plans are evicted and planned again while other threads are executing.
                const size_t n = 32 + 2 * ((k * 40 + round) % 24);
                Buffer x(n);
                x[1] = {1, 0};
                const Buffer y = Backward(x);
                // With x[1] = 1 and nothing else, the backward sum at t = 0 is e^0 = 1 for every
                // size.
                EXPECT_NEAR(y[0].real(), 1.0, 1e-12);
            }
        });
    }
    for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace orvane::fft
