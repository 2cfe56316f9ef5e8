/*
 * Simulates a swept spectrum analyzer driven by SCPI commands. The constructor resets settings_
 * and registers one handler per header pattern; each handler checks its parameters and either
 * stores them in settings_ or reports an error with PushError. ":INIT" runs Sweep, which copies
 * the input lines near the span into trace_. The marker query reads LevelAt from that trace, so a
 * reading reflects the input at the last sweep, not at query time. State files are whole Settings
 * copies kept in drive_.
 */
#include "sim_analyzer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace orvane::sim {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

double MaxFrequency(const std::string& model) {
    if (model == "QA7043") return 6.7e9;
    if (model == "QA7045") return 13.2e9;
    if (model == "QA7046") return 44e9;
    if (model == "QA7048") return 50e9;
    return 26.5e9;
}

// "C:\NAME.STA" -> "NAME.STA"; false when not on drive C:.
bool StateFileName(const std::string& text, std::string& name) {
    // The name is matched case-insensitively, so "c:\a.sta" gives "A.STA", while "C:\" alone has
    // no name and fails.
    const std::string t = Upper(Unquote(text));
    if (t.rfind("C:\\", 0) != 0 || t.size() <= 3) return false;
    name = t.substr(3);
    return true;
}

std::string FormatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6E", v);
    return buf;
}

}  // namespace

SimAnalyzer::SimAnalyzer(Config config, Input input)
    : SimInstrument(1u << 20), config_(std::move(config)), input_(std::move(input)), random_(config_.seed) {
    Reset();
    AddCommands();
}

std::string SimAnalyzer::Identity() const { return "Orvane, " + config_.model + ", SIM00018, " + config_.firmware; }

void SimAnalyzer::Reset() {
    settings_ = Settings{};
    settings_.center = settings_.markerX = MaxFrequency(config_.model) / 2;
    settings_.span = MaxFrequency(config_.model);
    swept_ = false;
    trace_.clear();
}

