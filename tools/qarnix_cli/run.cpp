// "play", "correct", "verify" and "demo": long operations with live progress, and
// Ctrl-C cancelling the one that runs.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {
namespace {

// Written only by the signal handler and read by RunOperation's wait loop; sig_atomic_t is the
// type a handler may write.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

// Turns the status of a refused start into the words of the error message; a code not listed reads
// "unknown status".
const char* StatusName(int32_t status) {
    switch (status) {
        case ZefSuccess: return "success";
        case ZefFrequencyOutOfRange: return "the carrier is outside the instruments' frequency range";
        case ZefBandwidthExceeded: return "the tones and bands are wider than the generator's bandwidth";
        case ZefNoZeroPowerTone: return "phase set 1 has no enabled tone at 0 dB";
        case ZefSGOffline: return "the signal generator cannot be reached";
        case ZefSGNoARB: return "the signal generator has no ARB";
        case ZefSAOffline: return "the spectrum analyzer cannot be reached";
        case ZefBusy: return "another operation is running";
        default: return "unknown status";
    }
}

// The step names of a normal run. OnEvent takes the text of any other step as a failure message.
bool KnownStep(const std::string& s) {
    static const std::set<std::string> steps = {"Measure", "Probe 1", "Probe 2", "Cancel",
                                                "Calculating waveform scale factor..", "Building Waveform Sequence.."};
    return steps.count(s) != 0;
}

// What one operation reported, gathered on the worker thread.
struct Progress {
    // Guards every field below between the engine's callback and the thread waiting in
    // RunOperation.
    std::mutex mutex;
    std::condition_variable done;
    // Set by the Complete event; RunOperation waits until it turns true.
    bool complete = false;
    bool tty = false;
    bool quiet = false;
    // failure holds the first unknown step text; when it is empty, the operation ended without a
    // failure.
    std::string step, failure;
    unsigned set = 0, iteration = 0;
    // spacing is copied from the engine when the run starts and is used to compute offsets.
    // flatness stays -1 until a Flatness event arrives.
    double spacing = 0, flatness = -1;
    // Keyed by set and product, so each phase set keeps its own last level. A later Level event
    // for the same pair overwrites the earlier one.
    std::map<std::pair<unsigned, int32_t>, double> levels;  // (set, product index) -> last level
    // Keyed by product alone, so every set is judged against the same level.
    std::map<int32_t, double> required;                     // product index -> required level
};
// Points at the Progress of the running operation. The callback has no other way to reach it, so
// only one operation can report at a time.
Progress* g_progress = nullptr;

// On a terminal the line is redrawn in place (carriage return, then erase to end of line), so only
// the latest status stays visible. Anywhere else each line is printed on its own, which suits logs
// and pipes.
void Show(Progress& p, const std::string& line) {
    if (p.quiet) return;
    if (p.tty) {
        std::printf("\r\033[K%s", line.c_str());
        std::fflush(stdout);
    } else {
        std::printf("%s\n", line.c_str());
    }
}

// Runs once per engine event while holding the Progress mutex. It records the state, prints
// progress and, on Complete, wakes RunOperation.
void OnEvent(ZefEvent e) {
    Progress& p = *g_progress;
    std::lock_guard<std::mutex> lock(p.mutex);
    // The prefix is built before the switch, so a Step line shows the set and iteration from the
    // earlier events.
    const std::string where = Format("set %u, iteration %u", p.set, p.iteration);
    switch (e.type) {
        case ZefEventStep:
            p.step = e.data.text ? e.data.text : "";
            // Only the first unknown step is kept, so later steps cannot replace the original
            // failure text.
            if (!KnownStep(p.step) && p.failure.empty()) p.failure = p.step;
            Show(p, p.tty ? Format("[%-12.12s] %s", p.step.c_str(), where.c_str()) : "step: " + p.step);
            break;
        case ZefEventPhaseSet:
            p.set = e.data.number;
            // On a terminal, set and iteration changes show up only inside the next redrawn step
            // line.
            if (!p.tty) Show(p, Format("phase set %u", p.set));
            break;
        case ZefEventIteration:
            p.iteration = e.data.number;
            if (!p.tty) Show(p, Format("iteration %u", p.iteration));
            break;
        case ZefEventMeasuring:
            // A zero level is not recorded, so a product reported only with level 0 has no
            // required level.
            if (e.level != 0) p.required[e.data.index] = e.level;
            break;
        case ZefEventLevel: {
            p.levels[{p.set, e.data.index}] = e.level;
            const auto req = p.required.find(e.data.index);
            // A product's offset from the carrier is its index times half the spacing: product +3
            // at 100 kHz spacing is 150 kHz.
            Show(p, Format("%s%s product %+d (%s): %7.2f dBc%s", p.tty ? "[" : "", p.tty ? (p.step + "] ").c_str() : "",
                           e.data.index, Hz(e.data.index * p.spacing / 2).c_str(), e.level,
                           req == p.required.end() ? "" : Format(" (required %.2f)", req->second).c_str()));
            break;
        }
        case ZefEventFlatness:
            p.flatness = e.data.flatness;
            Show(p, Format("flatness: %.2f dB", p.flatness));
            break;
        case ZefEventComplete:
            // Ends the redrawn terminal line so later output starts on a new line.
            if (p.tty && !p.quiet) std::printf("\n");
            p.complete = true;
            p.done.notify_all();
            break;
        default: break;
    }
}

// Runs one operation to its end. A Ctrl-C cancels it; the operation still ends in
// order before this returns.
void RunOperation(const std::string& name, Progress& progress) {
    progress.tty = ::isatty(STDOUT_FILENO);
    progress.spacing = ZefGetSpacing();
    g_progress = &progress;
    g_interrupted = 0;
    // The flags and mask stay zeroed; SIGINT and SIGTERM both only set the flag.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Any name other than play or correct starts Verify.
    int32_t (*start)(ZefCallback) = name == "play" ? ZefPlay : name == "correct" ? ZefCorrect : ZefVerify;
    const int32_t status = start(OnEvent);
    if (status != ZefSuccess) {
        const std::string cause = EngineCause();
        // Only the offline and no-ARB statuses add the hint about the simulated bench.
        const bool instruments = status == ZefSGOffline || status == ZefSAOffline || status == ZefSGNoARB;
        throw Failure{name + " refused: " + StatusName(status) + (cause.empty() ? "" : ": " + cause) +
                      (instruments ? "\n" + InstrumentHint() : "")};
    }
    bool cancelled = false;
    std::unique_lock<std::mutex> lock(progress.mutex);
    while (!progress.complete) {
        // Wakes on Complete or every 100 ms, so a Ctrl-C is noticed even when no events arrive.
        progress.done.wait_for(lock, std::chrono::milliseconds(100));
        // Cancel is requested only once; further signals during the wind-down are ignored until
        // Complete.
        if (g_interrupted && !cancelled) {
            cancelled = true;
            // The mutex is released while printing and cancelling so that OnEvent, which takes the
            // same mutex, can keep recording events in the meantime.
            lock.unlock();
            std::fprintf(stderr, "\ncancelling %s...\n", name.c_str());
            ZefCancel();
            lock.lock();
        }
    }
    lock.unlock();
    // The engine lets go of the instruments right after Complete.
    ZefWaitForOperation(-1);
    // Restores the default handlers so that a Ctrl-C outside an operation ends the program as
    // usual.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // A failure step is reported ahead of a cancel. The engine cause is appended only when the
    // failure text does not already contain it.
    if (!progress.failure.empty()) {
        const std::string cause = EngineCause();
        throw Failure{name + " failed: " + progress.failure +
                      (cause.empty() || progress.failure.find(cause) != std::string::npos ? "" : " (" + cause + ")")};
    }
    if (cancelled) throw Failure{name + " cancelled"};
}

// The products as last measured against their required levels: a table (or
// JSON) and a one-line verdict. kAbove when any product is above its level.
int Verdict(Progress& p, bool json) {
    struct Row {
        unsigned set;
        int32_t index;
        double offset, required, measured;
        bool ok;
    };
    std::vector<Row> rows;
    const Row* worst = nullptr;
    // Rows follow the map's order: by set first, then by product index.
    for (const auto& [key, measured] : p.levels) {
        const auto req = p.required.find(key.second);
        // A product with no required level is compared with 0 dBc.
        const double required = req == p.required.end() ? 0.0 : req->second;
        rows.push_back({key.first, key.second, key.second * p.spacing / 2, required, measured, measured <= required});
    }
    size_t above = 0;
    for (const Row& r : rows) {
        above += r.ok ? 0 : 1;
        // The worst row has the largest measured-minus-required margin: -60 against -65 (+5) beats
        // -70 against -65 (-5). The pointer refers into rows, which stops growing before this
        // loop.
        if (!worst || r.measured - r.required > worst->measured - worst->required) worst = &r;
    }
    if (json) {
        std::printf("{\"products\": [");
        // Every object after the first starts with a comma, which keeps the JSON array valid.
        for (size_t k = 0; k < rows.size(); ++k)
            std::printf("%s\n  {\"set\": %u, \"product\": %d, \"offset_hz\": %.10g, \"required_dbc\": %.4f, "
                        "\"measured_dbc\": %.4f, \"ok\": %s}",
                        k ? "," : "", rows[k].set, rows[k].index, rows[k].offset, rows[k].required, rows[k].measured,
                        rows[k].ok ? "true" : "false");
        std::printf("\n], \"above\": %zu, \"count\": %zu}\n", above, rows.size());
    } else {
        std::printf("\n%4s %8s %14s %14s %14s  %s\n", "set", "product", "offset", "required dBc", "measured dBc", "");
        for (const Row& r : rows)
            std::printf("%4u %8d %14s %14.2f %14.2f  %s\n", r.set, r.index, Hz(r.offset).c_str(), r.required,
                        r.measured, r.ok ? "ok" : "ABOVE");
        if (rows.empty())
            std::printf("\nno products measured\n");
        else if (above == 0)
            std::printf("\n%zu products: every one at or below its required level (worst %.2f dBc against %.2f)\n",
                        rows.size(), worst->measured, worst->required);
        else
            std::printf("\n%zu of %zu products above their required level (worst %.2f dBc at %s against %.2f)\n",
                        above, rows.size(), worst->measured, Hz(worst->offset).c_str(), worst->required);
    }
    // Any product above its level turns the whole verdict into kAbove, exit status 3.
    return above ? kAbove : kOk;
}

// What Play put on the generator.
std::string Loaded() {
    // The sample rate is the inverse of the sample time, so 1e-8 s gives 100 MHz; a non-positive
    // time prints "?".
    const double sampleTime = ZefGetMarkerSampleTime();
    const std::string rate = sampleTime > 0 ? Hz(1.0 / sampleTime) : "?";
    const unsigned sets = ZefGetNSets();
    const uint32_t samples = ZefGetMarkerMax();
    std::string what;
    // One phase set is a single segment. With more sets, each switch segment is the signal length
    // plus two samples per switch block: 1000 samples and 4 blocks give 1008.
    if (sets <= 1)
        what = Format("1 segment of %u samples", samples);
    else
        what = Format("a sequence of %u phase sets: %u signal segments of %u samples (each played %u times) and %u "
                      "switch segments of %u samples",
                      sets, sets, samples, ZefGetMPSSignalRepetitions(), sets, samples + 2 * ZefGetMPSSwitchBlocks());
    return Format("loaded \"%s\": %s at %s sample rate; carrier %s at %s", ZefGetWaveformName(), what.c_str(),
                  rate.c_str(), Hz(ZefGetFrequency()).c_str(), Quantity(ZefGetPower(), Unit::kDbm).c_str());
}

}  // namespace

