/*
 * Simulates a signal generator's command set on top of SimInstrument's SCPI engine. AddCommands
 * registers handlers that parse parameters into settings_ and into the segment, marker and
 * sequence maps, pushing SCPI error strings on bad input. Waveform blocks arrive through StoreData
 * as big-endian I/Q pairs, are checked against the configured memory size and are kept by
 * upper-case name. CurrentOutput, the Get accessors and Version take the instrument mutex
 * themselves, while command handlers run with Execute already holding it. version_ is bumped when
 * frequency, power, sample rate, output or ARB state, the selection or a stored segment changes,
 * and on reset.
 */
#include "sim_generator.h"

#include <algorithm>
#include <cctype>

namespace orvane::sim {
namespace {

// Folds ASCII case through unsigned char so that negative char values never reach toupper; names
// and keywords are compared upper-case throughout.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The firmware at which each model accepts the unprotected data command.
std::string MinimumUnprotected(const std::string& model) {
    // Any other model gets "~", which compares above every upper-cased firmware string that starts
    // with a digit or letter, so UnprotectedAllowed fails for it.
    if (model == "VG200C") return "C.03.10";
    if (model == "VG300C") return "C.03.30";
    if (model == "VG300D") return "C.04.00";
    return "~";  // never
}

// Splits "WFM1:name" into memory and name.
bool SplitFile(const std::string& text, std::string& memory, std::string& name) {
    // Splits at the first colon, and only the memory part is upper-cased. For example,
    // "'wfm1:Tone'" gives "WFM1" and "Tone", and callers upper-case the name for lookup.
    const std::string t = Unquote(text);
    const size_t colon = t.find(':');
    if (colon == std::string::npos) return false;
    memory = Upper(t.substr(0, colon));
    name = t.substr(colon + 1);
    return !name.empty();
}

}  // namespace

// A block larger than the ARB memory can never be stored: it is refused as it
// arrives, not collected.
SimGenerator::SimGenerator(Config config)
    : SimInstrument(static_cast<size_t>(std::max<uint64_t>(config.memoryBytes, 16u << 20))), config_(std::move(config)) {
    // The 16 MiB floor on the parser's block limit lets blocks up to that size reach StoreData
    // even with a smaller memory, where they are then refused with -225.
    AddCommands();
}

std::string SimGenerator::Identity() const {
    return "Skarrow, " + config_.model + ", SIM00019, " + config_.firmware;
}

// Only the settings return to their defaults; stored segments, markers and sequences survive a
// *RST.
void SimGenerator::Reset() {
    settings_ = Settings{};
    ++version_;
}

// Plain string comparison, character by character: the default configuration's firmware equals its
// model's minimum, so the command is allowed there.
bool SimGenerator::UnprotectedAllowed() const {
    return Upper(config_.firmware) >= Upper(MinimumUnprotected(config_.model));
}

// Four bytes per sample, the size of the block each segment came from; marker data is not counted.
uint64_t SimGenerator::UsedBytes() const {
    uint64_t used = 0;
    for (const auto& [name, s] : segments_) used += 4 * s.i.size();
    return used;
}

void SimGenerator::StoreData(const ProgramUnit& unit) {
    std::string memory, name;
    // The command needs exactly two parameters, the file name and a definite-length block.
    if (unit.params.size() != 2 || !unit.hasBlock || !SplitFile(unit.params[0], memory, name)) {
        PushError("-109,\"Missing parameter\"");
        return;
    }
    const std::string key = Upper(name);
    if (memory == "WFM1") {
        // A WFM1 block must hold whole I/Q pairs, four bytes each, and at least one of them.
        if (unit.block.size() % 4 != 0 || unit.block.empty()) {
            PushError("-161,\"Invalid block data\"");
            return;
        }
        const auto existing = segments_.find(key);
        const uint64_t freed = existing == segments_.end() ? 0 : 4 * existing->second.i.size();
        // The bytes of a segment being replaced are freed first. With a 100-byte memory holding 80
        // bytes, 40 of them in "A", storing 60 bytes as "A" gives 80 − 40 + 60 = 100, which is
        // accepted.
        if (UsedBytes() - freed + unit.block.size() > config_.memoryBytes) {
            PushError("-225,\"Out of memory\"");
            return;
        }
        Segment s;
        const size_t n = unit.block.size() / 4;
        s.i.resize(n);
        s.q.resize(n);
        const auto* b = reinterpret_cast<const uint8_t*>(unit.block.data());
        for (size_t k = 0; k < n; ++k) {
            // High byte first, then the int16_t cast; for example, bytes 0xFF 0xFE give −2.
            s.i[k] = static_cast<int16_t>((b[4 * k] << 8) | b[4 * k + 1]);
            s.q[k] = static_cast<int16_t>((b[4 * k + 2] << 8) | b[4 * k + 3]);
        }
        segments_[key] = std::move(s);
        // A segment that is currently selected may have changed, so cached output results must be
        // recomputed.
        ++version_;
    } else if (memory == "MKR1") {
        // Marker data is kept raw, with no size check and no version change.
        markers_[key] = std::vector<uint8_t>(unit.block.begin(), unit.block.end());
    } else {
        PushError("-256,\"File name not found\"");
    }
}

void SimGenerator::AddCommands() {
    // Reads only the first parameter. It pushes -104 and returns false when the list is empty or
    // strtod does not consume the whole text, and callers then skip the version bump.
    auto number = [this](const ProgramUnit& u, double& out) {
        bool ok = !u.params.empty();
        if (ok) out = ParseNumber(u.params[0], ok);
        if (!ok) PushError("-104,\"Data type error\"");
        return ok;
    };
    auto onOff = [this](const ProgramUnit& u, bool& out) {
        const bool ok = !u.params.empty() && ParseOnOff(u.params[0], out);
        if (!ok) PushError("-104,\"Data type error\"");
        return ok;
    };
    // Execute takes the first registered pattern that HeaderMatches accepts, so registration order
    // decides between patterns that could both match one header.
    Add("DIAGnostic:CPU:INFOrmation:OPTions?", [this](const ProgramUnit&, std::string& r) { r = config_.options; });
    Add("[:SOURce]:FREQuency[:FIXed]", [=, this](const ProgramUnit& u, std::string&) {
        if (number(u, settings_.frequency)) ++version_;
    });
    Add("[:SOURce]:POWer[:LEVel][:IMMediate][:AMPLitude]", [=, this](const ProgramUnit& u, std::string&) {
        if (number(u, settings_.power)) ++version_;
    });
    Add("[:SOURce]:RADio:ARB:CLOCk:SRATe", [=, this](const ProgramUnit& u, std::string&) {
        if (number(u, settings_.sampleRate)) ++version_;
    });
    Add("[:SOURce]:RADio:ARB:RSCaling", [=, this](const ProgramUnit& u, std::string&) {
        // RMS scaling and ALC state are stored without bumping version_.
        number(u, settings_.rmsScaling);
    });
    Add("[:SOURce]:DM:BBFILter", [this](const ProgramUnit& u, std::string&) {
        // Only the listed spellings are accepted, stored upper-cased as sent; "THR" and "THROUGH"
        // therefore stay distinct values.
        const std::string v = u.params.empty() ? "" : Upper(u.params[0]);
        if (v == "2.1E6" || v == "40E6" || v == "THROUGH" || v == "THR")
            settings_.filter = v;
        else
            PushError("-224,\"Illegal parameter value\"");
    });
    Add(":OUTPut[:STATe]", [=, this](const ProgramUnit& u, std::string&) {
        if (onOff(u, settings_.output)) ++version_;
    });
    Add("[:SOURce]:RADio:ARB[:STATe]", [=, this](const ProgramUnit& u, std::string&) {
        if (onOff(u, settings_.arb)) ++version_;
    });
    Add("[:SOURce]:POWer:ALC[:STATe]", [=, this](const ProgramUnit& u, std::string&) { onOff(u, settings_.alc); });
    Add("[:SOURce]:POWer:ALC:SEARch:REFerence", [this](const ProgramUnit& u, std::string&) {
        settings_.alcReference = u.params.empty() ? "" : Upper(u.params[0]);
    });
    Add("[:SOURce]:POWer:ALC:SEARch", [this](const ProgramUnit& u, std::string&) {
        settings_.alcSearch = u.params.empty() ? "" : Upper(u.params[0]);
        // Each ONCE counts as one search, so tests can see how many ALC searches were requested.
        if (settings_.alcSearch == "ONCE") ++settings_.alcSearches;
    });
    Add("[:SOURce]:RADio:ARB:WAVeform", [this](const ProgramUnit& u, std::string&) {
        std::string memory, name;
        if (u.params.size() != 1 || !SplitFile(u.params[0], memory, name)) {
            PushError("-109,\"Missing parameter\"");
            return;
        }
        // ARBI and WFM1 both name the segment store.
        const bool found = (memory == "ARBI" || memory == "WFM1") ? segments_.count(Upper(name)) > 0
                           : memory == "SEQ"                       ? sequences_.count(Upper(name)) > 0
                                                                   : false;
        if (!found) {
            PushError("-256,\"File name not found\"");
            return;
        }
        // The selection is normalised to an "ARBI:" or "SEQ:" prefix plus the upper-case name,
        // which CurrentOutput splits at its first colon.
        settings_.selected = (memory == "SEQ" ? "SEQ:" : "ARBI:") + Upper(name);
        ++version_;
    });
    Add("[:SOURce]:RADio:ARB:SEQuence", [this](const ProgramUnit& u, std::string&) {
        // "name", then per entry: "WFM1:segment", repetitions, marker 1, marker 2
        if (u.params.size() < 5 || (u.params.size() - 1) % 4 != 0) {
            // The first parameter is the name, then four per entry: 5 parameters give one entry
            // and 9 give two.
            PushError("-109,\"Missing parameter\"");
            return;
        }
        std::vector<SequenceEntry> entries;
        for (size_t k = 1; k < u.params.size(); k += 4) {
            std::string memory, name;
            bool ok1, ok2, ok3;
            const double reps = ParseNumber(u.params[k + 1], ok1);
            const double m1 = ParseNumber(u.params[k + 2], ok2);
            const double m2 = ParseNumber(u.params[k + 3], ok3);
            // Every entry is validated before anything is stored, so a bad entry leaves any
            // earlier sequence of that name intact.
            if (!SplitFile(u.params[k], memory, name) || memory != "WFM1" || !ok1 || !ok2 || !ok3 ||
                reps < 1 || reps > 65535) {
                PushError("-224,\"Illegal parameter value\"");
                return;
            }
            if (!segments_.count(Upper(name))) {
                PushError("-256,\"File name not found\"");
                return;
            }
            // Fractional repetitions are truncated, so 2.7 becomes 2; any nonzero marker value
            // counts as on.
            entries.push_back({Upper(name), static_cast<int>(reps), m1 != 0, m2 != 0});
        }
        // A sequence replaces the old one whole and does not bump version_.
        sequences_[Upper(Unquote(u.params[0]))] = std::move(entries);
    });
    Add(":MMEMory:DATa", [this](const ProgramUnit& u, std::string&) { StoreData(u); });
    Add(":MEMory:DATa:UNProtected", [this](const ProgramUnit& u, std::string&) {
        // When the firmware is too old, the command is reported as an undefined header, just like
        // an unknown command.
        if (!UnprotectedAllowed()) {
            PushError("-113,\"Undefined header\"");
            return;
        }
        StoreData(u);
    });
    Add(":MMEMory:CATalog?", [this](const ProgramUnit& u, std::string& r) {
        std::string memory, ignored;
        const std::string where = u.params.empty() ? "" : Upper(Unquote(u.params[0]));
        const uint64_t used = UsedBytes();
        // The reply is the used bytes, then the free bytes, clamped at zero. With one 1000-sample
        // segment in 128 MiB, it starts "4000,134213728" and adds one quoted entry per segment for
        // a WFM1 location.
        r = std::to_string(used) + "," + std::to_string(config_.memoryBytes - std::min(used, config_.memoryBytes));
        if (where.rfind("WFM1", 0) == 0)
            for (const auto& [name, s] : segments_) r += ",\"" + name + ",ARB," + std::to_string(4 * s.i.size()) + "\"";
    });
}

SimGenerator::Output SimGenerator::CurrentOutput() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Output out;
    out.on = settings_.output;
    out.carrierHz = settings_.frequency;
    out.powerDbm = settings_.power;
    out.sampleRate = settings_.sampleRate;
    // With the ARB off or nothing selected, the output is an unmodulated carrier at the set
    // frequency and power.
    if (!settings_.arb || settings_.selected.empty()) return out;
    const std::string name = settings_.selected.substr(settings_.selected.find(':') + 1);
    if (settings_.selected.rfind("SEQ:", 0) == 0) {
        auto seq = sequences_.find(name);
        if (seq == sequences_.end()) return out;
        double total = 0;
        for (const SequenceEntry& e : seq->second) {
            auto s = segments_.find(e.segment);
            if (s == segments_.end()) continue;
            // Each entry's playing time is repetitions × samples. For example, A has 1000 samples
            // × 3 and B has 500 × 2, giving 3000 and 1000, which normalise to weights 0.75 and
            // 0.25.
            const double time = static_cast<double>(e.repetitions) * s->second.i.size();
            out.segments.push_back({s->second, time});
            total += time;
        }
        // When no entry's segment is found, the list is empty, this loop does nothing and
        // modulated stays false.
        for (auto& [segment, weight] : out.segments) weight /= total;
    } else {
        auto s = segments_.find(name);
        if (s == segments_.end()) return out;
        out.segments.push_back({s->second, 1.0});
    }
    out.modulated = !out.segments.empty();
    return out;
}

bool SimGenerator::GetSegment(const std::string& name, Segment& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = segments_.find(Upper(name));
    if (it == segments_.end()) return false;
    out = it->second;
    return true;
}

std::vector<uint8_t> SimGenerator::GetMarkers(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = markers_.find(Upper(name));
    // An absent name and a stored empty block both give an empty vector.
    return it == markers_.end() ? std::vector<uint8_t>{} : it->second;
}

std::vector<SimGenerator::SequenceEntry> SimGenerator::GetSequence(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sequences_.find(Upper(name));
    return it == sequences_.end() ? std::vector<SequenceEntry>{} : it->second;
}

uint64_t SimGenerator::Version() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}

SimGenerator::Settings SimGenerator::GetSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

}  // namespace orvane::sim
