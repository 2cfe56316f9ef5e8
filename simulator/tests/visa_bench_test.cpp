// The simulated bench as clients reach it: in process through liborvisa with
// ORVISA_SIMULATION, and over LAN through the server program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "orvisa_sim.h"
#include "visa.h"

namespace {

// Each test gets a freshly reset simulator and its own resource manager. ORVISA_SIMULATION is set
// before orvisa_sim_reset so the reset reads it, which also undoes a description path left behind
// by an earlier test.
class InProcessBench : public ::testing::Test {
protected:
    // If either ASSERT fails, SetUp stops there and rm stays VI_NULL, so the test body is skipped.
    void SetUp() override {
        ::setenv("ORVISA_SIMULATION", "1", 1);
        ASSERT_EQ(orvisa_sim_reset(), 0) << orvisa_sim_error();
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    // Only the resource manager is closed; the VISA rule that closing it also closes every session
    // it opened cleans up the Open sessions.
    void TearDown() override { viClose(rm); }

    // Uses EXPECT rather than ASSERT because ASSERT needs a void function. A failed open is still
    // reported, and the test goes on with VI_NULL, so later calls on it fail visibly.
    ViSession Open(const char* resource) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpen(rm, resource, 0, 0, &vi), VI_SUCCESS) << resource;
        return vi;
    }
    // Writes the command with a newline and reads one response with %t, which keeps the
    // terminator; this is why expected replies end in "\n". The buffer starts as "", so a failed
    // or timed-out read returns an empty string and the status goes out through the optional
    // pointer.
    std::string Query(ViSession vi, const std::string& command, ViStatus* status = nullptr) {
        viPrintf(vi, "%s\n", command.c_str());
        char buf[4096] = "";
        const ViStatus s = viScanf(vi, "%t", buf);
        if (status) *status = s;
        return buf;
    }
    std::string State(const char* key) {
        char buf[4096];
        return orvisa_sim_state(key, buf, sizeof buf) >= 0 ? buf : "<none>";
    }

    ViSession rm = VI_NULL;
};

// The default bench answers at GPIB addresses 19 (generator) and 18 (analyzer). Other addresses,
// such as 7, are not found.
TEST_F(InProcessBench, DefaultAddressesReachGeneratorAndAnalyzer) {
    const ViSession g = Open("GPIB0::19::INSTR");
    const ViSession a = Open("GPIB0::18::INSTR");
    EXPECT_EQ(Query(g, "*IDN?"), "Skarrow, VG300C, SIM00019, C.03.30\n");
    EXPECT_EQ(Query(a, "*IDN?"), "Orvane, QA7040, SIM00018, A.10.01\n");
    // The analyzer's *IDN? goes to its own resource, so the generator's log holds one entry. That
    // entry is the command text without its newline: 5 characters for "*IDN?".
    EXPECT_EQ(orvisa_sim_log_size("GPIB0::19::INSTR"), 1);
    char entry[64];
    EXPECT_EQ(orvisa_sim_log_entry("GPIB0::19::INSTR", 0, entry, sizeof entry), 5);
    EXPECT_STREQ(entry, "*IDN?");
    ViSession other;
    EXPECT_EQ(viOpen(rm, "GPIB0::7::INSTR", 0, 0, &other), VI_ERROR_RSRC_NFOUND);
}

TEST_F(InProcessBench, TheAnalyzerSeesWhatTheGeneratorPlays) {
    const ViSession g = Open("GPIB0::19::INSTR");
    const ViSession a = Open("GPIB0::18::INSTR");
    // A single tone on bin 1 of 100 samples: +1 MHz at 100 MHz.
    std::string block;
    for (int n = 0; n < 100; ++n) {
        // At n = 0 this is lround(0.5 × 32767 = 16383.5) = 16384, since lround rounds halves away
        // from zero; the test checks that value after read-back.
        const int16_t i = static_cast<int16_t>(std::lround(0.5 * 32767 * std::cos(2 * M_PI * n / 100)));
        const int16_t q = static_cast<int16_t>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * n / 100)));
        for (int16_t v : {i, q}) {
            block += static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
            block += static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
        }
    }
    // With END off, the header and the binary block travel as one message over two viBufWrite
    // calls. The viPrintf newline then closes the command.
    viSetAttribute(g, VI_ATTR_SEND_END_EN, VI_FALSE);
    const std::string header = ":MMEMory:DATa \"WFM1:Tone\", #3400";
    ViUInt32 n;
    viBufWrite(g, reinterpret_cast<ViConstBuf>(header.data()), header.size(), &n);
    viBufWrite(g, reinterpret_cast<ViConstBuf>(block.data()), block.size(), &n);
    viPrintf(g, "\n");
    // A 2 GHz carrier at −20 dBm, with the ARB at 100 MHz. One cycle per 100 samples at 100 MHz is
    // +1 MHz, so the tone should appear at 2.001 GHz.
    for (const char* c : {":SOURce:FREQuency:FIXed 2e+09", ":SOURce:POWer:LEVel:IMMediate:AMPLitude -20",
                          ":SOURce:RADio:ARB:CLOCk:SRATe 1e+08", ":SOURce:RADio:ARB:WAVeform \"ARBI:Tone\"",
                          ":OUTPut:STATe ON"})
        viPrintf(g, "%s\n", c);
    // The trailing *OPC? answers "1" only after the preceding commands on the line are processed.
    // An empty generator.errors then shows that none of the setup commands were rejected.
    EXPECT_EQ(Query(g, ":SOURce:RADio:ARB:STATe ON;*OPC?"), "1\n");
    EXPECT_EQ(State("generator.errors"), "");
    int16_t iq[200];
    ASSERT_EQ(orvisa_sim_segment("Tone", iq, 100), 100);
    EXPECT_EQ(iq[0], 16384);

    // A 1 kHz span with a 100 Hz resolution bandwidth, centred exactly on the expected tone, so
    // marker 1 at the centre reads the tone's power.
    viPrintf(a, ":SENSe:FREQuency:SPAN 1000.000000\n");
    viPrintf(a, ":SENSe:BANDwidth:RESolution 100.000000\n");
    viPrintf(a, ":SENSe:FREQuency:CENTer 2001000000.000000\n");
    EXPECT_EQ(Query(a, "INITiate:IMMediate;*OPC?"), "1\n");
    viPrintf(a, "CALCulate:MARKer1:X 2001000000.000000\n");
    // -20 dBm through the default device (0 dB gain), within the reading noise.
    EXPECT_NEAR(std::stod(Query(a, "CALCulate:MARKer1:Y?")), -20.0, 0.3);
    // Exactly one sweep: the single INITiate above.
    EXPECT_EQ(State("analyzer.sweeps"), "1");
}

