// Download throughput of a 4 194 304-sample segment (16 MiB of I/Q): to the
// simulated generator in process, and over VXI-11 on loopback to the bench's LAN
// server, beside the raw TCP throughput of this machine; with the peak memory.
//
//   download_bench [samples]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "icmp_probe.h"
#include "io_manager.h"
#include "lan_server.h"
#include "skarrow.h"
#include "waveform.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since start on the steady clock, in seconds as a double.
double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ru_maxrss is the process's peak resident size in KiB and never falls, so each Report shows the
// high-water mark of everything run so far.
long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void Report(const char* what, double bytes, double seconds) {
    std::printf("%-28s %8.3f s  %8.1f MB/s  peak RSS %ld MiB\n", what, seconds, bytes / seconds / 1e6,
                PeakKiB() / 1024);
}

// Times only DownloadWaveform and SetArb, not Connect or Disconnect; any failure ends the process
// with status 1.
double Download(const orvane::IOConfig& config, const orvane::Waveform& w) {
    orvane::Skarrow sg;
    if (!sg.Connect(config)) {
        std::fprintf(stderr, "cannot connect: %s\n", sg.LastError().c_str());
        std::exit(1);
    }
    const auto start = Clock::now();
    // SetArb answers once the generator has taken everything before it.
    if (!sg.DownloadWaveform(w) || !sg.SetArb(false)) {
        std::fprintf(stderr, "download failed: %s\n", sg.LastError().c_str());
        std::exit(1);
    }
    const double s = Seconds(start);
    sg.Disconnect();
    return s;
}

// Binding to port 0 lets the kernel pick a free port, which getsockname writes back into a for the
// connect below.
double RawTcp(size_t bytes) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    // The reader takes one connection and counts bytes until it has them all or the peer closes;
    // it captures listener and bytes by reference, which is fine because join comes before they go
    // out of scope.
    std::thread reader([&] {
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
    std::vector<char> data(1 << 20, 'x');
    const auto start = Clock::now();
    for (size_t sent = 0; sent < bytes;) {
        // The same 1 MiB buffer is sent again and again, with the last send cut to what remains.
        const ssize_t n = send(fd, data.data(), std::min(data.size(), bytes - sent), 0);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    // Closing the sender makes the reader's recv return 0 if a send failed early, so join does not
    // wait forever; the timing ends after join, when the reader is done.
    close(fd);
    reader.join();
    const double s = Seconds(start);
    close(listener);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to 4 194 304 samples; an argument that is not a number parses as 0.
    const uint32_t samples = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 4194304u;
    orvane::Waveform w(samples, "Bench");
    for (uint32_t k = 0; k < samples; ++k) {
        w.SetI(k, 0.8 * std::sin(k * 0.01));
        w.SetQ(k, 0.8 * std::cos(k * 0.01));
    }
    // For example, 4 194 304 samples give 20 971 520 bytes, printed as 21.0 MB.
    const double bytes = 5.0 * samples;  // I/Q and marker bytes
    std::printf("segment of %u samples (%.1f MB with markers); peak RSS before: %ld MiB\n", samples, bytes / 1e6,
                PeakKiB() / 1024);

    setenv("ORVISA_SIMULATION", "1", 1);
    Report("in process (simulated)", bytes, Download(orvane::IOConfigGPIB(0, 19, 0), w));

    orvane::sim::Bench bench;
    // Each incoming connection gets a new endpoint from the bench's generator; bench is captured
    // by reference and declared first, so it outlives the server.
    orvisa::LanServer server([&](const std::string&) { return bench.Generator().Connect(); });
    std::string why;
    // On failure, why holds the reason and the program exits with 1.
    if (!server.Start("127.0.0.77", 0, -1, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    // Publishes this server's portmapper port in the environment before the VXI-11 connect below.
    setenv("ORVISA_PORTMAPPER_PORT", std::to_string(server.PortmapperPort()).c_str(), 1);
    Report("VXI-11 on loopback", bytes, Download(orvane::IOConfigTCPIP(0, "127.0.0.77"), w));
    server.Stop();
    Report("raw TCP on loopback", bytes, RawTcp(static_cast<size_t>(bytes)));
    // Runs after every session has been disconnected.
    orvane::IOManager::Instance().Shutdown();
    return 0;
}