// Runs an operation with all progress output silenced. Refusal, failure and cancellation still
// arrive as Failure exceptions.
void RunQuietly(const std::string& operation) {
    Progress progress;
    progress.quiet = true;
    RunOperation(operation, progress);
}

int CmdRun(const std::string& operation, const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli %s FILE [--save=PATH]%s\n\n", operation.c_str(), operation == "play" ? "" : " [--json]");
        if (operation == "play") std::printf("Plays the setup on the generator (one segment, or the sequence of all phase sets).\n");
        if (operation == "correct") std::printf("Measures every product of the bands and cancels it down to its level.\n");
        if (operation == "verify") std::printf("Measures every product of the bands; changes nothing.\n");
        std::printf("Ctrl-C cancels. --save writes the setup afterwards (with its corrections).\n");
        if (operation != "play")
            std::printf("Ends with every product's level against its required level and a verdict (--json: as\n"
                        "data); exit status 3 when any product is above its level.\n");
        return kOk;
    }
    const std::string path = args.Word(0, "setup file");
    // The Session loads the setup before the run and closes the engine when CmdRun returns, so the
    // run and the save both work on this setup.
    Session session(path);
    Progress progress;
    // With --json the live progress is silenced, so stdout carries only the JSON verdict.
    progress.quiet = args.Has("--json");
    RunOperation(operation, progress);
    // --save without a value writes back to the setup's own path. It is reached only when the run
    // did not throw, so a failed or cancelled run saves nothing.
    if (args.Has("--save")) session.Save(args.Option("--save").empty() ? path : args.Option("--save"));
    if (operation == "play") {
        Confirm(args, Loaded());
        return kOk;
    }
    return Verdict(progress, args.Has("--json"));
}