TEST_F(InProcessBench, InjectedFaultsReachTheClient) {
    const ViSession g = Open("GPIB0::19::INSTR");
    // A 100 ms timeout makes the no_answer fault show up quickly as VI_ERROR_TMO instead of
    // waiting for the default timeout.
    viSetAttribute(g, VI_ATTR_TMO_VALUE, 100);
    ASSERT_EQ(orvisa_sim_configure("generator.fault.no_answer", "*IDN?"), 0);
    ViStatus s;
    Query(g, "*IDN?", &s);
    EXPECT_EQ(s, VI_ERROR_TMO);

    // An empty value switches the no_answer fault off again; the identity fault then replaces the
    // *IDN? reply word for word.
    ASSERT_EQ(orvisa_sim_configure("generator.fault.no_answer", ""), 0);
    ASSERT_EQ(orvisa_sim_configure("generator.fault.identity", "Skarrow,XX1,0,C.01.00"), 0);
    EXPECT_EQ(Query(g, "*IDN?"), "Skarrow,XX1,0,C.01.00\n");

    ASSERT_EQ(orvisa_sim_configure("generator.fault.garbage", "*IDN?"), 0);
    EXPECT_NE(Query(g, "*IDN?").find("garbage"), std::string::npos);

    // With drop_after 1, the *CLS still goes through and the next write finds the connection lost.
    ASSERT_EQ(orvisa_sim_configure("generator.fault.drop_after", "1"), 0);
    viPrintf(g, "*CLS\n");
    EXPECT_EQ(viPrintf(g, "*IDN?\n"), VI_ERROR_CONN_LOST);
    // The model cannot be changed at run time; the error points to the bench description, where
    // the next test sets it.
    EXPECT_EQ(orvisa_sim_configure("generator.model", "VG200C"), -1);
    EXPECT_NE(std::string(orvisa_sim_error()).find("bench description"), std::string::npos);
}

// ORVISA_SIMULATION can name a description file instead. The serial key gives the generator a
// second resource name, and model and firmware change its identity while the serial number field
// stays SIM00019.
TEST_F(InProcessBench, DescriptionFileWithASerialAlias) {
    const std::string path = ::testing::TempDir() + "bench-serial.txt";
    std::ofstream(path) << "# a generator on a serial line too\n"
                           "generator.serial = ASRL1::INSTR\n"
                           "generator.model = VG300D\n"
                           "generator.firmware = C.04.10\n";
    ::setenv("ORVISA_SIMULATION", path.c_str(), 1);
    ASSERT_EQ(orvisa_sim_reset(), 0) << orvisa_sim_error();
    const ViSession serial = Open("ASRL1::INSTR");
    EXPECT_EQ(Query(serial, "*IDN?"), "Skarrow, VG300D, SIM00019, C.04.10\n");

    // Overwriting the file with an unknown key makes the next reset fail, and the error names the
    // key.
    std::ofstream(path) << "generator.colour = red\n";
    EXPECT_EQ(orvisa_sim_reset(), -1);
    EXPECT_NE(std::string(orvisa_sim_error()).find("colour"), std::string::npos);
}

// ---------------------------------------------------------------- LAN server

