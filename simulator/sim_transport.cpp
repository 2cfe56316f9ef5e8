// liborvane-simbench.so: the simulated bench as liborvisa's transport plug-in,
// behind GPIB and serial resources when ORVISA_SIMULATION is set ("1", or any
// value that is not a file, for the default bench; else the path of a bench
// description), and the inspection functions of orvisa_sim.h.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench.h"
#include "orvisa_sim.h"
#include "transport_plugin.h"

namespace orvane::sim {
namespace {

using orvisa::ReadResult;
using orvisa::Transport;

// The one shared bench, the ORVISA_SIMULATION value it was built from, and the error of its last
// build.
struct BenchHolder {
    std::mutex mutex;
    std::string spec;
    std::shared_ptr<Bench> bench;
    std::string error;
};

BenchHolder& Holder() {
    static BenchHolder* holder = new BenchHolder;  // outlives static destructors
    return *holder;
}

std::shared_ptr<Bench> MakeBench(const std::string& spec, std::string& error) {
    Bench::Description description;
    // "1" or an empty value gives the default description; any other value must load as a bench
    // description, or nullptr is returned with error filled.
    if (spec != "1" && !spec.empty()) {
        if (!Bench::Load(spec, description, error)) return nullptr;
    }
    return std::make_shared<Bench>(description);
}

// The bench for the current ORVISA_SIMULATION value, made on first use.
std::shared_ptr<Bench> CurrentBench(std::string& error) {
    const char* env = std::getenv("ORVISA_SIMULATION");
    const std::string spec = env ? env : "";
    BenchHolder& h = Holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    // The variable is read on every call, so changing it replaces the bench, and open transports
    // keep the old bench through their own shared_ptr. A failed build leaves bench null and is
    // retried on the next call.
    if (!h.bench || h.spec != spec) {
        h.bench = MakeBench(spec, error);
        h.spec = spec;
        h.error = error;
    }
    if (!h.bench) error = h.error;
    return h.bench;
}

std::shared_ptr<Bench> ExistingBench() {
    // The build error is dropped; callers only test for null.
    std::string ignored;
    return CurrentBench(ignored);
}

// One VISA session on a bench instrument: a connection of its own.
class SimTransport : public Transport {
public:
    // Each session opens its own connection. bench_ is declared before link_, so the connection is
    // destroyed and unregistered before the bench can be released.
    SimTransport(std::shared_ptr<Bench> bench, SimInstrument& instrument, std::string name)
        : bench_(std::move(bench)), link_(instrument.Connect()), name_(std::move(name)) {}

    ViStatus Write(const uint8_t* data, size_t count, bool end, uint32_t, size_t& written) override {
        written = 0;
        // A dropped link fails the write with zero bytes written; otherwise the whole count is
        // taken in one call. Commands run inside Receive, so any reply exists when Write returns.
        if (link_->Disconnected()) return Lost();
        link_->Receive(data, count, end);
        written = count;
        return VI_SUCCESS;
    }

    ViStatus Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs, ReadResult& result) override {
        result = ReadResult{};
        if (link_->Disconnected()) return Lost();
        if (pending_.empty()) {
            std::vector<uint8_t> chunk;
            bool end = false;
            // A new chunk of up to 1 MiB is fetched only when nothing is buffered from the
            // previous reply.
            if (link_->Respond(1 << 20, chunk, end)) {
                pending_.assign(chunk.begin(), chunk.end());
                pendingEnd_ = end;
            }
        }
        if (pending_.empty()) {
            // Responses are made while a message is received, so none will come
            // now: the read runs into its time-out as it would on the instrument.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(timeoutMs, 3600000)));
            return Fail(VI_ERROR_TMO, "no response within " + std::to_string(timeoutMs) + " ms");
        }
        size_t n = std::min(max, pending_.size());
        // A negative termChar means none, and the search covers only the bytes this read may
        // return. With "1;2\n" buffered, max 10 and '\n', the read returns 4 bytes; with max 2, it
        // returns 2 bytes and termChar stays false.
        if (termChar >= 0) {
            const auto at = std::find(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n),
                                      static_cast<uint8_t>(termChar));
            if (at != pending_.begin() + static_cast<std::ptrdiff_t>(n)) {
                n = static_cast<size_t>(at - pending_.begin()) + 1;
                result.termChar = true;
            }
        }
        std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n), buf);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        result.count = n;
        // END is reported only when the buffered chunk is used up and was the last piece of its
        // reply.
        result.end = pending_.empty() && pendingEnd_;
        return VI_SUCCESS;
    }

    ViStatus Clear(uint32_t) override {
        pending_.clear();
        // Both the local buffer and the connection's parser and queue are emptied, so no stale
        // reply survives a device clear.
        link_->Clear();
        return VI_SUCCESS;
    }

    std::string FailureDetail() const override { return detail_; }

