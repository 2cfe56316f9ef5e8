// Reading a .zef file into SetupFileData, checking as it goes.
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <type_traits>

#include "setup_file.h"

namespace orvane {
namespace {

// Longest word a number, flag or name of the format can be.
constexpr size_t kMaxWord = 64;

// Reads one value; a failed read sets the error once and makes every later read fail.
class Reader {
public:
    // The error text is written into the caller's string, which Read receives from its caller.
    Reader(std::istream& in, std::string& error) : in_(in), error_(error) {}

    // The whole word must parse: "1e3" for an integer stops after "1" and fails, "-1" for a
    // uint32_t is below the minimum of 0 and fails, and a bool is only "0" or "1".
    template <typename T>
    bool Read(T& value, const char* what) {
        if (!ok_) return false;
        std::string word;
        // A missing word or one longer than kMaxWord ends reading here.
        if (!ReadWord(in_, word, kMaxWord)) return Fail(what);
        const char* first = word.data();
        const char* last = first + word.size();
        if constexpr (std::is_same_v<T, bool>) {
            if (word != "0" && word != "1") return Fail(what);
            value = word == "1";
        } else if constexpr (std::is_floating_point_v<T>) {
            // A leading '+' is not what the writer produces, but a hand-edited file may have it.
            if (*first == '+' && word.size() > 1) ++first;
            double v = 0;
            const auto r = std::from_chars(first, last, v);
            // Infinity and NaN are refused even when from_chars accepts them.
            if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return Fail(what);
            value = static_cast<T>(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
            value = word;
        } else {
            // Integers through a wide type, so that "-1" for an unsigned field is refused.
            long long v = 0;
            const auto r = std::from_chars(first, last, v);
            if (r.ec != std::errc() || r.ptr != last || v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                v > static_cast<long long>(std::numeric_limits<T>::max()))
                return Fail(what);
            value = static_cast<T>(v);
        }
        return true;
    }
    template <typename... T>
    bool ReadAll(const char* what, T&... values) {
        // The fold stops at the first value that fails, leaving the rest untouched.
        return (Read(values, what) && ...);
    }
    bool Fail(const std::string& what) {
        // The error is set by the first failure only, telling a file cut short apart from a value
        // that is present but wrong.
        if (ok_) error_ = in_.eof() && !in_.bad() ? "the file ends before " + what : "unreadable " + what;
        ok_ = false;
        return false;
    }
    // Cheap after an earlier failure: Fail then leaves the first error text in place.
    bool Check(bool condition, const std::string& what) { return condition || Fail(what); }
    bool Ok() const { return ok_; }

private:
    std::istream& in_;
    std::string& error_;
    bool ok_ = true;
};

// The connection object parses its own fields from the same stream, so a failure inside it is
// reported under `what` without a detail.
bool ReadConnection(Reader& r, std::istream& in, std::unique_ptr<IOConfig>& out, const char* what) {
    int32_t kind = 0;
    if (!r.Read(kind, what)) return false;
    if (kind == IOConfig::kGpib)
        out = std::make_unique<IOConfigGPIB>();
    else if (kind == IOConfig::kLan)
        out = std::make_unique<IOConfigTCPIP>();
    else
        return r.Fail(std::string(what) + " (kind " + std::to_string(kind) + " is neither 2 nor 3)");
    return r.Check(out->ReadFrom(in), what);
}

}  // namespace

// Reads in the order SetupFile::Write writes; checks and reads after a failure do nothing, so only
// the first problem is reported.
bool SetupFile::Read(std::istream& in, SetupFileData& data, std::string& error) {
    SetupState& d = data.state;
    Reader r(in, error);
    std::string magic;
    int version = 0;
    // Stopping at a wrong magic word reports "not a setup file" instead of a confusing later
    // error.
    if (!r.Read(magic, "the magic word") || !r.Check(magic == kMagic, "the magic word (not a setup file)"))
        return false;
    if (!r.Read(version, "the format version") || !r.Check(version == kVersion, "the format version"))
        return false;
    r.Read(d.toneCount, "the tone count");
    r.Check(d.toneCount <= Limits::kMaxTones, "the tone count (at most 1024)");
    r.Read(d.setCount, "the phase set count");
    r.Check(d.setCount >= 1 && d.setCount <= Limits::kMaxPhaseSets, "the phase set count (1 to 100)");
    r.Read(d.toneSpacing, "the tone spacing");
    r.Check(d.toneSpacing > 0, "the tone spacing");
    r.Read(d.hideCarrier, "the carrier flag");
    r.Read(d.phaseDistribution, "the phase distribution");
    r.Check(d.phaseDistribution >= 0 && d.phaseDistribution <= 2, "the phase distribution");
    r.Read(d.phaseValue, "the phase value");
    r.Read(d.phaseSeed, "the phase seed");
    r.Read(d.signalRepetitions, "the signal repetitions");
    r.Read(d.switchBlocks, "the switch blocks");
    r.Read(d.markerLength, "the marker length");
    r.Read(d.markerStart, "the marker start");
    r.Read(d.frequency, "the carrier frequency");
    r.Read(d.power, "the power");
    // The segment sizing is derived from the spacing when the setup is applied;
    // the file's copy is read past, not trusted.
    double sampleRate = 0;
    uint32_t fftSize = 0;
    uint16_t binStep = 0;
    r.Read(sampleRate, "the sample rate");
    r.Read(fftSize, "the segment length");
    r.Read(binStep, "the bin step");
    r.Read(d.waveformName, "the waveform name");
    r.Read(d.flatten, "the amplitude adjustment flag");
    if (!r.Ok()) return false;
    // Reached only once the counts have been checked, so at most 100 sets of 1024 tones are set
    // aside.
    d.sets.assign(d.setCount, Signal{});
    for (Signal& set : d.sets) {
        set.Reserve(d.toneCount);
        for (uint32_t i = 0; r.Ok() && i < d.toneCount; ++i) {
            int32_t index = 0;
            double power = 0, phase = 0, nominal = 0;
            bool enabled = false;
            // Each tone is one line of five values: index, power, phase, enabled flag and nominal
            // power.
            if (!r.ReadAll("a tone record", index, power, phase, enabled, nominal)) return false;
            SignalTone t(index);
            t.SetPower(power);
            t.SetPhase(phase);
            t.SetEnabled(enabled);
            t.SetNominalPower(nominal);
            set.Add(t);
        }
    }
    double scaleFactor = 0;
    r.Read(scaleFactor, "the scale factor");
    uint16_t bandCount = 0;
    r.Read(bandCount, "the band count");
    size_t cancelingTones = 0;
    // Bands are added one by one as they are read, so a large count in a short file allocates
    // nothing ahead.
    for (uint16_t b = 0; r.Ok() && b < bandCount; ++b) {
        SetupState::BandState band;
        r.ReadAll("a band", band.start, band.stop, band.level);
        uint32_t products = 0;
        r.Read(products, "a band's product count");
        for (uint32_t p = 0; r.Ok() && p < products; ++p) {
            // Bounded by what the bands can hold in all; each product also needs
            // its records in the file, so nothing is reserved ahead of them.
            cancelingTones += d.setCount;
            if (!r.Check(cancelingTones <= SignalManager::kMaxCancelingTones, "a band's product count (too many)"))
                break;
            Band::Tones tones;
            for (uint16_t s = 0; r.Ok() && s < d.setCount; ++s) {
                int32_t index = 0;
                double adjustmentPower = 0, adjustmentPhase = 0, measured = 0, required = 0, basePower = 0,
                       basePhase = 0;
                if (!r.ReadAll("a canceling tone record", index, adjustmentPower, adjustmentPhase, measured,
                               required, basePower, basePhase))
                    break;
                CancelingTone t(index, required);
                t.SetAdjustment(adjustmentPower, adjustmentPhase);
                t.SetMeasuredLevel(measured);
                t.SetBase(basePower, basePhase);
                tones.push_back(t);
            }
            // The last record's index is the product's key.
            if (r.Ok()) band.products[tones.back().Index()] = std::move(tones);
        }
        d.bands.push_back(std::move(band));
    }
    r.Read(d.analyzer.automatic, "the analyzer mode");
    r.Read(d.analyzer.span, "the analyzer span");
    r.Read(d.analyzer.rbw, "the analyzer RBW");
    r.Read(d.analyzer.vbw, "the analyzer VBW");
    r.Read(d.analyzer.attenuation, "the analyzer attenuation");
    r.Read(d.analyzer.averages, "the analyzer averages");
    r.Read(d.analyzer.detector, "the analyzer detector");
    r.Read(d.analyzer.trigger, "the analyzer trigger");
    if (!r.Ok()) return false;
    // Reading stops here when any analyzer value failed, so a connection is never parsed from a
    // misplaced position.
    if (!ReadConnection(r, in, data.generator, "the generator connection")) return false;
    if (!ReadConnection(r, in, data.analyzer, "the analyzer connection")) return false;
    r.Read(data.offsetFrequency, "the offset frequency");
    r.Read(d.offsetPower, "the offset power");
    // False if any read or check since the connections failed.
    return r.Ok();
}

}  // namespace orvane