void SimAnalyzer::AddCommands() {
    // A missing or unparsable first parameter is a -104 error and leaves the target unchanged.
    auto number = [this](const ProgramUnit& u, double& out) {
        bool ok = !u.params.empty();
        const double v = ok ? ParseNumber(u.params[0], ok) : 0;
        if (!ok) {
            PushError("-104,\"Data type error\"");
            return false;
        }
        out = v;
        return true;
    };
    auto onOff = [this](const ProgramUnit& u, bool& out) {
        const bool ok = !u.params.empty() && ParseOnOff(u.params[0], out);
        if (!ok) PushError("-104,\"Data type error\"");
        return ok;
    };
    // Used for the span, sweep time and bandwidths. Zero or negative values are refused with -222,
    // which keeps rbw above zero for the noise power computed in LevelAt.
    auto positive = [=, this](const ProgramUnit& u, double& out) {
        double v;
        if (!number(u, v)) return;
        if (v <= 0) {
            PushError("-222,\"Data out of range\"");
            return;
        }
        out = v;
    };
    Add("[:SENSe]:FREQuency:CENTer", [=, this](const ProgramUnit& u, std::string&) { number(u, settings_.center); });
    Add("[:SENSe]:FREQuency:SPAN", [=, this](const ProgramUnit& u, std::string&) { positive(u, settings_.span); });
    Add("[:SENSe]:SWEep:TIME", [=, this](const ProgramUnit& u, std::string&) { positive(u, settings_.sweepTime); });
    Add("[:SENSe]:BANDwidth[:RESolution]", [=, this](const ProgramUnit& u, std::string&) { positive(u, settings_.rbw); });
    Add("[:SENSe]:BANDwidth:VIDeo", [=, this](const ProgramUnit& u, std::string&) { positive(u, settings_.vbw); });
    Add("[:SENSe]:POWer[:RF]:ATTenuation", [=, this](const ProgramUnit& u, std::string&) {
        double v;
        // The value is clamped to 0..70 dB and truncated, so 12.7 becomes 12 and 90 becomes 70.
        if (number(u, v)) settings_.attenuation = static_cast<int>(std::clamp(v, 0.0, 70.0));
    });
    Add(":DISPlay:WINDow:TRACe:Y[:SCALe]:RLEVel", [=, this](const ProgramUnit& u, std::string&) { number(u, settings_.refLevel); });
    Add("[:SENSe]:AVERage[:STATe]", [=, this](const ProgramUnit& u, std::string&) { onOff(u, settings_.averaging); });
    Add("[:SENSe]:AVERage:COUNt", [=, this](const ProgramUnit& u, std::string&) {
        double v;
        if (number(u, v)) settings_.averages = static_cast<int>(std::clamp(v, 1.0, 10000.0));
    });
    Add(":INITiate:CONTinuous", [=, this](const ProgramUnit& u, std::string&) { onOff(u, settings_.continuous); });
    Add(":INITiate[:IMMediate]", [this](const ProgramUnit&, std::string&) { Sweep(); });
    Add("[:SENSe]:DETector[:FUNCtion]", [this](const ProgramUnit& u, std::string&) {
        static const char* const kinds[] = {"NORMAL", "NORM", "AVERAGE", "AVER", "SAMPLE", "SAMP",
                                            "POSITIVE", "POS", "NEGATIVE", "NEG"};
        const std::string v = u.params.empty() ? "" : Upper(u.params[0]);
        for (const char* k : kinds)
            if (v == k) {
                // Only the first four letters are kept: "AVERAGE" is stored as "AVER", and "NORM"
                // stays "NORM".
                settings_.detector = v.substr(0, 4);
                return;
            }
        PushError("-224,\"Illegal parameter value\"");
    });
    Add(":TRIGger[:SEQuence]:SOURce", [this](const ProgramUnit& u, std::string&) {
        const std::string v = u.params.empty() ? "" : Upper(u.params[0]);
        if (v == "EXT1" || v == "EXT2" || v == "IMMEDIATE" || v == "IMM")
            settings_.trigger = v.substr(0, 4);
        else
            PushError("-224,\"Illegal parameter value\"");
    });
    Add("[:SENSe]:SWEep:TYPE", [this](const ProgramUnit& u, std::string&) {
        const std::string v = u.params.empty() ? "" : Upper(u.params[0]);
        if (v == "AUTO" || v == "SWEEP" || v == "SWE" || v == "FFT")
            settings_.sweepType = v.substr(0, 3) == "SWE" ? "SWE" : v;
        else
            PushError("-224,\"Illegal parameter value\"");
    });
    Add("[:SENSe]:SWEep:FFT:SPAN:RATio", [=, this](const ProgramUnit& u, std::string&) { number(u, settings_.fftSpanRatio); });
    Add(":CALCulate:MARKer1:X", [=, this](const ProgramUnit& u, std::string&) {
        // In delta mode markerX is the offset from the reference, not a frequency.
        if (number(u, settings_.markerX)) settings_.markerOn = true;
    });
    Add(":CALCulate:MARKer1:Y?", [this](const ProgramUnit&, std::string& r) {
        // Before any sweep the reading is -200 dBm, with a -230 error queued.
        if (!swept_) {
            PushError("-230,\"Data corrupt or stale\"");
            r = FormatNumber(-200.0);
            return;
        }
        // In delta mode the reading is the level at reference plus offset, relative to the
        // reference level. With the reference at 1 GHz and -20 dBm and an offset of 1 MHz, it is
        // the level at 1.001 GHz plus 20 dB.
        const double x = settings_.delta ? settings_.deltaRefX + settings_.markerX : settings_.markerX;
        const double level = LevelAt(x);
        r = FormatNumber(settings_.delta ? level - settings_.deltaRefLevel : level);
    });
    Add(":CALCulate:MARKer1:MODE", [this](const ProgramUnit& u, std::string&) {
        const std::string v = u.params.empty() ? "" : Upper(u.params[0]);
        if (v == "POSITION" || v == "POS") {
            if (settings_.delta) settings_.markerX += settings_.deltaRefX;
            settings_.delta = false;
            settings_.markerOn = true;
        } else if (v == "DELTA" || v == "DELT") {
            // The reference is the marker's place and level now; the delta marker
            // starts on it.
            if (!settings_.delta) {
                // This runs only on entering delta mode, so a repeated DELTA keeps the first
                // reference; without a sweep yet, the reference level is 0 dBm.
                settings_.deltaRefX = settings_.markerX;
                settings_.deltaRefLevel = swept_ ? LevelAt(settings_.markerX) : 0.0;
                settings_.markerX = 0;
            }
            settings_.delta = true;
            settings_.markerOn = true;
        } else {
            PushError("-224,\"Illegal parameter value\"");
        }
    });
    Add(":CALCulate:MARKer:AOFF", [this](const ProgramUnit&, std::string&) {
        settings_.markerOn = false;
        settings_.delta = false;
    });
    Add(":CALibration:AUTO", [=, this](const ProgramUnit& u, std::string&) { onOff(u, settings_.autoAlign); });
    Add(":DISPlay:ENABle", [=, this](const ProgramUnit& u, std::string&) { onOff(u, settings_.display); });
    Add(":MMEMory:CATalog?", [this](const ProgramUnit& u, std::string& r) {
        const std::string where = u.params.empty() ? "" : Upper(Unquote(u.params[0]));
        const uint64_t size = 4096;
        // Each file counts as 4096 bytes out of 500,000,000, so with two files the answer starts
        // "8192,499991808". Files are listed only for a location beginning with "C:".
        r = std::to_string(drive_.size() * size) + "," + std::to_string(500000000 - drive_.size() * size);
        if (where.rfind("C:", 0) == 0)
            for (const auto& [name, s] : drive_) r += ",\"" + name + ",STA," + std::to_string(size) + "\"";
    });
    Add(":MMEMory:STORe:STATe", [this](const ProgramUnit& u, std::string&) {
        std::string name;
        // The file name is the second parameter, and the first is not examined. Storing to an
        // existing name overwrites that file.
        if (u.params.size() != 2 || !StateFileName(u.params[1], name)) {
            PushError("-256,\"File name not found\"");
            return;
        }
        drive_[name] = settings_;
    });
    Add(":MMEMory:LOAD:STATe", [this](const ProgramUnit& u, std::string&) {
        std::string name;
        auto it = u.params.size() == 2 && StateFileName(u.params[1], name) ? drive_.find(name) : drive_.end();
        if (it == drive_.end()) {
            PushError("-256,\"File name not found\"");
            return;
        }
        // Replaces every setting, including the marker and delta state; the last sweep's trace and
        // swept_ stay as they were.
        settings_ = it->second;
    });
    Add(":MMEMory:DELete", [this](const ProgramUnit& u, std::string&) {
        std::string name;
        if (u.params.size() != 1 || !StateFileName(u.params[0], name) || !drive_.erase(name))
            PushError("-256,\"File name not found\"");
    });
}

