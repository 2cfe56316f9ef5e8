// A sweep on the simulated bench: the device's response to a 200 000-sample
// segment (1024 tones at 1 kHz spacing) and one marker reading. A real analyzer
// needs seconds for a narrow-span sweep with a 100 Hz RBW.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench.h"

namespace {

using namespace orvane::sim;

// Sends m as one whole message, with the end flag set. It then gathers the reply in chunks of up
// to 1 MiB until Respond marks the end or returns false, so a command with no reply gives an empty
// string.
std::string Talk(SimInstrument& s, const std::string& m) {
    s.Receive(reinterpret_cast<const uint8_t*>(m.data()), m.size(), true);
    std::string reply;
    std::vector<uint8_t> chunk;
    bool end = false;
    while (!end && s.Respond(1 << 20, chunk, end)) reply.append(chunk.begin(), chunk.end());
    return reply;
}

void LoadComb(Bench& bench, size_t samples, int tones) {
    std::string bytes;
    bytes.reserve(samples * 4);
    for (size_t n = 0; n < samples; ++n) {
        double i = 0, q = 0;
        for (int t = -tones / 2; t < tones / 2; ++t) {
            const double a = 2 * M_PI * (2 * t + 1) * double(n) / double(samples) + t * t * 0.1;
            i += std::cos(a);
            q += std::sin(a);
        }
        for (double v : {i, q}) {
            const auto s = static_cast<int16_t>(std::lround(v / tones * 0.8 * 32767));
            bytes += static_cast<char>((static_cast<uint16_t>(s) >> 8) & 0xFF);
            bytes += static_cast<char>(static_cast<uint16_t>(s) & 0xFF);
        }
    }
    const std::string count = std::to_string(bytes.size());
    // A definite-length block: '#', the number of digits, the byte count, then the data. For
    // example, 200 000 samples make 800 000 bytes and the header "#6800000".
    Talk(bench.Generator(), ":MMEMory:DATa \"WFM1:Comb\", #" + std::to_string(count.size()) + count + bytes + "\n");
    // Sets the clock, selects the stored waveform, and turns on the ARB and the output, in that
    // order.
    for (const char* c : {":SOURce:RADio:ARB:CLOCk:SRATe 1e+08", ":SOURce:RADio:ARB:WAVeform \"ARBI:Comb\"",
                          ":SOURce:RADio:ARB:STATe ON", ":OUTPut:STATe ON"})
        Talk(bench.Generator(), std::string(c) + "\n");
}

void SweepAfterChange(benchmark::State& state) {
    Bench bench;
    LoadComb(bench, static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)));
    // The level toggles between -10 and -10.5, so every iteration sends a changed level.
    double power = -10;
    for (auto _ : state) {
        // A new level makes the device response be computed again, as after a download.
        power = power == -10 ? -10.5 : -10;
        Talk(bench.Generator(), ":SOURce:POWer:LEVel:IMMediate:AMPLitude " + std::to_string(power) + "\n");
        benchmark::DoNotOptimize(Talk(bench.Analyzer(), "INITiate:IMMediate;*OPC?\n"));
        benchmark::DoNotOptimize(Talk(bench.Analyzer(), "CALCulate:MARKer1:Y?\n"));
    }
    state.counters["samples"] = double(state.range(0));
}

void SweepCached(benchmark::State& state) {
    Bench bench;
    LoadComb(bench, 200000, 64);
    // One sweep before the loop means the timed sweeps start with the response already computed.
    Talk(bench.Analyzer(), "INITiate:IMMediate;*OPC?\n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(Talk(bench.Analyzer(), "INITiate:IMMediate;*OPC?\n"));
        benchmark::DoNotOptimize(Talk(bench.Analyzer(), "CALCulate:MARKer1:Y?\n"));
    }
}

}  // namespace

// Each Args pair is samples then tones, read as range(0) and range(1).
BENCHMARK(SweepAfterChange)->Args({200, 8})->Args({200000, 64})->Unit(benchmark::kMillisecond);
BENCHMARK(SweepCached)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
