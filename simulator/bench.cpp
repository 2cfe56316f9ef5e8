/*
 * Builds and holds a simulated bench in which a generator feeds a device model whose output the
 * analyzer reads. Load parses a key = value file line by line through BenchDescription::Set and
 * stops at the first bad line. The constructor creates the instruments from the description and
 * gives the analyzer a callback to AnalyzerInput. That method recomputes the device output under
 * deviceMutex_ only when the generator's version or the device configuration version has changed,
 * and it hands out the cached spectrum as a shared pointer. Find maps resource names to
 * instruments case-insensitively.
 */
#include "bench.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>

namespace orvane::sim {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// strtod must consume the whole string and give a finite value, so "12 dB", "" and "inf" are all
// rejected.
bool ToDouble(const std::string& v, double& out) {
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    return end != v.c_str() && *end == '\0' && std::isfinite(out);
}

}  // namespace

// Keys are looked up as text keys first, then plain numbers, then integer keys. Text keys accept
// any value, including an empty one.
bool BenchDescription::Set(const std::string& key, const std::string& value, std::string& error) {
    double d = 0;
    const bool isNumber = ToDouble(value, d);
    auto number = [&](double& field) {
        if (!isNumber) return error = key + ": \"" + value + "\" is not a number", false;
        field = d;
        return true;
    };
    const std::map<std::string, std::string*> texts = {
        {"generator.address", &generatorAddress},   {"generator.serial", &generatorSerial},
        {"generator.model", &generator.model},      {"generator.firmware", &generator.firmware},
        {"generator.options", &generator.options},  {"analyzer.address", &analyzerAddress},
        {"analyzer.model", &analyzer.model},        {"analyzer.firmware", &analyzer.firmware},
        {"generator.fault.no_answer", &generatorFaults.noAnswer},
        {"generator.fault.garbage", &generatorFaults.garbage},
        {"generator.fault.identity", &generatorFaults.identity},
        {"analyzer.fault.no_answer", &analyzerFaults.noAnswer},
        {"analyzer.fault.garbage", &analyzerFaults.garbage},
        {"analyzer.fault.identity", &analyzerFaults.identity},
    };
    const std::map<std::string, double*> numbers = {
        {"analyzer.noise_dbm_hz", &analyzer.noiseDbmPerHz},
        {"analyzer.measurement_noise_db", &analyzer.measurementNoiseDb},
        {"dut.gain_db", &dut.gainDb},
        {"dut.iip3_dbm", &dut.iip3Dbm},
        {"dut.iip5_dbm", &dut.iip5Dbm},
        {"dut.am_pm_deg", &dut.amPmDegrees},
        {"dut.noise_dbm_hz", &dut.noiseDbmPerHz},
        {"dut.frequency_shift_hz", &dut.frequencyShiftHz},
        {"dut.tilt_db_per_mhz", &dut.tiltDbPerMhz},
    };
    if (auto t = texts.find(key); t != texts.end()) {
        *t->second = value;
        return true;
    }
    if (auto n = numbers.find(key); n != numbers.end()) return number(*n->second);
    double v = 0;
    if (key == "generator.memory_bytes" || key == "analyzer.seed" || key == "dut.oversampling" ||
        key == "generator.fault.drop_after" || key == "analyzer.fault.drop_after" ||
        key == "generator.fault.drop_after_bytes" || key == "analyzer.fault.drop_after_bytes") {
        if (!number(v)) return false;
        // Integer keys take whole numbers in [-1, 1e12]. Per-key clamping follows: a negative
        // memory size or seed becomes 0, and oversampling is held to 1..64, so 0 becomes 1 and 100
        // becomes 64.
        if (v < -1 || v > 1e12 || v != std::floor(v)) return error = key + ": out of range", false;
        if (key == "generator.memory_bytes") generator.memoryBytes = static_cast<uint64_t>(std::max(0.0, v));
        if (key == "analyzer.seed") analyzer.seed = static_cast<uint32_t>(std::max(0.0, v));
        if (key == "dut.oversampling") dut.oversampling = static_cast<int>(std::clamp(v, 1.0, 64.0));
        // Computed for every integer key, but used only by the drop_after keys, capped at INT_MAX.
        const int messages = static_cast<int>(std::min(v, double{std::numeric_limits<int>::max()}));
        if (key == "generator.fault.drop_after") generatorFaults.dropAfter = messages;
        if (key == "analyzer.fault.drop_after") analyzerFaults.dropAfter = messages;
        if (key == "generator.fault.drop_after_bytes") generatorFaults.dropAfterBytes = static_cast<int64_t>(v);
        if (key == "analyzer.fault.drop_after_bytes") analyzerFaults.dropAfterBytes = static_cast<int64_t>(v);
        return true;
    }
    error = "unknown bench setting \"" + key + "\"";
    return false;
}