void SimAnalyzer::Sweep() {
    // The window reaches one rbw past each edge, so lines within rbw/2 of a marker clamped to a
    // span edge are included. For example, a centre of 1 GHz, a span of 10 MHz and an rbw of 3 MHz
    // give a window of 992 to 1008 MHz.
    const double lo = settings_.center - settings_.span / 2 - settings_.rbw;
    const double hi = settings_.center + settings_.span / 2 + settings_.rbw;
    trace_.clear();
    // The input is read once per sweep, so later changes are not seen until the next sweep.
    const std::shared_ptr<const Spectrum> in = input_();
    // The lines are sorted by frequency: only the span's are looked at.
    const auto first = std::lower_bound(in->lines.begin(), in->lines.end(), lo,
                                        [](const Line& l, double f) { return l.frequencyHz < f; });
    for (auto it = first; it != in->lines.end() && it->frequencyHz <= hi; ++it) trace_.push_back(*it);
    inputNoiseMwPerHz_ = in->noiseMwPerHz;
    swept_ = true;
    ++sweeps_;
}

double SimAnalyzer::LevelAt(double frequency) {
    // A marker stays inside the swept span.
    frequency = std::clamp(frequency, settings_.center - settings_.span / 2, settings_.center + settings_.span / 2);
    // This is the noise floor in the resolution bandwidth. -155 dBm/Hz plus 10 dB of attenuation
    // is -145 dBm/Hz, or about -80.2 dBm in 3 MHz, and the input's own noise density times rbw is
    // added to it.
    double mw = (std::pow(10.0, (config_.noiseDbmPerHz + settings_.attenuation) / 10.0) + inputNoiseMwPerHz_) *
                settings_.rbw;
    for (const Line& l : trace_)
        if (std::fabs(l.frequencyHz - frequency) <= settings_.rbw / 2) mw += l.powerMw;
    // With averaging on, the spread shrinks by the square root of the count, so 0.05 dB over 100
    // averages becomes 0.005 dB.
    const double sigma = config_.measurementNoiseDb /
                         std::sqrt(settings_.averaging ? double(settings_.averages) : 1.0);
    std::normal_distribution<double> noise(0.0, sigma);
    return 10.0 * std::log10(mw) + noise(random_);
}

SimAnalyzer::Settings SimAnalyzer::GetSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

int SimAnalyzer::Sweeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sweeps_;
}

std::vector<std::string> SimAnalyzer::StateFiles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, s] : drive_) names.push_back(name);
    return names;
}

}  // namespace orvane::sim