private:
    ViStatus Lost() { return Fail(VI_ERROR_CONN_LOST, "the instrument dropped the connection"); }
    ViStatus Fail(ViStatus status, std::string text) {
        // Failures are prefixed with the resource name for FailureDetail.
        detail_ = name_ + ": " + std::move(text);
        return status;
    }

    std::shared_ptr<Bench> bench_;  // keeps the instrument alive
    std::unique_ptr<orvisa::InstrumentEndpoint> link_;
    std::string name_;
    std::vector<uint8_t> pending_;
    bool pendingEnd_ = false;
    std::string detail_;
};

// Per-thread, so each thread's orvisa_sim_error returns its own last failure.
thread_local std::string t_simError;

// Copies at most size − 1 characters plus a NUL and returns the full length, so callers can detect
// truncation. For example, "hello" with size 3 gives "he" and returns 5. A null buffer or a size
// of zero or less only reports the length.
int Copy(const std::string& text, char* out, int size) {
    if (out && size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<int>(text.size());
}

template <typename F>
int Guard(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        t_simError = "internal error";
        return -1;
    }
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    // Joins with newlines and adds no trailing newline; an empty list gives "".
    for (const std::string& s : items) out += (out.empty() ? "" : "\n") + s;
    return out;
}

bool StateText(Bench& bench, const std::string& key, std::string& out) {
    std::ostringstream s;
    // Numbers print with 12 significant digits; an unknown key returns false and leaves out
    // untouched.
    s.precision(12);
    const auto g = bench.Generator().GetSettings();
    const auto a = bench.Analyzer().GetSettings();
    if (key == "generator.frequency") s << g.frequency;
    else if (key == "generator.power") s << g.power;
    else if (key == "generator.sample_rate") s << g.sampleRate;
    else if (key == "generator.alc") s << (g.alc ? "ON" : "OFF");
    else if (key == "generator.output") s << (g.output ? "ON" : "OFF");
    else if (key == "generator.arb") s << (g.arb ? "ON" : "OFF");
    else if (key == "generator.selected") s << g.selected;
    else if (key == "generator.filter") s << g.filter;
    else if (key == "generator.rms_scaling") s << g.rmsScaling;
    else if (key == "generator.alc_searches") s << g.alcSearches;
    else if (key == "generator.errors") s << Join(bench.Generator().Errors());
    else if (key.rfind("generator.sequence:", 0) == 0) {
        // 19 is the length of "generator.sequence:". Each entry prints as one line, with markers
        // as 0 or 1.
        for (const auto& e : bench.Generator().GetSequence(key.substr(19)))
            s << e.segment << "," << e.repetitions << "," << e.marker1 << "," << e.marker2 << "\n";
    } else if (key == "analyzer.sweeps") s << bench.Analyzer().Sweeps();
    else if (key == "analyzer.center") s << a.center;
    else if (key == "analyzer.span") s << a.span;
    else if (key == "analyzer.rbw") s << a.rbw;
    else if (key == "analyzer.vbw") s << a.vbw;
    else if (key == "analyzer.attenuation") s << a.attenuation;
    else if (key == "analyzer.ref_level") s << a.refLevel;
    else if (key == "analyzer.averages") s << (a.averaging ? a.averages : 0);
    else if (key == "analyzer.detector") s << a.detector;
    else if (key == "analyzer.trigger") s << a.trigger;
    else if (key == "analyzer.sweep_type") s << a.sweepType;
    else if (key == "analyzer.display") s << (a.display ? "ON" : "OFF");
    else if (key == "analyzer.continuous") s << (a.continuous ? "ON" : "OFF");
    else if (key == "analyzer.auto_align") s << (a.autoAlign ? "ON" : "OFF");
    else if (key == "analyzer.marker_mode") s << (a.delta ? "DELT" : "POS");
    else if (key == "analyzer.state_files") s << Join(bench.Analyzer().StateFiles());
    else if (key == "analyzer.errors") s << Join(bench.Analyzer().Errors());
    else if (key == "bench.device_runs") s << bench.DeviceRuns();
    else if (key == "generator.writes" || key == "analyzer.writes") {
        // The first letter of the key picks the generator or the analyzer.
        const auto sizes = key[0] == 'g' ? bench.Generator().WriteSizes() : bench.Analyzer().WriteSizes();
        for (size_t k = 0; k < sizes.size(); ++k) s << (k ? "," : "") << sizes[k];
    }
    else return false;
    out = s.str();
    return true;
}

}  // namespace
}  // namespace orvane::sim

using namespace orvane::sim;

