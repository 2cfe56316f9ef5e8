/*
 * Turns the generator's output into the spectral lines the device under test produces. The device
 * is a memoryless amplifier, y = gain·x·(1 + c3|x|² + c5|x|⁴), applied either to a single CW
 * carrier or, for each stored segment, to its envelope after FFT shaping and oversampling. Powers
 * are summed per frequency in a std::map, so the lines come out in ascending frequency, the order
 * SimAnalyzer::Sweep searches.
 */
#include "sim_dut.h"

#include "fft.h"

#include <cmath>
#include <complex>
#include <map>

namespace orvane::sim {
namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFloorW = 1e-33;  // lines below -300 dBm are dropped

double DbmToW(double dbm) { return std::pow(10.0, (dbm - 30.0) / 10.0); }

}  // namespace

std::vector<Line> SimDut::Process(const SimGenerator::Output& input) const {
    std::map<double, double> lines;  // frequency -> W
    if (!input.on) return {};
    // This is an amplitude gain, so 20 dB gives a factor of 10.
    const double gain = std::sqrt(std::pow(10.0, config_.gainDb / 10.0));
    // c3 and c5 scale the compression by 1/P(IIP3) and 1/P(IIP5)², rotated by amPmDegrees and by
    // twice that.
    const cd c3 = std::polar(-1.0 / DbmToW(config_.iip3Dbm), config_.amPmDegrees * kPi / 180.0);
    const double p5 = DbmToW(config_.iip5Dbm);
    const cd c5 = std::polar(-1.0 / (p5 * p5), 2.0 * config_.amPmDegrees * kPi / 180.0);
    const double power = DbmToW(input.powerDbm);
    auto device = [&](cd x) {
        const double m = std::norm(x);
        return gain * x * (1.0 + c3 * m + c5 * m * m);
    };

    if (!input.modulated) {  // a CW carrier
        const cd y = device(std::sqrt(power));
        lines[input.carrierHz + config_.frequencyShiftHz] += std::norm(y);
    }
    for (const auto& [segment, weight] : input.segments) {
        const size_t n = segment.i.size();
        if (n == 0 || input.sampleRate <= 0) continue;
        fft::Buffer samples(n);
        // A full-scale int16 sample maps to 1.0.
        for (size_t k = 0; k < n; ++k) samples[k] = cd(segment.i[k], segment.q[k]) / 32767.0;
        fft::Buffer spectrum = fft::Forward(samples);
        double total = 0;
        for (size_t k = 0; k < n; ++k) {
            // Bins in the upper half are negative frequencies, so for n = 8, bin 5 is -3.
            const double bin = k < (n + 1) / 2 ? double(k) : double(k) - double(n);
            const double f = bin * input.sampleRate / double(n);
            spectrum[k] /= double(n);
            // The generator's reconstruction roll-off, which the synthesis lifts.
            if (f != 0) {
                const double theta = kPi * f / (4.0 * input.sampleRate);
                // At f = fs/2, theta is pi/8 and the factor is about 0.974, or -0.22 dB.
                spectrum[k] *= std::sin(theta) / theta;
            }
            // The device's frequency response ahead of its nonlinearity.
            spectrum[k] *= std::pow(10.0, config_.tiltDbPerMhz * f / 1e6 / 20.0);
            total += std::norm(spectrum[k]);
        }
        if (total <= 0) continue;
        // The output level is the RMS power of the modulated signal.
        const double scale = std::sqrt(power / total);
        // Zero-padding to m bins keeps the spacing at fs/n but raises the time-domain rate, giving
        // the products of the nonlinearity room before they wrap around. An oversampling below 1
        // counts as 1.
        const size_t m = n * static_cast<size_t>(std::max(1, config_.oversampling));
        fft::Buffer wide(m);
        for (size_t k = 0; k < n; ++k) {
            const long bin = k < (n + 1) / 2 ? long(k) : long(k) - long(n);
            wide[static_cast<size_t>((bin + long(m)) % long(m))] = spectrum[k] * scale;
        }
        fft::Buffer envelope = fft::Backward(wide);
        for (size_t k = 0; k < m; ++k) envelope[k] = device(envelope[k]);
        const fft::Buffer out = fft::Forward(envelope);
        for (size_t k = 0; k < m; ++k) {
            const double w = std::norm(out[k] / double(m)) * weight;
            if (w < kFloorW) continue;
            const double bin = k < (m + 1) / 2 ? double(k) : double(k) - double(m);
            const double f = input.carrierHz + config_.frequencyShiftHz + bin * input.sampleRate / double(n);
            // Rounding to a millihertz lets lines from different segments at the same frequency
            // add into one entry.
            lines[std::round(f * 1e3) / 1e3] += w;
        }
    }
    std::vector<Line> result;
    result.reserve(lines.size());
    for (const auto& [f, w] : lines) result.push_back({f, w * 1e3});
    return result;
}

}  // namespace orvane::sim
