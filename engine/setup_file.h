#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analyzer_settings.h"
#include "io_config.h"

namespace orvane {

class Engine;

// A whole setup as a .zef file holds it: plain text, one value per line, in a
// fixed order without keys, headed by the word "Qarnix" and format version 1.
//
// Reading checks everything while it reads into a SetupData; the engine is
// changed only when the whole file was good, and nothing is allocated that the
// file's own contents do not hold.
struct SetupData {
    struct ToneRecord {
        int32_t index;
        double power, phase;
        bool enabled;
        double nominal;
    };
    struct CancelingRecord {
        int32_t index;
        double adjustmentPower, adjustmentPhase, measured, required, basePower, basePhase;
    };
    struct BandRecord {
        double start, stop, level;
        std::vector<std::vector<CancelingRecord>> products;  // per product: one per phase set
    };

    uint32_t toneCount = 0;
    uint16_t setCount = 0;
    double toneSpacing = 0;
    bool hideCarrier = false;
    int32_t phaseDistribution = 0;
    double phaseValue = 0;
    int32_t phaseSeed = 0;
    uint32_t signalRepetitions = 0, switchBlocks = 0, markerLength = 0, markerStart = 0;
    double frequency = 0, power = 0, sampleRate = 0;
    uint32_t fftSize = 0;
    uint16_t binStep = 0;
    std::string waveformName;
    bool flatten = false;
    std::vector<std::vector<ToneRecord>> sets;
    double scaleFactor = 1.0;
    std::vector<BandRecord> bands;
    AnalyzerSettings analyzer;
    std::unique_ptr<IOConfig> generator, analyzerConnection;
    double offsetFrequency = 0, offsetPower = 0;
};

class SetupFile {
public:
    static constexpr const char* kMagic = "Qarnix";
    static constexpr int kVersion = 1;

    // Writes items 1 to 36; false when the text cannot be written whole.
    static void Write(const Engine& engine, std::ostream& out);
    // Reads a whole setup; false with `error` saying what was wrong.
    static bool Read(std::istream& in, SetupData& data, std::string& error);
    // Puts a read setup into the engine (then the offset power is applied, which
    // places fresh canceling tones and the automatic analyzer settings).
    static void Apply(SetupData& data, Engine& engine);

    // A save goes to a temporary file in the same folder that replaces the target
    // only when it was written whole, so a failed save leaves the old file.
    static bool Save(const Engine& engine, const std::string& path);
    static bool Load(Engine& engine, const std::string& path);
};

}  // namespace orvane
