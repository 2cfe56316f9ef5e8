#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim_instrument.h"

namespace orvane::sim {

// A vector signal generator with an ARB: waveform and marker memories with a size
// limit, segments, sequences, and the RF output settings.
class SimGenerator : public SimInstrument {
public:
    struct Segment {
        std::vector<int16_t> i, q;  // as received: big-endian 16-bit I then Q
    };
    struct SequenceEntry {
        std::string segment;
        int repetitions;
        bool marker1, marker2;
    };
    // What the RF output carries: each segment with its share of the playing time.
    struct Output {
        bool on = false;
        bool modulated = false;
        double carrierHz = 0, powerDbm = 0, sampleRate = 0;
        std::vector<std::pair<Segment, double>> segments;  // segment, weight (sums to 1)
    };

    struct Config {
        std::string model = "VG300C";
        std::string firmware = "C.03.30";
        std::string options = "RFD,BBA";
        uint64_t memoryBytes = 128u << 20;
    };

    explicit SimGenerator(Config config);

    Output CurrentOutput() const;
    // A stored segment (name as listed, case-insensitive); false when absent.
    bool GetSegment(const std::string& name, Segment& out) const;
    std::vector<uint8_t> GetMarkers(const std::string& name) const;
    std::vector<SequenceEntry> GetSequence(const std::string& name) const;
    // Changes whenever the output changes, so that measurements can be cached.
    uint64_t Version() const;

    // Settings as last set, for tests.
    struct Settings {
        double frequency = 1e9, power = -135, sampleRate = 100e6, rmsScaling = 100;
        bool alc = true, output = false, arb = false;
        std::string alcSearch = "OFF", alcReference, filter = "THRough", selected;
        int alcSearches = 0;
    };
    Settings GetSettings() const;

private:
    std::string Identity() const override;
    void Reset() override;
    void AddCommands();
    void StoreData(const ProgramUnit& unit);
    uint64_t UsedBytes() const;
    bool UnprotectedAllowed() const;

    Config config_;
    Settings settings_;
    std::map<std::string, Segment> segments_;                  // by upper-case name
    std::map<std::string, std::vector<uint8_t>> markers_;      // by upper-case name
    std::map<std::string, std::vector<SequenceEntry>> sequences_;
    uint64_t version_ = 1;
};

}  // namespace orvane::sim
