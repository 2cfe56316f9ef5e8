// orvane-bench-server: serves a simulated bench over LAN, by VXI-11 (with its own
// portmapper) and raw sockets, until SIGINT or SIGTERM.
//
//   orvane-bench-server --address 127.0.0.5 [--analyzer-address 127.0.0.6]
//                       [--bench FILE] [--portmapper-port N] [--socket-port N]
//
// On --address: VXI-11 devices "inst0" and "gpib0,<generator>" are the generator,
// "inst1" and "gpib0,<analyzer>" the analyzer (a LAN/GPIB gateway's names); the
// socket port is the generator. On --analyzer-address, "inst0" and the socket are
// the analyzer.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench.h"
#include "lan_server.h"

namespace {

using orvane::sim::Bench;

// "GPIB0::19::INSTR" -> "gpib0,19"
std::string GatewayName(const std::string& resource) {
    // Accepts only an all-upper "GPIB" or all-lower "gpib" prefix. Parsing stops after the
    // address, so "::INSTR" is ignored. Any other form gives "", which callers treat as no gateway
    // name.
    unsigned board = 0, address = 0;
    if (std::sscanf(resource.c_str(), "GPIB%u::%u", &board, &address) == 2 ||
        std::sscanf(resource.c_str(), "gpib%u::%u", &board, &address) == 2)
        return "gpib" + std::to_string(board) + "," + std::to_string(address);
    return "";
}

// Prints the optional message and the usage, then returns exit status 2.
int Usage(const char* message) {
    if (message) std::fprintf(stderr, "orvane-bench-server: %s\n", message);
    std::fprintf(stderr,
                 "usage: orvane-bench-server --address ADDR [--analyzer-address ADDR] [--bench FILE]\n"
                 "                           [--portmapper-port N] [--socket-port N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address, analyzerAddress, benchFile;
    int portmapperPort = 111, socketPort = 5025;
    // Every option except --help takes the next argument as its value, and a missing value is an
    // error.
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            Usage(nullptr);
            return 0;
        }
        if (k + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++k];
        if (arg == "--address") address = value;
        else if (arg == "--analyzer-address") analyzerAddress = value;
        else if (arg == "--bench") benchFile = value;
        else if (arg == "--portmapper-port") portmapperPort = std::atoi(value);
        else if (arg == "--socket-port") socketPort = std::atoi(value);
        else return Usage(("unknown option " + arg).c_str());
    }
    if (address.empty()) return Usage("--address is required");
    if (portmapperPort < 0 || portmapperPort > 65535 || socketPort < 0 || socketPort > 65535)
        return Usage("ports are 0 .. 65535");

    Bench::Description description;
    std::string error;
    // Without --bench, the BenchDescription defaults are served.
    if (!benchFile.empty() && !Bench::Load(benchFile, description, error)) {
        std::fprintf(stderr, "orvane-bench-server: %s\n", error.c_str());
        return 1;
    }
    Bench bench(description);
    // Derived from the GPIB resource names, so the gateway-style create_link names reach the right
    // instrument.
    const std::string generatorGateway = GatewayName(description.generatorAddress);
    const std::string analyzerGateway = GatewayName(description.analyzerAddress);

    // Signals are taken synchronously by sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any server starts, because threads created later inherit this mask. That
    // leaves SIGINT and SIGTERM to the sigwait call below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Maps create_link device names and "socket" to a fresh endpoint from the matching instrument.
    // A null return refuses the name.
    orvisa::LanServer main([&](const std::string& device) -> std::unique_ptr<orvisa::InstrumentEndpoint> {
        if (device == "inst0" || device == "socket" || (!generatorGateway.empty() && device == generatorGateway))
            return bench.Generator().Connect();
        if (device == "inst1" || (!analyzerGateway.empty() && device == analyzerGateway))
            return bench.Analyzer().Connect();
        return nullptr;
    });
    if (!main.Start(address, portmapperPort, socketPort, error)) {
        std::fprintf(stderr, "orvane-bench-server: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<orvisa::LanServer> second;
    // The second server reuses the same port numbers on its own address and serves only the
    // analyzer, as "inst0" and "socket".
    if (!analyzerAddress.empty()) {
        second = std::make_unique<orvisa::LanServer>(
            [&](const std::string& device) -> std::unique_ptr<orvisa::InstrumentEndpoint> {
                if (device == "inst0" || device == "socket") return bench.Analyzer().Connect();
                return nullptr;
            });
        if (!second->Start(analyzerAddress, portmapperPort, socketPort, error)) {
            std::fprintf(stderr, "orvane-bench-server: %s\n", error.c_str());
            return 1;
        }
    }
    // Which instrument answers where, in the resource names a client would use.
    const std::string generator = description.generator.model, analyzer = description.analyzer.model;
    // Reports the ports as the servers give them, together with the resource names a client would
    // open.
    std::printf("serving on %s: portmapper %u, core %u, socket %u\n", address.c_str(), main.PortmapperPort(),
                main.CorePort(), main.SocketPort());
    std::printf("  generator %s: TCPIP0::%s::INSTR, TCPIP0::%s::%u::SOCKET%s%s\n", generator.c_str(), address.c_str(),
                address.c_str(), main.SocketPort(), generatorGateway.empty() ? "" : ", gateway device ",
                generatorGateway.c_str());
    if (second)
        std::printf("  analyzer %s: TCPIP0::%s::INSTR, TCPIP0::%s::%u::SOCKET (portmapper %u, core %u)\n",
                    analyzer.c_str(), analyzerAddress.c_str(), analyzerAddress.c_str(), second->SocketPort(),
                    second->PortmapperPort(), second->CorePort());
    else
        std::printf("  analyzer %s: device inst1%s%s on %s (give it an address of its own with --analyzer-address)\n",
                    analyzer.c_str(), analyzerGateway.empty() ? "" : ", gateway device ", analyzerGateway.c_str(),
                    address.c_str());
    // Flushed because stdout is fully buffered when it is not a terminal, and the process blocks
    // next.
    std::fflush(stdout);
    int received = 0;
    // Blocks until SIGINT or SIGTERM, then stops the main server before the analyzer's.
    sigwait(&signals, &received);
    main.Stop();
    if (second) second->Stop();
    std::printf("stopped\n");
    return 0;
}
