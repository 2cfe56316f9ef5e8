/*
 * Saves an engine's setup as keyless text, one value per token in a fixed order, and loads it
 * back. Write emits that order; Read parses the same order into a SetupData through a Reader that
 * keeps only the first failure and range-checks values as they arrive; Apply then copies the data
 * into the SignalManager's private fields and the engine. Load runs Apply only when Read
 * succeeded, so a bad file leaves the engine unchanged. Write and Read must change together, item
 * by item.
 */
#include "setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <fstream>
#include <locale>
#include <sstream>

#include "engine.h"

namespace orvane {
namespace {

// Upper bound on the segment length read from a file: 2^26 = 67,108,864 samples.
constexpr uint32_t kMaxFftSize = 1u << 26;
constexpr size_t kMaxNameLength = 14;

// Accepts 1 to 14 characters drawn only from ASCII letters and _ # + -; digits are refused, so
// "Tone_2" fails while "Multi_tone" passes.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c == '+' || c == '-'))
            return false;
    return true;
}

// Reads one value; a failed read sets the error once and makes every later read fail.
class Reader {
public:
    // Keeps references to the stream and the error text, so both must outlive the Reader.
    Reader(std::istream& in, std::string& error) : in_(in), error_(error) {}

    template <typename T>
    bool Read(T& value, const char* what) {
        // After the first failure every call returns false without touching the stream or `value`,
        // so Read calls can be chained unchecked and `error` still names the first fault.
        if (!ok_) return false;
        if constexpr (std::is_same_v<T, bool>) {
            int v = -1;
            // A bool is read as an integer and must be exactly 0 or 1; "true" or 2 fails.
            if (!(in_ >> v) || (v != 0 && v != 1)) return Fail(what);
            value = v == 1;
        } else if constexpr (std::is_floating_point_v<T>) {
            // NaN and infinity are refused even when the stream parses them.
            if (!(in_ >> value) || !std::isfinite(value)) return Fail(what);
        } else if constexpr (std::is_same_v<T, std::string>) {
            // A string is one whitespace-delimited word.
            if (!(in_ >> value)) return Fail(what);
        } else {
            // Integers through a wide type, so that "-1" for an unsigned field is refused.
            long long v = 0;
            // For uint16_t, "70000" exceeds 65535 and "-1" is below 0, so both fail instead of
            // wrapping.
            if (!(in_ >> v) || v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                v > static_cast<long long>(std::numeric_limits<T>::max()))
                return Fail(what);
            value = static_cast<T>(v);
        }
        return true;
    }
    // Several values of one record, in order.
    template <typename... T>
    bool ReadAll(const char* what, T&... values) {
        // The && fold stops at the first value that fails.
        return (Read(values, what) && ...);
    }
    bool Fail(const std::string& what) {
        // End of file tells a truncated file ("the file ends before …") from a bad token
        // ("unreadable …"); a later failure leaves the first message in place.
        if (ok_) error_ = in_.eof() ? "the file ends before " + what : "unreadable " + what;
        ok_ = false;
        return false;
    }
    // When the Reader has already failed, a false condition returns false without replacing the
    // error.
    bool Check(bool condition, const std::string& what) { return condition || Fail(what); }
    bool Ok() const { return ok_; }

private:
    std::istream& in_;
    std::string& error_;
    bool ok_ = true;
};

// Any kind except the two IOConfig kinds fails. The chosen config then reads its own fields from
// the raw stream, and its result is folded into the Reader through Check.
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

// A missing config, or one of another kind, is written as a GPIB config built from (0,
// fallbackPrimary, 0), so Read always finds a kind it accepts.
void WriteConnection(std::ostream& out, const IOConfig* config, int32_t fallbackPrimary) {
    // A setup always carries both connections; one never set is written as the default.
    const IOConfigGPIB fallback(0, fallbackPrimary, 0);
    const IOConfig& c = config && (config->Kind() == IOConfig::kGpib || config->Kind() == IOConfig::kLan)
                            ? *config
                            : fallback;
    out << c.Kind() << '\n';
    c.WriteTo(out);
}

}  // namespace

