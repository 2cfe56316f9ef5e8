// The synthesis and download figures side by side, in one run:
//   signal segment        against a bare FFTW transform of the same size
//   switch segment        the series against the direct sum (worst case)
//   worst-case Play       scale factor and sequence synthesis, seconds, and the
//                         peak memory above the waveform bytes it hands on
//   download              over VXI-11 on loopback against raw TCP on loopback
//   sample conversion     to the generator's 16-bit words
//
//   perf_report [--quick] [--only=signal|switch|play|conversion|download]
//   (--quick: smaller sizes, for a smoke run)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "fft.h"
#include "io_manager.h"
#include "lan_server.h"
#include "signal_manager.h"
#include "skarrow.h"
#include "synthesizer.h"
#include "waveform.h"

namespace {

using Clock = std::chrono::steady_clock;
bool g_quick = false;

double Seconds(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median of several timings.
double Median(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int k = 0; k < runs; ++k) t.push_back(Seconds(f));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

long PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The worst case the model allows: 1024 tones at 1 kHz (200 000-sample signal
// segments), 262 144 switch blocks (524 288-sample switch segments), 100 sets.
orvane::SignalManager WorstCase(uint16_t sets) {
    orvane::SignalManager m;
    m.NewFile();
    m.SetToneSpacing(g_quick ? 10e3 : 1e3);
    m.SetToneCount(1024);
    m.SetSwitchBlocks(g_quick ? 20000 : 262144);
    m.SetSetCount(sets);
    return m;
}

void SignalSegment() {
    const orvane::SignalManager m = WorstCase(1);
    const orvane::Synthesizer synthesis(m);
    const double segment = Median(15, [&] { (void)synthesis.SynthesizeSignal(0, true); });
    orvane::fft::Buffer in(m.FftSize()), out(m.FftSize());
    in[1] = 1.0;
    const auto plan = orvane::fft::Plan::Get(m.FftSize(), orvane::fft::Direction::kBackward);
    const double bare = Median(15, [&] { plan->Execute(in, out); });
    std::printf("signal segment, %u samples, 1024 tones   %8.2f ms   bare FFTW %8.2f ms   ratio %.2f  (target <= 1.5)\n",
                m.FftSize(), segment * 1e3, bare * 1e3, segment / bare);
}

void SwitchSegment() {
    const orvane::SignalManager m = WorstCase(2);
    const orvane::Synthesizer synthesis(m);
    const double series = Median(3, [&] { (void)synthesis.SynthesizeSwitch(0, true, orvane::SwitchMethod::kChebyshev); });
    const double direct = Seconds([&] { (void)synthesis.SynthesizeSwitch(0, true, orvane::SwitchMethod::kDirect); });
    const double cells = 1024.0 * m.SwitchLength();
    std::printf("switch segment, %u samples x 1024 lines   series %8.1f ms (%.3f ns/line/sample)   direct %8.1f ms "
                "(%.2f ns)   %.0fx  (target >= 100x the old 16.5 ns direct sum: %.0fx)\n",
                m.SwitchLength(), series * 1e3, series / cells * 1e9, direct * 1e3, direct / cells * 1e9,
                direct / series, 16.5e-9 * cells / series);
}

// In a child process, so that its peak memory is its own.
void WorstCasePlay() {
    const int sets = g_quick ? 10 : 100;
    int pipes[2];
    if (::pipe(pipes) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipes[0]);
        orvane::SignalManager m = WorstCase(static_cast<uint16_t>(sets));
        const long before = PeakMiB();
        double waveformMiB = 0;
        const double scale = Seconds([&] { orvane::ComputeScaleFactor(m); });
        const double sequence = Seconds([&] {
            orvane::SynthesizeSequence(m, [&](size_t, std::unique_ptr<orvane::Waveform> s,
                                              std::unique_ptr<orvane::Waveform> w) {
                // What the download holds at once: the two segments of one set.
                waveformMiB = std::max(waveformMiB, (s->Length() + w->Length()) * 5.0 / (1 << 20));
                return true;
            });
        });
        char line[512];
        const int n = std::snprintf(
            line, sizeof line,
            "worst-case Play synthesis, %d sets        scale factor %6.2f s + sequence %6.2f s = %6.2f s  (target "
            "<= 15 s)\n  peak memory %ld MiB, of which %ld before synthesis; above the %.0f MiB of segments in hand: "
            "%ld MiB  (target <= 256)\n",
            sets, scale, sequence, scale + sequence, PeakMiB(), before, waveformMiB,
            PeakMiB() - before - static_cast<long>(waveformMiB));
        (void)!::write(pipes[1], line, static_cast<size_t>(n));
        ::_exit(0);
    }
    ::close(pipes[1]);
    char buffer[1024] = "";
    const ssize_t got = ::read(pipes[0], buffer, sizeof buffer - 1);
    ::close(pipes[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got > 0) std::fputs(buffer, stdout);
}

void Conversion() {
    const size_t n = 4u << 20;
    std::vector<double> i(n), q(n);
    for (size_t k = 0; k < n; ++k) {
        i[k] = 0.8 * std::sin(k * 0.001);
        q[k] = 0.8 * std::cos(k * 0.001);
    }
    std::vector<uint8_t> out(4 * n);
    const double t = Median(5, [&] { orvane::Skarrow::PackSamples(i.data(), q.data(), n, out.data()); });
    std::printf("sample conversion                         %8.2f ns/sample   %6.2f GB/s of output  (target >= 1)\n",
                t / n * 1e9, 4.0 * n / t / 1e9);
}

double Download(const orvane::IOConfig& config, const orvane::Waveform& w) {
    orvane::Skarrow sg;
    if (!sg.Connect(config)) {
        std::fprintf(stderr, "cannot connect: %s\n", sg.LastError().c_str());
        std::exit(1);
    }
    const double s = Seconds([&] {
        // SetArb answers once the generator has taken everything before it.
        if (!sg.DownloadWaveform(w) || !sg.SetArb(false)) {
            std::fprintf(stderr, "download failed: %s\n", sg.LastError().c_str());
            std::exit(1);
        }
    });
    sg.Disconnect();
    return s;
}

// Sends `data` over a fresh TCP connection on loopback to a reader that only
// counts it; the seconds from the first send to the reader's last byte.
double RawTcp(const std::vector<uint8_t>& data) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const size_t bytes = data.size();
    std::thread reader([listener, bytes] {
        const int fd = accept(listener, nullptr, nullptr);
        std::vector<char> buf(1 << 20);
        size_t got = 0;
        while (got < bytes) {
            const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const double s = Seconds([&] {
        for (size_t sent = 0; sent < bytes;) {
            const ssize_t n = send(fd, data.data() + sent, std::min<size_t>(1 << 20, bytes - sent), 0);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        reader.join();
    });
    close(fd);
    close(listener);
    return s;
}

// An instrument that takes data as fast as the link brings it: it answers the
// generator driver's few queries and counts every other byte.
class SinkGenerator : public orvisa::InstrumentEndpoint {
public:
    void Receive(const uint8_t* data, size_t count, bool) override {
        if (count > 256) return;  // block data
        const std::string text(reinterpret_cast<const char*>(data), count);
        if (text.find("*IDN?") != std::string::npos)
            reply_ = "Skarrow, VG300C, SINK0001, C.04.00\n";
        else if (text.find("OPT?") != std::string::npos)
            reply_ = "RFD,BBA\n";
        else if (text.find('?') != std::string::npos)
            reply_ = "1\n";
    }
    bool Respond(size_t max, std::vector<uint8_t>& out, bool& end) override {
        if (reply_.empty()) return false;
        const size_t n = std::min(max, reply_.size());
        out.assign(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(n));
        reply_.erase(0, n);
        end = reply_.empty();
        return true;
    }

private:
    std::string reply_;
};

// The waveform's bytes, already converted, through the session layer and VXI-11
// as the driver sends them (header, data in pieces, message end), then one query
// that answers once the instrument has taken it all.
double SendBytes(const orvane::IOConfig& config, const std::string& header, const std::vector<uint8_t>& data) {
    std::string why;
    orvane::HardwareIO* io = orvane::IOManager::Instance().OpenSession(config, why);
    if (!io) {
        std::fprintf(stderr, "cannot connect: %s\n", why.c_str());
        std::exit(1);
    }
    std::string reply;
    const double s = Seconds([&] {
        bool ok = io->WriteBytes(reinterpret_cast<const uint8_t*>(header.data()), header.size());
        for (size_t at = 0; ok && at < data.size(); at += orvane::Skarrow::kPipelineSamples * 4u)
            ok = io->WriteBytes(data.data() + at, std::min<size_t>(orvane::Skarrow::kPipelineSamples * 4u, data.size() - at));
        if (!ok || !io->WriteLine("") || !io->Query("*OPC?", reply)) {
            std::fprintf(stderr, "write failed\n");
            std::exit(1);
        }
    });
    orvane::IOManager::Instance().Release(io);
    return s;
}

// Median of several runs of `once`, each over a fresh connection.
double MedianOver(const std::string& address, orvisa::LanServer::EndpointFactory factory, int runs,
                  const std::function<double(const orvane::IOConfig&)>& once) {
    orvisa::LanServer server(std::move(factory));
    std::string why;
    if (!server.Start(address, 0, -1, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(1);
    }
    ::setenv("ORVISA_PORTMAPPER_PORT", std::to_string(server.PortmapperPort()).c_str(), 1);
    std::vector<double> seconds;
    for (int k = 0; k < runs; ++k) seconds.push_back(once(orvane::IOConfigTCPIP(0, address)));
    server.Stop();
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

void DownloadThroughput() {
    const uint32_t samples = g_quick ? 1048576u : 4194304u;
    orvane::Waveform w(samples, "Bench");
    for (uint32_t k = 0; k < samples; ++k) {
        w.SetI(k, 0.8 * std::sin(k * 0.01));
        w.SetQ(k, 0.8 * std::cos(k * 0.01));
    }
    // The I/Q words; a long segment without markers sends no marker block.
    std::vector<uint8_t> words(size_t{samples} * 4);
    orvane::Skarrow::PackSamples(w.I().data(), w.Q().data(), samples, words.data());
    const double wordBytes = static_cast<double>(words.size());
    const double bytes = wordBytes + (w.HasMarkers() ? samples : 0);
    const int runs = 5;
    const auto sink = [](const std::string&) { return std::make_unique<SinkGenerator>(); };
    // The same bytes over VXI-11 and over raw TCP, to an instrument that takes
    // data at wire speed.
    const double vxi11 = MedianOver("127.0.0.77", sink, runs, [&](const orvane::IOConfig& c) {
        return SendBytes(c, orvane::Skarrow::BlockHeader(words.size()), words);
    });
    std::vector<double> raws;
    for (int k = 0; k < runs; ++k) raws.push_back(RawTcp(words));
    std::sort(raws.begin(), raws.end());
    const double raw = wordBytes / raws[raws.size() / 2];  // bytes per second
    // The driver's whole download: conversion from the engine's doubles, the
    // session layer and VXI-11.
    const double driver = MedianOver("127.0.0.77", sink, runs, [&](const orvane::IOConfig& c) { return Download(c, w); });
    // Into the simulated generator, which also parses and stores the blocks.
    orvane::sim::Bench bench;
    const double simulated = MedianOver("127.0.0.78", [&](const std::string&) { return bench.Generator().Connect(); },
                                        runs, [&](const orvane::IOConfig& c) { return Download(c, w); });
    std::printf("download, %u samples: %.0f MB of I/Q words, %.0f MB with the marker block\n"
                "  the I/Q words over VXI-11 %7.1f MB/s   raw TCP %7.1f MB/s   %3.0f%%  (target >= 50%%)\n"
                "  the driver's download, converting from doubles %7.1f MB/s   %3.0f%% of raw TCP\n"
                "  into the simulated generator (with its parsing and storage) %7.1f MB/s\n",
                samples, wordBytes / 1e6, bytes / 1e6, wordBytes / vxi11 / 1e6, raw / 1e6, 100.0 * wordBytes / vxi11 / raw,
                bytes / driver / 1e6, 100.0 * bytes / driver / raw, bytes / simulated / 1e6);
    orvane::IOManager::Instance().Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    for (int k = 1; k < argc; ++k) {
        if (!std::strcmp(argv[k], "--quick")) g_quick = true;
        if (!std::strncmp(argv[k], "--only=", 7)) only = argv[k] + 7;
    }
    std::printf("%u cores%s\n", std::thread::hardware_concurrency(), g_quick ? ", quick sizes" : "");
    const struct {
        const char* name;
        void (*run)();
    } sections[] = {{"signal", SignalSegment}, {"switch", SwitchSegment},    {"play", WorstCasePlay},
                    {"conversion", Conversion}, {"download", DownloadThroughput}};
    for (const auto& section : sections)
        if (only.empty() || only == section.name) section.run();
    return 0;
}