extern "C" {

ORVISA_API orvisa::Transport* orvisa_plugin_open(const char* resource, const char*, char* why, size_t whySize) {
    std::string reason;
    try {
        std::shared_ptr<Bench> bench = CurrentBench(reason);
        if (bench) {
            // The resource string is looked up on the bench as given; on success the caller
            // receives a heap-allocated transport.
            SimInstrument* instrument = resource ? bench->Find(resource) : nullptr;
            if (instrument) return new SimTransport(bench, *instrument, resource);
            reason = std::string("the simulated bench has no instrument at ") + (resource ? resource : "");
        }
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // whySize is capped at 1 MiB so that it fits Copy's int size.
    Copy(reason, why, static_cast<int>(std::min<size_t>(whySize, 1 << 20)));
    return nullptr;
}

int orvisa_sim_reset(void) {
    return Guard([] {
        BenchHolder& h = Holder();
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            // The lock is released before CurrentBench, which takes the same non-recursive mutex.
            h.bench.reset();
        }
        std::string error;
        // The bench is rebuilt from the current environment at once, so a bad description is
        // reported here.
        if (!CurrentBench(error)) {
            t_simError = error.empty() ? "ORVISA_SIMULATION is not set" : error;
            return -1;
        }
        return 0;
    });
}

int orvisa_sim_configure(const char* key, const char* value) {
    return Guard([&] {
        auto bench = ExistingBench();
        if (!bench || !key || !value) return t_simError = "no simulated bench", -1;
        const std::string k = key;
        // Only dut.* keys and keys containing ".fault." can change at run time.
        if (k.rfind("dut.", 0) != 0 && k.find(".fault.") == std::string::npos)
            return t_simError = k + " can only be set in a bench description", -1;
        Bench::Description d = bench->GetDescription();
        std::string error;
        // The key is applied with Description::Set to a copy of the bench's description, and then
        // the faults and DUT are pushed. SetFaults also resets every connection's fault counters,
        // reviving dropped links.
        if (!d.Set(key, value, error)) return t_simError = error, -1;
        bench->Generator().SetFaults(d.generatorFaults);
        bench->Analyzer().SetFaults(d.analyzerFaults);
        bench->SetDut(d.dut);
        return 0;
    });
}

// The pointer stays valid until the next failing call on the same thread.
const char* orvisa_sim_error(void) { return t_simError.c_str(); }

int orvisa_sim_log_size(const char* resource) {
    return Guard([&] {
        auto bench = ExistingBench();
        auto* i = bench && resource ? bench->Find(resource) : nullptr;
        // −1 when there is no bench or the resource is unknown.
        return i ? static_cast<int>(i->Log().size()) : -1;
    });
}

int orvisa_sim_log_entry(const char* resource, int index, char* text, int size) {
    return Guard([&] {
        auto bench = ExistingBench();
        auto* i = bench && resource ? bench->Find(resource) : nullptr;
        if (!i) return -1;
        const auto log = i->Log();
        // Out-of-range indexes give −1.
        if (index < 0 || static_cast<size_t>(index) >= log.size()) return -1;
        return Copy(log[static_cast<size_t>(index)], text, size);
    });
}

void orvisa_sim_clear_log(const char* resource) {
    Guard([&] {
        auto bench = ExistingBench();
        // An unknown resource is ignored silently.
        if (auto* i = bench && resource ? bench->Find(resource) : nullptr) i->ClearLog();
        return 0;
    });
}

int orvisa_sim_segment(const char* name, int16_t* iq, int maxSamples) {
    return Guard([&] {
        auto bench = ExistingBench();
        orvane::sim::SimGenerator::Segment s;
        if (!bench || !name || !bench->Generator().GetSegment(name, s)) return -1;
        const size_t n = std::min(s.i.size(), static_cast<size_t>(std::max(0, maxSamples)));
        for (size_t k = 0; iq && k < n; ++k) {
            iq[2 * k] = s.i[k];
            iq[2 * k + 1] = s.q[k];
        }
        // The full sample count is returned, so a call with a null iq asks for the size.
        return static_cast<int>(s.i.size());
    });
}

int orvisa_sim_markers(const char* name, uint8_t* bytes, int maxBytes) {
    return Guard([&] {
        auto bench = ExistingBench();
        if (!bench || !name) return -1;
        const auto m = bench->Generator().GetMarkers(name);
        // An absent name and empty marker data both give −1.
        if (m.empty()) return -1;
        const size_t n = std::min(m.size(), static_cast<size_t>(std::max(0, maxBytes)));
        if (bytes) std::memcpy(bytes, m.data(), n);
        return static_cast<int>(m.size());
    });
}

int orvisa_sim_state(const char* key, char* text, int size) {
    return Guard([&] {
        auto bench = ExistingBench();
        std::string out;
        if (!bench || !key || !StateText(*bench, key, out)) return -1;
        // The full length of the text is returned, as with Copy, so truncation can be detected.
        return Copy(out, text, size);
    });
}

}  // extern "C"