// Sets no locale itself; Save imbues the classic one. Bools go out as 0/1, the only form Read
// accepts.
void SetupFile::Write(const Engine& engine, std::ostream& out) {
    const SignalManager& m = engine.Signal();
    out << kMagic << '\n' << kVersion << '\n';
    out << m.ToneCount() << '\n' << m.SetCount() << '\n' << m.ToneSpacing() << '\n' << m.HideCarrier() << '\n'
        << m.PhaseDistribution() << '\n' << m.PhaseValue() << '\n' << m.PhaseSeed() << '\n'
        << m.SignalRepetitions() << '\n' << m.SwitchBlocks() << '\n' << m.MarkerLength() << '\n'
        << m.MarkerStart() << '\n' << m.Frequency() << '\n' << m.Power() << '\n' << m.SampleRate() << '\n'
        << m.FftSize() << '\n' << m.BinStep() << '\n' << m.WaveformName() << '\n' << m.Flatten() << '\n';
    for (size_t s = 0; s < m.SetCount(); ++s) {
        const Signal* set = m.PhaseSet(s);
        // One line per tone, set after set; Read expects ToneCount records for every set.
        for (size_t i = 0; set && i < set->Size(); ++i) {
            const SignalTone& t = set->At(i);
            out << t.Index() << ' ' << t.GetPower() << ' ' << t.GetPhase() << ' ' << (t.Enabled() ? 1u : 0u) << ' '
                << t.NominalPower() << '\n';
        }
    }
    out << m.ScaleFactor() << '\n' << m.Bands().size() << '\n';
    for (const auto& band : m.Bands()) {
        out << band->Start() << ' ' << band->Stop() << ' ' << band->Level() << '\n';
        out << band->Products().size() << '\n';
        // Products are flattened into their canceling tones; Read takes SetCount records per
        // product.
        for (const auto& [index, tones] : band->Products())
            for (const auto& c : tones)
                out << c->Index() << ' ' << c->AdjustmentPower() << ' ' << c->AdjustmentPhase() << ' '
                    << c->MeasuredLevel() << ' ' << c->RequiredLevel() << ' ' << c->BasePower() << ' '
                    << c->BasePhase() << '\n';
    }
    const AnalyzerSettings& a = m.Analyzer();
    out << a.automatic << '\n' << a.span << '\n' << a.rbw << '\n' << a.vbw << '\n' << a.attenuation << '\n'
        << a.averages << '\n' << a.detector << '\n' << a.trigger << '\n';
    // The numbers are the fallback primary addresses used when a connection is unset or of another
    // kind.
    WriteConnection(out, engine.GeneratorConfig(), 19);
    WriteConnection(out, engine.AnalyzerConfig(), 18);
    out << engine.OffsetFrequency() << '\n' << engine.OffsetPower() << '\n';
}

