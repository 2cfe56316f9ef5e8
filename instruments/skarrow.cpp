/*
 * Implements the generator driver: the model and option tables, the conversion of samples into the
 * ARB's 16-bit words, and the download of a waveform as IEEE 488.2 definite-length blocks.
 * DownloadWaveform sends the I/Q block through SendSampleBlock, which overlaps conversion on a
 * helper thread with the writes, and then sends the marker block whole or in pieces. Raw bytes go
 * through Write straight to the session's HardwareIO, and Send("") ends each block's message.
 * WaveformFits reads the ARB memory catalog to judge whether a segment fits.
 */
#include "skarrow.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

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
// Minimum firmware revision per model, compared as strings in SupportsUnprotectedData.
constexpr ModelInfo kModels[] = {{"VG200C", "C.03.10"}, {"VG300C", "C.03.30"}, {"VG300D", "C.04.00"}};

// Frequency-range options in the order they are looked for; the first present wins.
struct RangeOption {
    const char* code;
    double maxFrequency;
};
// With both "RFB" and "RFF" in the options, the maximum is 2 GHz.
constexpr RangeOption kRangeOptions[] = {{"RFA", 1e9},  {"RFB", 2e9},  {"RFC", 3e9},    {"RFD", 4e9},
                                         {"RFE", 6e9},  {"RFF", 20e9}, {"RFK", 31.8e9}, {"RFH", 44e9}};
// HasArb is true when any one of these codes appears anywhere in the options.
constexpr const char* kArbOptions[] = {"BBA", "BBB", "BBC", "BBD"};

constexpr double kDefaultMaxFrequency = 4e9, kDefaultMinFrequency = 250e3;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int16_t Skarrow::ToSample(double value) {
    // value * 32767 rounded half away from zero, clamped to the 16-bit range; NaN
    // is 0. The clamp runs first, so the truncating conversion is always in range
    // and the fraction it leaves is exact.
    double x = value * 32767.0;
    // NaN is the only value that is unequal to itself.
    x = x != x ? 0.0 : x;
    // Clamping before the cast keeps the int32_t conversion defined. For example, 2.0 gives 65534,
    // which is clamped to 32767, and -2.0 gives -32768.
    x = x < -32768.0 ? -32768.0 : (x > 32767.0 ? 32767.0 : x);
    const int32_t t = static_cast<int32_t>(x);
    const double fraction = x - static_cast<double>(t);
    // An input of 0.5 gives x = 16383.5, t = 16383 and a fraction of 0.5, so the result is 16384;
    // an input of -0.5 gives -16384.
    const int32_t r = t + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
    return static_cast<int16_t>(r > 32767 ? 32767 : r);
}

std::string Skarrow::BlockHeader(uint64_t bytes) {
    const std::string count = std::to_string(bytes);
    // The number of digits in the count comes first, e.g. 1000 bytes give "#41000".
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
    // An unknown model leaves both limits as they were.
    if (!KnowsModel(model_)) return;
    // The defaults are reset first, so options without any range code give 4 GHz and 250 kHz.
    maxFrequency_ = kDefaultMaxFrequency;
    minFrequency_ = kDefaultMinFrequency;
    for (const RangeOption& o : kRangeOptions) {
        if (options_.find(o.code) != std::string::npos) {
            maxFrequency_ = o.maxFrequency;
            break;
        }
    }
}

bool Skarrow::SetBasebandFilter(double bandwidthHz) {
    // Only the VG200C gets the 2.1 MHz filter. Up to 40 MHz, any model gets the 40 MHz filter (1
    // MHz on a VG300D, for example), and wider bandwidths bypass the filter.
    const char* filter = (model_ == "VG200C" && bandwidthHz <= 2.1e6) ? "2.1E6"
                         : bandwidthHz <= 40e6                        ? "40E6"
                                                                      : "THRough";
    return Send(std::string(":SOURce:DM:BBFILter ") + filter);
}

bool Skarrow::SetRmsScaling(double percent) { return Send(":SOURce:RADio:ARB:RSCaling " + FormatG(percent)); }

void Skarrow::AddSequenceEntry(const std::string& name, int repetitions, bool marker1, bool marker2) {
    // For three repetitions with only marker 1, this appends ,"WFM1:A", 3,1,0 after the text that
    // BeginSequence stored.
    sequence_ += " ,\"WFM1:" + name + "\", " + std::to_string(repetitions) + (marker1 ? ",1" : ",0") +
                 (marker2 ? ",1" : ",0");
}

bool Skarrow::Write(const uint8_t* data, size_t count) {
    HardwareIO* io = session_.Get();
    if (!io) return session_.Fail("not connected");
    // Without a session the write fails with "not connected"; a failed write takes its error from
    // the session.
    return io->WriteBytes(data, count) || session_.FailFromSession();
}

bool Skarrow::SendBlock(const std::string& header, const uint8_t* data, size_t count) {
    // The header and data go out as raw bytes and Send("") ends the message; any failure stops the
    // remaining steps.
    return Write(reinterpret_cast<const uint8_t*>(header.data()), header.size()) && Write(data, count) &&
           Send("");
}