int CmdDemo(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli demo [--save=PATH]\n\n"
                    "The main job on the simulated bench (or the bench ORVISA_SIMULATION names): a new setup with a\n"
                    "suppression band round its third-order products at -65 dBc, Play, Verify, Correct and Verify\n"
                    "again, then a table of every product's level before and after against its required level.\n");
        return kOk;
    }
    // An ORVISA_SIMULATION that is already set is kept, so the demo can run against another bench.
    if (!std::getenv("ORVISA_SIMULATION")) ::setenv("ORVISA_SIMULATION", "1", 1);
    // A new default setup; it is written out only when --save is given.
    Session session;
    const double f0 = ZefGetToneFrequency(0), f1 = ZefGetToneFrequency(ZefGetNTones() - 1);
    const double level = -65;
    // The band runs from 2*f0-f1 to 2*f1-f0, the outermost third-order products of the first and
    // last tones: tones at 1.0 and 1.1 MHz give 0.9 to 1.2 MHz.
    ZefAddBand(2 * f0 - f1, 2 * f1 - f0, level);
    std::printf("setup: %u tones at %.6g Hz round %.6g Hz, %.6g dBm; band %.6g .. %.6g Hz at %.0f dBc\n\n", ZefGetNTones(),
                ZefGetSpacing(), ZefGetFrequency(), ZefGetPower(), 2 * f0 - f1, 2 * f1 - f0, level);
    // Each run gets its own Progress, so the levels before and after correction stay apart for the
    // table.
    Progress play, before, correct, after;
    std::printf("== play\n");
    RunOperation("play", play);
    std::printf("\n== verify (before correction)\n");
    RunOperation("verify", before);
    std::printf("\n== correct\n");
    RunOperation("correct", correct);
    std::printf("\n== verify (after correction)\n");
    RunOperation("verify", after);

    std::printf("\n%8s %14s %10s %10s %10s  %s\n", "product", "offset Hz", "required", "before", "after", "");
    int failing = 0;
    // Rows come from the final Verify. A product missing from the first Verify shows 0 as its
    // before level, and a product with no reported requirement is judged against the band level.
    for (const auto& [key, afterLevel] : after.levels) {
        const double required = after.required.count(key.second) ? after.required[key.second] : level;
        const double beforeLevel = before.levels.count(key) ? before.levels[key] : 0;
        const bool ok = afterLevel <= required;
        failing += ok ? 0 : 1;
        std::printf("%8d %14.6g %10.2f %10.2f %10.2f  %s\n", key.second, key.second * ZefGetSpacing() / 2, required,
                    beforeLevel, afterLevel, ok ? "ok" : "ABOVE");
    }
    std::printf("\n%zu products: %s\n", after.levels.size(),
                failing ? Format("%d above their required level", failing).c_str() : "every product at or below its required level");
    if (args.Has("--save")) session.Save(args.Option("--save"));
    // The exception is thrown after the table and the save, so both still happen; it turns the
    // result into exit status kFailed.
    if (failing) throw Failure{"correction did not reach every product's level"};
    return kOk;
}

}  // namespace qarnix_cli