// A '#' anywhere ends the line's content, so values cannot contain '#'. Only the first '=' splits
// key from value. On the first failure, the settings from earlier lines are already in `out` and
// the error reads "path:line: reason".
bool Bench::Load(const std::string& path, Description& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read bench description " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        const std::string text = Trim(line.substr(0, hash));
        if (text.empty()) continue;
        const size_t eq = text.find('=');
        std::string why;
        if (eq == std::string::npos) {
            why = "expected key = value";
        } else if (out.Set(Trim(text.substr(0, eq)), Trim(text.substr(eq + 1)), why)) {
            continue;
        }
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

// description_ is declared first, so the instruments are built from the moved-in copy. The
// analyzer's callback captures `this`, so the Bench must stay at its address while the analyzer
// can call it.
Bench::Bench(Description description)
    : description_(std::move(description)),
      generator_(std::make_unique<SimGenerator>(description_.generator)),
      analyzer_(std::make_unique<SimAnalyzer>(description_.analyzer, [this] { return AnalyzerInput(); })),
      dut_(description_.dut) {
    generator_->SetFaults(description_.generatorFaults);
    analyzer_->SetFaults(description_.analyzerFaults);
}

// Both sides are upper-cased, so "gpib0::19::instr" matches the default generator address. Only
// the generator has a serial alias, and it is compared only when set.
SimInstrument* Bench::Find(const std::string& resource) {
    const std::string r = Upper(resource);
    if (r == Upper(description_.generatorAddress)) return generator_.get();
    if (!description_.generatorSerial.empty() && r == Upper(description_.generatorSerial)) return generator_.get();
    if (r == Upper(description_.analyzerAddress)) return analyzer_.get();
    return nullptr;
}

// Bumping dutVersion_ under the lock makes the next AnalyzerInput recompute the output with the
// new model.
void Bench::SetDut(const DutConfig& dut) {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    dut_.SetConfig(dut);
    description_.dut = dut;
    ++dutVersion_;
}

std::shared_ptr<const Spectrum> Bench::AnalyzerInput() {
    // Read before taking deviceMutex_.
    const uint64_t generatorVersion = generator_->Version();
    std::lock_guard<std::mutex> lock(deviceMutex_);
    // Combines both versions into one cache key, so a change in either forces a recomputation. The
    // `!cached_` check covers the first call.
    const uint64_t key = generatorVersion * 1000003u + dutVersion_;
    if (key != cachedKey_ || !cached_) {
        auto spectrum = std::make_shared<Spectrum>();
        spectrum->lines = dut_.Process(generator_->CurrentOutput());
        // Converts dBm/Hz to mW/Hz, so -174 dBm/Hz becomes 10^-17.4 mW/Hz.
        spectrum->noiseMwPerHz = std::pow(10.0, dut_.Config().noiseDbmPerHz / 10.0);
        cached_ = std::move(spectrum);
        cachedKey_ = key;
        // Counts recomputations only, not cache hits. It is read under the same lock by
        // DeviceRuns.
        ++deviceRuns_;
    }
    return cached_;  // shared, not copied: a sweep reads it as it is
}

int Bench::DeviceRuns() const {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    return deviceRuns_;
}

}  // namespace orvane::sim