bool SetupFile::Read(std::istream& in, SetupData& d, std::string& error) {
    // The classic locale keeps '.' as the decimal point with no digit grouping, matching Save.
    in.imbue(std::locale::classic());
    Reader r(in, error);
    std::string magic;
    int version = 0;
    if (!r.Read(magic, "the magic word") || !r.Check(magic == kMagic, "the magic word (not a setup file)"))
        return false;
    if (!r.Read(version, "the format version") || !r.Check(version == kVersion, "the format version"))
        return false;
    // Counts are checked right after they are read, so tone and set counts are bounded before they
    // drive the loops below.
    r.Read(d.toneCount, "the tone count");
    r.Check(d.toneCount <= Limits::kMaxTones, "the tone count (at most 1024)");
    r.Read(d.setCount, "the phase set count");
    r.Check(d.setCount <= Limits::kMaxPhaseSets, "the phase set count (at most 100)");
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
    r.Read(d.sampleRate, "the sample rate");
    r.Check(d.sampleRate > 0, "the sample rate");
    r.Read(d.fftSize, "the segment length");
    r.Check(d.fftSize >= 2 && d.fftSize <= kMaxFftSize, "the segment length");
    r.Read(d.binStep, "the bin step");
    r.Check(d.binStep >= 1, "the bin step");
    // Checked only here because it depends on the segment length read just above.
    r.Check(d.markerLength <= d.fftSize, "the marker length");
    r.Read(d.waveformName, "the waveform name");
    r.Check(ValidName(d.waveformName), "the waveform name");
    r.Read(d.flatten, "the amplitude adjustment flag");
    // Each loop tests r.Ok(), so a failure stops allocation; containers grow one entry per step
    // only while records keep arriving.
    for (uint16_t s = 0; r.Ok() && s < d.setCount; ++s) {
        d.sets.emplace_back();
        for (uint32_t i = 0; r.Ok() && i < d.toneCount; ++i) {
            SetupData::ToneRecord t{};
            r.ReadAll("a tone record", t.index, t.power, t.phase, t.enabled, t.nominal);
            // A record's index must equal what ToneIndex gives for its position, so tones are
            // stored in position order.
            r.Check(t.index == SignalManager::ToneIndex(i, d.toneCount, d.hideCarrier),
                    "a tone record (the index does not match the tone count)");
            d.sets.back().push_back(t);
        }
    }
    r.Read(d.scaleFactor, "the scale factor");
    r.Check(d.scaleFactor > 0, "the scale factor");
    uint16_t bandCount = 0;
    r.Read(bandCount, "the band count");
    for (uint16_t b = 0; r.Ok() && b < bandCount; ++b) {
        SetupData::BandRecord band{};
        r.ReadAll("a band", band.start, band.stop, band.level);
        uint32_t products = 0;
        // The product count is not capped, but the loop ends at the first failed read, so
        // allocation follows what the file actually holds.
        r.Read(products, "a band's product count");
        for (uint32_t p = 0; r.Ok() && p < products; ++p) {
            band.products.emplace_back();
            for (uint16_t s = 0; r.Ok() && s < d.setCount; ++s) {
                SetupData::CancelingRecord c{};
                r.ReadAll("a canceling tone record", c.index, c.adjustmentPower, c.adjustmentPhase, c.measured,
                          c.required, c.basePower, c.basePhase);
                band.products.back().push_back(c);
            }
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
    // Detector and trigger go through ValidDetector and ValidTrigger instead of Check, so these
    // two values never fail the read.
    d.analyzer.detector = AnalyzerSettings::ValidDetector(d.analyzer.detector);
    d.analyzer.trigger = AnalyzerSettings::ValidTrigger(d.analyzer.trigger);
    if (!r.Ok()) return false;
    if (!ReadConnection(r, in, d.generator, "the generator connection")) return false;
    if (!ReadConnection(r, in, d.analyzerConnection, "the analyzer connection")) return false;
    r.Read(d.offsetFrequency, "the offset frequency");
    r.Read(d.offsetPower, "the offset power");
    return r.Ok();
}

// Assigns private fields directly through friendship, skipping the setters' clamping. The
// connections are moved out, leaving `d.generator` and `d.analyzerConnection` null.
void SetupFile::Apply(SetupData& d, Engine& engine) {
    SignalManager& m = engine.Signal();
    m.toneCount_ = d.toneCount;
    m.setCount_ = d.setCount;
    m.toneSpacing_ = d.toneSpacing;
    m.hideCarrier_ = d.hideCarrier;
    m.phaseDistribution_ = d.phaseDistribution;
    m.phaseValue_ = d.phaseValue;
    m.phaseSeed_ = d.phaseSeed;
    m.signalRepetitions_ = d.signalRepetitions;
    m.switchBlocks_ = d.switchBlocks;
    m.markerLength_ = d.markerLength;
    m.markerStart_ = d.markerStart;
    m.frequency_ = d.frequency;
    m.power_ = d.power;
    m.sampleRate_ = d.sampleRate;
    m.fftSize_ = d.fftSize;
    m.binStep_ = d.binStep;
    m.waveformName_ = d.waveformName;
    m.flatten_ = d.flatten;
    // Runs only after the segment length and both marker fields are set.
    m.ClampMarkers();
    m.sets_.clear();
    for (const auto& records : d.sets) {
        auto set = std::make_unique<Signal>();
        for (const auto& t : records) {
            auto tone = std::make_unique<SignalTone>(t.index);
            tone->SetPower(t.power);
            tone->SetPhase(t.phase);
            tone->SetEnabled(t.enabled);
            tone->SetNominalPower(t.nominal);
            set->Add(std::move(tone));
        }
        m.sets_.push_back(std::move(set));
    }
    m.scaleFactor_ = d.scaleFactor;
    m.bands_.clear();
    for (const auto& b : d.bands) {
        auto band = std::make_unique<Band>(b.start, b.stop, b.level);
        for (const auto& perSet : b.products) {
            // A product with no records is skipped; this happens only when the set count is 0.
            if (perSet.empty()) continue;
            Band::Tones tones;
            for (const auto& c : perSet) {
                auto tone = std::make_unique<CancelingTone>(c.index, c.required);
                tone->SetAdjustment(c.adjustmentPower, c.adjustmentPhase);
                tone->SetMeasuredLevel(c.measured);
                tone->SetBase(c.basePower, c.basePhase);
                tones.push_back(std::move(tone));
            }
            // The last record's index is the product's key.
            band->Products()[perSet.back().index] = std::move(tones);
        }
        m.bands_.push_back(std::move(band));
    }
    m.analyzer_ = d.analyzer;
    engine.SetGeneratorConfig(std::move(d.generator));
    engine.SetAnalyzerConfig(std::move(d.analyzerConnection));
    engine.SetOffsetFrequency(d.offsetFrequency);
    // Recomputes every band's products (fresh canceling tones, no correction or
    // measured level) and the automatic analyzer settings.
    engine.SetOffsetPower(d.offsetPower);
}

// Both an open failure and a read failure return false; the error text is dropped.
bool SetupFile::Load(Engine& engine, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    SetupData data;
    std::string error;
    if (!Read(in, data, error)) return false;
    Apply(data, engine);
    return true;
}

bool SetupFile::Save(const Engine& engine, const std::string& path) {
    // The whole text is formatted in memory before any file is touched.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    Write(engine, text);
    const std::string bytes = text.str();

    // mkstemp replaces XXXXXX with a unique name and opens a new file beside the target, so the
    // rename below stays on one filesystem.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // Partial writes loop until done; 0 or -1 stops early, which the check below catches.
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // mkstemp creates the file 0600, so fchmod widens it to 0644. fsync puts the contents on disk
    // before the name points at them. Both are skipped once the write came up short.
    const bool whole = written == bytes.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // The descriptor is closed in every case; a failed close or an incomplete file removes the
    // temporary file.
    if (::close(fd) != 0 || !whole) {
        ::unlink(temp.c_str());
        return false;
    }
    // rename replaces an existing target in one step, so readers see either the old file or the
    // new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace orvane
