// Synthesis timings at the extremes of the signal model.
//
//   synthesis_bench            small sizes, runs in seconds
//   synthesis_bench --full     1 kHz spacing with 1024 tones (200 000-sample signal
//                              segment), 262 144-block switch segments (524 288
//                              samples), scale factor over 100 phase sets
//
// Other arguments go to Google Benchmark (--benchmark_filter=... and so on).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "signal_manager.h"
#include "synthesizer.h"

namespace {

bool g_full = false;

struct Setup {
    orvane::SignalManager manager;

    Setup(uint16_t sets) {
        manager.NewFile();
        manager.SetToneSpacing(1000);
        manager.SetToneCount(1024);
        manager.SetSwitchBlocks(g_full ? 262144 : 1000);
        manager.SetSetCount(sets);
    }
};

void SignalSegment(benchmark::State& state) {
    Setup s(1);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::Synthesizer(s.manager).SynthesizeSignal(0, true));
    state.counters["samples"] = s.manager.FftSize();
    state.SetItemsProcessed(state.iterations() * s.manager.FftSize());
}

void SwitchSegment(benchmark::State& state) {
    Setup s(2);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::Synthesizer(s.manager).SynthesizeSwitch(0, true));
    state.counters["samples"] = s.manager.SwitchLength();
    state.SetItemsProcessed(state.iterations() * s.manager.SwitchLength());
}

void ScaleFactor(benchmark::State& state) {
    const uint16_t sets = g_full ? 100 : 4;
    Setup s(sets);
    for (auto _ : state) {
        s.manager.MarkScaleStale();
        orvane::ComputeScaleFactor(s.manager);
    }
    state.counters["phase_sets"] = sets;
}

}  // namespace

BENCHMARK(SignalSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(SwitchSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleFactor)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (!std::strcmp(argv[k], "--full"))
            g_full = true;
        else
            args.push_back(argv[k]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
