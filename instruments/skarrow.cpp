#include "skarrow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "io_manager.h"
#include "scpi_format.h"
#include "waveform.h"

namespace orvane {
namespace {

struct ModelInfo {
    const char* model;
    const char* minimumUnprotected;  // firmware with ":MEMory:DATa:UNProtected"
};
constexpr ModelInfo kModels[] = {{"VG200C", "C.03.10"}, {"VG300C", "C.03.30"}, {"VG300D", "C.04.00"}};

// Frequency-range options in the order they are looked for; the first present wins.
struct RangeOption {
    const char* code;
    double maxFrequency;
};
constexpr RangeOption kRangeOptions[] = {{"RFA", 1e9},  {"RFB", 2e9},  {"RFC", 3e9},    {"RFD", 4e9},
                                         {"RFE", 6e9},  {"RFF", 20e9}, {"RFK", 31.8e9}, {"RFH", 44e9}};
constexpr const char* kArbOptions[] = {"BBA", "BBB", "BBC", "BBD"};

constexpr double kDefaultMaxFrequency = 4e9, kDefaultMinFrequency = 250e3;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void PutSample(uint8_t* out, double i, double q) {
    const uint16_t a = static_cast<uint16_t>(Skarrow::ToSample(i));
    const uint16_t b = static_cast<uint16_t>(Skarrow::ToSample(q));
    out[0] = static_cast<uint8_t>(a >> 8);
    out[1] = static_cast<uint8_t>(a);
    out[2] = static_cast<uint8_t>(b >> 8);
    out[3] = static_cast<uint8_t>(b);
}

uint8_t MarkerByte(const Waveform& w, uint32_t n) {
    return static_cast<uint8_t>((w.GetMarker(n, 1) ? 1 : 0) | (w.GetMarker(n, 2) ? 2 : 0));
}

}  // namespace

int16_t Skarrow::ToSample(double value) {
    if (std::isnan(value)) return 0;
    const double scaled = std::round(value * 32767.0);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

std::string Skarrow::BlockHeader(uint64_t bytes) {
    const std::string count = std::to_string(bytes);
    return "#" + std::to_string(count.size()) + count;
}

bool Skarrow::KnowsModel(const std::string& model) const {
    return std::any_of(std::begin(kModels), std::end(kModels), [&](const ModelInfo& m) { return model == m.model; });
}

std::string Skarrow::MinimumUnprotectedRevision(const std::string& model) const {
    for (const ModelInfo& m : kModels)
        if (model == m.model) return m.minimumUnprotected;
    return "";
}

bool Skarrow::HasArb() const {
    return std::any_of(std::begin(kArbOptions), std::end(kArbOptions),
                       [&](const char* code) { return options_.find(code) != std::string::npos; });
}

void Skarrow::UpdateFrequencyRange() {
    if (!KnowsModel(model_)) return;
    maxFrequency_ = kDefaultMaxFrequency;
    minFrequency_ = kDefaultMinFrequency;
    for (const RangeOption& o : kRangeOptions) {
        if (options_.find(o.code) != std::string::npos) {
            maxFrequency_ = o.maxFrequency;
            break;
        }
    }
}

void Skarrow::SetBasebandFilter(double bandwidthHz) {
    const char* filter = (model_ == "VG200C" && bandwidthHz <= 2.1e6) ? "2.1E6"
                         : bandwidthHz <= 40e6                        ? "40E6"
                                                                      : "THRough";
    Send(std::string(":SOURce:DM:BBFILter ") + filter);
}

void Skarrow::SetRmsScaling(double percent) { Send(":SOURce:RADio:ARB:RSCaling " + FormatG(percent)); }

void Skarrow::AddSequenceEntry(const std::string& name, int repetitions, bool marker1, bool marker2) {
    sequence_ += " ,\"WFM1:" + name + "\", " + std::to_string(repetitions) + (marker1 ? ",1" : ",0") +
                 (marker2 ? ",1" : ",0");
}

void Skarrow::SendBlock(const std::string& header, const uint8_t* data, size_t count) {
    HardwareIO* io = session_.Get();
    if (!io) return;
    io->WriteBytes(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    io->WriteBytes(data, count);
    io->WriteLine("");
}

void Skarrow::DownloadWaveform(const Waveform& w) {
    HardwareIO* io = session_.Get();
    if (!io) return;
    const uint32_t n = w.Length();
    const std::string& name = w.Name();
    if (n <= kStreamAbove) {
        std::vector<uint8_t> iq(size_t{n} * 4);
        for (uint32_t k = 0; k < n; ++k) PutSample(&iq[size_t{k} * 4], w.GetI(k), w.GetQ(k));
        SendBlock(DataCommandPrefix() + "\"WFM1:" + name + "\", " + BlockHeader(iq.size()), iq.data(), iq.size());
        std::vector<uint8_t> markers(n);
        for (uint32_t k = 0; k < n; ++k) markers[k] = MarkerByte(w, k);
        SendBlock(DataCommandPrefix() + "\"MKR1:" + name + "\", " + BlockHeader(n), markers.data(), markers.size());
        return;
    }
    // Streamed: the header carries the whole count, the data follows in pieces so
    // that no more than one piece is held at a time.
    const std::string header = DataCommandPrefix() + "\"WFM1:" + name + "\", " + BlockHeader(uint64_t{n} * 4);
    io->WriteBytes(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    std::vector<uint8_t> piece;
    for (uint32_t start = 0; start < n; start += kPieceSamples) {
        const uint32_t count = std::min(kPieceSamples, n - start);
        piece.resize(size_t{count} * 4);
        for (uint32_t k = 0; k < count; ++k) PutSample(&piece[size_t{k} * 4], w.GetI(start + k), w.GetQ(start + k));
        io->WriteBytes(piece.data(), piece.size());
    }
    io->WriteLine("");
    if (!w.HasMarkers()) return;
    const std::string markerHeader = DataCommandPrefix() + " \"MKR1:" + name + "\", " + BlockHeader(n);
    io->WriteBytes(reinterpret_cast<const uint8_t*>(markerHeader.data()), markerHeader.size());
    for (uint32_t start = 0; start < n; start += kPieceMarkerBytes) {
        const uint32_t count = std::min(kPieceMarkerBytes, n - start);
        piece.resize(count);
        for (uint32_t k = 0; k < count; ++k) piece[k] = MarkerByte(w, start + k);
        io->WriteBytes(piece.data(), piece.size());
    }
    io->WriteLine("");
}

bool Skarrow::WaveformFits(const Waveform& w) {
    std::string reply;
    if (!Ask(":mmem:cat? \"WFM1:\"", reply)) return false;
    // "<used>,<free>,\"NAME,ARB,<size>\",..."
    const size_t first = reply.find(',');
    if (first == std::string::npos) return true;
    const size_t second = reply.find(',', first + 1);
    if (second == std::string::npos) return true;
    const double free = std::strtod(reply.substr(first + 1, second - first - 1).c_str(), nullptr);
    double existing = 0;
    const std::string key = Upper("\"" + w.Name() + ",ARB,");
    const size_t at = reply.find(key, second + 1);
    if (at != std::string::npos) {
        const size_t from = at + key.size();
        const size_t to = reply.find('"', from);
        existing = std::strtod(reply.substr(from, to == std::string::npos ? std::string::npos : to - from).c_str(), nullptr);
    }
    return 4.0 * w.Length() < free + existing;
}

}  // namespace orvane