class ServerProcess {
public:
    // Forks the server with its stdout on a pipe, asking for the given portmapper port and a
    // socket port of 0. The first line the server prints is kept for Ports. If pipe or exec fails,
    // no usable first line arrives and Ports returns false.
    ServerProcess(const std::string& address, int portmapperPort) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        // Child side: stdout goes into the pipe, the read end is closed, and 127 is the exit code
        // when exec fails.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            const std::string pm = std::to_string(portmapperPort);
            ::execl(BENCH_SERVER, BENCH_SERVER, "--address", address.c_str(), "--portmapper-port", pm.c_str(),
                    "--socket-port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = ::fdopen(out[0], "r");
        char line[256];
        // Blocks until the server prints its first line or exits, so Ports has something to parse
        // once the constructor returns.
        if (output_ && std::fgets(line, sizeof line, output_)) first_ = line;
    }
    ~ServerProcess() { Stop(); }
    // "serving on A: portmapper P, core C, socket S"
    bool Ports(unsigned& portmapper, unsigned& socket) const {
        unsigned core;
        // Parsing starts at ": ", so the address before it does not matter; the core port is read
        // only to satisfy the format.
        const size_t at = first_.find(": ");
        return at != std::string::npos &&
               std::sscanf(first_.c_str() + at, ": portmapper %u, core %u, socket %u", &portmapper, &core,
                           &socket) == 3;
    }
    // Sends SIGTERM, reaps the child, then drains the remaining output and keeps its last line. It
    // returns the exit code, or −1 when the child did not exit normally or was never started.
    // Setting pid_ to −1 makes the destructor's second call a no-op.
    int Stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (output_) {
            char line[256];
            while (std::fgets(line, sizeof line, output_)) last_ = line;
            std::fclose(output_);
            output_ = nullptr;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Last() const { return last_; }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::string first_, last_;
};

std::string RunCommand(const std::string& command) {
    std::string out;
    // stderr is merged into the captured output, so a script error shows up in the failed
    // comparison.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return "cannot run";
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    return out;
}

std::string LoopbackAddress() { return "127.0." + std::to_string(100 + ::getpid() % 100) + ".9"; }

TEST(BenchServer, ServesBothInstrumentsOverVxi11AndStopsOnASignal) {
    // Portmapper port 0 lets the server choose; ORVISA_PORTMAPPER_PORT then tells liborvisa which
    // port to ask.
    ServerProcess server(LoopbackAddress(), 0);
    unsigned pm = 0, socket = 0;
    ASSERT_TRUE(server.Ports(pm, socket));
    ::setenv("ORVISA_PORTMAPPER_PORT", std::to_string(pm).c_str(), 1);
    ViSession rm, g, a;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    // "inst0" reaches the generator, and "gpib0,18" reaches the analyzer behind the same server.
    ASSERT_EQ(viOpen(rm, ("TCPIP0::" + LoopbackAddress() + "::inst0::INSTR").c_str(), 0, 0, &g), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, ("TCPIP0::" + LoopbackAddress() + "::gpib0,18::INSTR").c_str(), 0, 0, &a), VI_SUCCESS);
    char buf[256];
    viPrintf(g, "*IDN?\n");
    ASSERT_EQ(viScanf(g, "%t", buf), VI_SUCCESS);
    EXPECT_STREQ(buf, "Skarrow, VG300C, SIM00019, C.03.30\n");
    viPrintf(a, "*IDN?\n");
    ASSERT_EQ(viScanf(a, "%t", buf), VI_SUCCESS);
    EXPECT_STREQ(buf, "Orvane, QA7040, SIM00018, A.10.01\n");
    viClose(rm);
    ::unsetenv("ORVISA_PORTMAPPER_PORT");
    // A clean stop on SIGTERM is exit code 0 with "stopped" as the last line printed.
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(server.Last(), "stopped\n");
}

TEST(BenchServer, PyVisaPurePythonBackendQueriesIdentity) {
    // pyvisa-py asks the portmapper on port 111, which only root can serve.
    ServerProcess server(LoopbackAddress(), 111);
    unsigned pm = 0, socket = 0;
    // Without port 111 the server prints no port line, so the test is skipped rather than failed.
    if (!server.Ports(pm, socket)) GTEST_SKIP() << "port 111 cannot be bound here (not root)";
    const std::string script =
        "import pyvisa,sys\n"
        "rm=pyvisa.ResourceManager('@py')\n"
        "for r in sys.argv[1:]:\n"
        "    i=rm.open_resource(r)\n"
        "    i.timeout=3000\n"
        "    i.read_termination='\\n'\n"
        "    i.write_termination='\\n'\n"
        "    print(i.query('*IDN?').strip())\n"
        "    i.close()\n";
    const std::string path = ::testing::TempDir() + "pyvisa_py_idn.py";
    std::ofstream(path) << script;
    // Queries the generator twice: over VXI-11 as INSTR, and as a raw SOCKET on the port the
    // server reported. That is why the same identity is expected twice.
    const std::string out = RunCommand("/usr/bin/python3 " + path + " TCPIP0::" + LoopbackAddress() +
                                       "::INSTR TCPIP0::" + LoopbackAddress() + "::" + std::to_string(socket) +
                                       "::SOCKET");
    EXPECT_EQ(out, "Skarrow, VG300C, SIM00019, C.03.30\nSkarrow, VG300C, SIM00019, C.03.30\n");
}

}  // namespace