// The I/Q block: its header, then the samples in pieces, converted on one helper
// thread up to kPiecesAhead pieces ahead of the sender, then the message end.
// kPiecesAhead + 1 pieces are held at a time, whatever the segment's length.
bool Skarrow::SendSampleBlock(const std::string& header, const Waveform& w) {
    const uint32_t n = w.Length();
    if (!Write(reinterpret_cast<const uint8_t*>(header.data()), header.size())) return false;
    if (n == 0) return Send("");
    // For example, 600000 samples give pieces of 262144 samples, three pieces in all, with the
    // last one 75712 samples long.
    const uint32_t piece = std::min(kPipelineSamples, n);
    const uint32_t pieces = (n + piece - 1) / piece;
    constexpr uint32_t kRing = kPiecesAhead + 1;
    std::vector<uint8_t> ring(size_t{piece} * 4 * std::min(kRing, pieces));
    // Piece p uses slot p mod 3, so piece 3 reuses the slot of piece 0.
    const auto slot = [&](uint32_t p) { return ring.data() + size_t{p % kRing} * piece * 4; };
    const auto length = [&](uint32_t p) { return std::min(piece, n - p * piece); };
    const auto convert = [&](uint32_t p) {
        PackSamples(w.I().data() + size_t{p} * piece, w.Q().data() + size_t{p} * piece, length(p), slot(p));
    };

    std::mutex mutex;
    std::condition_variable changed;
    uint32_t converted = 0, sent = 0;
    bool stop = false, failed = false;
    std::thread converter;
    try {
        converter = std::thread([&] {
            for (uint32_t p = 0; p < pieces; ++p) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Piece p may be converted only once sent >= p - 2, that is, once the piece
                    // that last used its slot has been written. Here sent never exceeds p, so the
                    // unsigned difference cannot wrap.
                    changed.wait(lock, [&] { return stop || p - sent < kRing; });
                    // The sender sets stop when it finishes, so the helper quits instead of
                    // waiting for slots that will never free.
                    if (stop) return;
                }
                bool ok = true;
                try {
                    convert(p);
                } catch (...) {
                    ok = false;
                }
                std::lock_guard<std::mutex> lock(mutex);
                if (!ok) {
                    failed = true;
                    changed.notify_all();
                    return;
                }
                converted = p + 1;
                changed.notify_all();
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: each piece converted in turn.
        for (uint32_t p = 0; p < pieces; ++p) {
            // Without a thread, pieces are converted and written one at a time through the same
            // ring slots.
            convert(p);
            if (!Write(slot(p), size_t{length(p)} * 4)) return false;
        }
        return Send("");
    }
    bool ok = true;
    for (uint32_t p = 0; p < pieces && ok; ++p) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The sender waits until piece p is converted or the helper has reported a failure.
            changed.wait(lock, [&] { return failed || converted > p; });
            if (failed) {
                ok = session_.Fail("out of resources converting the samples");
                break;
            }
        }
        ok = Write(slot(p), size_t{length(p)} * 4);
        std::lock_guard<std::mutex> lock(mutex);
        // Publishing sent frees this piece's slot for piece p + 3.
        sent = p + 1;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // This is set after the loop, whether it ended normally or early, so the helper's wait
        // always returns.
        stop = true;
        changed.notify_all();
    }
    // The thread is joined before returning, because the helper uses the ring and the locals of
    // this frame.
    converter.join();
    return ok && Send("");
}

bool Skarrow::DownloadWaveform(const Waveform& w) {
    if (!session_.IsOpen()) return session_.Fail("not connected");
    const uint32_t n = w.Length();
    const std::string& name = w.Name();
    // The command prefix depends on the firmware, asked before each block.
    if (!SendSampleBlock(DataCommandPrefix() + "\"WFM1:" + name + "\", " + BlockHeader(uint64_t{n} * 4), w))
        return false;
    // Up to kStreamAbove samples, the marker block (one byte per sample) goes out in a single
    // block.
    if (n <= kStreamAbove)
        return SendBlock(DataCommandPrefix() + "\"MKR1:" + name + "\", " + BlockHeader(n), w.Markers().data(), n);
    // Long segments: markers only where there are any, in pieces.
    if (!w.HasMarkers()) return true;
    const std::string markerHeader = DataCommandPrefix() + " \"MKR1:" + name + "\", " + BlockHeader(n);
    if (!Write(reinterpret_cast<const uint8_t*>(markerHeader.data()), markerHeader.size())) return false;
    for (uint32_t start = 0; start < n; start += kPieceMarkerBytes) {
        const uint32_t count = std::min(kPieceMarkerBytes, n - start);
        if (!Write(w.Markers().data() + start, count)) return false;
    }
    return Send("");
}

bool Skarrow::WaveformFits(const Waveform& w) {
    std::string reply;
    if (!Ask(":mmem:cat? \"WFM1:\"", reply)) return false;
    const auto number = [](const std::string& text, double& value) {
        return ParseScpiNumber(text, value);
    };
    // "<used>,<free>,\"NAME,ARB,<size>\",..."
    const size_t first = reply.find(',');
    // A catalog without the used and free fields is treated as having room enough.
    if (first == std::string::npos) return true;
    const size_t second = reply.find(',', first + 1);
    if (second == std::string::npos) return true;
    double free = 0;
    if (!number(reply.substr(first + 1, second - first - 1), free))
        return session_.Fail("unreadable memory catalog \"" + reply.substr(0, 80) + "\"");
    double existing = 0;
    // The key is uppercased but the reply is not, so only an entry spelled in uppercase in the
    // catalog counts as existing.
    const std::string key = Upper("\"" + w.Name() + ",ARB,");
    const size_t at = reply.find(key, second + 1);
    if (at != std::string::npos) {
        const size_t from = at + key.size();
        const size_t to = reply.find('"', from);
        // The size runs up to the closing quote, or to the end of the reply if there is none.
        if (!number(reply.substr(from, to == std::string::npos ? std::string::npos : to - from), existing))
            return session_.Fail("unreadable memory catalog \"" + reply.substr(0, 80) + "\"");
    }
    // The test is strictly less than. For example, 300000 samples need 1200000 bytes, which fit
    // into 1000000 free bytes plus an existing file of 400000 bytes.
    return 4.0 * w.Length() < free + existing;
}

}  // namespace orvane
