// Sessions through IOManager and the real liborvisa, against a scripted LAN peer.
#include "io_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "icmp_probe.h"
#include "scripted_peer.h"
#include "visa_library.h"

namespace orvane {
namespace {

using orvisa::testing::ScriptedPeer;

// The peer's replies: NUM? gives one line, TWO? gives two newline-ended lines in one reply, and
// anything else goes to the shared test instrument.
std::string Script(const std::string& m) {
    if (m.rfind("NUM?", 0) == 0) return "1.25\n";
    if (m.rfind("TWO?", 0) == 0) return "x\n\n";
    return orvisa::testing::TestInstrument(m);
}

// Always answers, so LAN opens do not depend on ICMP permissions.
class AnsweringSender : public EchoSender {
public:
    bool Open() override { return true; }
    bool Resolve(const std::string&, uint32_t& a) override {
        // Resolution always succeeds with one fixed address, so no name lookup takes place.
        a = 0x0100007F;
        return true;
    }
    bool Echo(uint32_t, uint32_t) override { return true; }
};

// Each test starts with the simulation variable cleared and an always-answering probe. Each ends
// by shutting down every shared session, dropping the probe sender and restoring the default
// library names, so no test's sessions or library choice reach the next.
class IOManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ORVISA_SIMULATION");
        IcmpProbe::SetSender(std::make_unique<AnsweringSender>());
    }
    void TearDown() override {
        // Sessions are shut down before the probe and library names are reset.
        IOManager::Instance().Shutdown();
        IcmpProbe::SetSender(nullptr);
        VisaLibrary::Instance().SetCandidates(VisaLibrary::DefaultCandidates());
    }
    IOConfigTCPIP Lan() const { return IOConfigTCPIP(0, peer.Address()); }
    // `why` is cleared first, so each check reads only this open's reason.
    HardwareIO* Open(const IOConfig& config) {
        why.clear();
        return io.OpenSession(config, why);
    }

    // The peer is built from Script and supplies the address that every LAN setting here uses.
    ScriptedPeer peer{Script};
    IOManager& io = IOManager::Instance();
    std::string why;
};

TEST_F(IOManagerTest, LanSessionKeyResourceAndQuery) {
    HardwareIO* s = Open(Lan());
    ASSERT_NE(s, nullptr) << why;
    // A LAN key is the setting's number, '@' and the host, and its resource is
    // TCPIP<number>::<host>::INSTR.
    EXPECT_EQ(s->SessionKey(), "0@" + peer.Address());
    EXPECT_EQ(static_cast<TCPIPIO*>(s)->Resource(), "TCPIP0::" + peer.Address() + "::INSTR");
    std::string reply;
    ASSERT_TRUE(s->Query("*IDN?", reply));
    EXPECT_EQ(reply, "Orvane,TESTPEER,0,1.0");
    ASSERT_TRUE(s->Query("NUM?", reply));
    EXPECT_EQ(reply, "1.25");  // the trailing newline removed
    ASSERT_TRUE(s->Query("TWO?", reply));
    EXPECT_EQ(reply, "x\n");  // only one of two
    EXPECT_EQ(s->LastError(), "IO Success");
    io.Release(s);
}

TEST_F(IOManagerTest, GpibKeysAndResources) {
    EXPECT_EQ(GpibIO(0, 19, 0).SessionKey(), "0::19::0");
    EXPECT_EQ(GpibIO(0, 19, 0).Resource(), "GPIB0::19::INSTR");
    // A nonzero last number adds a field to the resource, while the key keeps all three numbers
    // either way.
    EXPECT_EQ(GpibIO(0, 19, 5).Resource(), "GPIB0::19::5::INSTR");
    EXPECT_EQ(GpibIO(1, 7, 5).SessionKey(), "1::7::5");
    EXPECT_EQ(RS232IO(3).SessionKey(), "ASRL3");
    EXPECT_EQ(RS232IO(3).Resource(), "ASRL3::INSTR");
}

// Two opens of one LAN setting give the same object with two holders. The first Release drops the
// count to 1 and leaves the session usable, the second closes it, and a third Release of the stale
// pointer must do nothing.
TEST_F(IOManagerTest, SharedSessionsAreCountedAndClosedByTheLastHolder) {
    HardwareIO* a = Open(Lan());
    HardwareIO* b = Open(Lan());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    const std::string key = a->SessionKey();
    EXPECT_EQ(io.Holders(key), 2);
    io.Release(a);
    EXPECT_EQ(io.Holders(key), 1);
    std::string reply;
    EXPECT_TRUE(b->Query("*IDN?", reply));  // still open for the other holder
    io.Release(b);
    EXPECT_EQ(io.Holders(key), 0);
    io.Release(b);  // a stale pointer is ignored
}

TEST_F(IOManagerTest, LongResponsesAreReadWhole) {
    HardwareIO* s = Open(Lan());
    ASSERT_NE(s, nullptr);
    std::string reply;
    // Index 65536 lies past the first 64 KiB, and 65536 % 26 is 16, so the byte there must be 'q'
    // in the peer's a-z cycle.
    ASSERT_TRUE(s->Query("LONG? 200000", reply));
    ASSERT_EQ(reply.size(), 200000u);
    EXPECT_EQ(reply[65536], static_cast<char>('a' + 65536 % 26));
    io.Release(s);
}

TEST_F(IOManagerTest, BlockWriteWithoutEnd) {
    HardwareIO* s = Open(Lan());
    ASSERT_NE(s, nullptr);
    const std::string header = "DATA #14";
    // "#14" announces a definite-length block of 4 bytes. The block holds 0x0A, a newline byte, so
    // it goes out raw through WriteBytes. The peer must log four writes, none with END, and the
    // empty WriteLine still sends a lone newline.
    const uint8_t block[4] = {0x99, 0x9A, 0x0A, 0x00};
    ASSERT_TRUE(s->WriteBytes(reinterpret_cast<const uint8_t*>(header.data()), header.size()));
    ASSERT_TRUE(s->WriteBytes(block, sizeof block));
    ASSERT_TRUE(s->WriteLine(""));
    ASSERT_TRUE(s->WriteLine("NEXT"));
    io.Release(s);
    const auto log = peer.Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].bytes, std::string("\x99\x9A\x0A\x00", 4));
    for (const auto& w : log) EXPECT_FALSE(w.end);  // END stays off after a block
    EXPECT_EQ(log[2].bytes, "\n");
    EXPECT_EQ(log[3].bytes, "NEXT\n");
}

TEST_F(IOManagerTest, PercentInACommandIsSentAsIs) {
    HardwareIO* s = Open(Lan());
    ASSERT_NE(s, nullptr);
    // %s and %n must not act as format directives: the peer must receive the text byte for byte.
    ASSERT_TRUE(s->WriteLine("LABEL 100%s%n"));
    io.Release(s);
    EXPECT_EQ(peer.Log().back().bytes, "LABEL 100%s%n\n");
}

TEST_F(IOManagerTest, AFailedOpenSaysWhy) {
    // The reason names both the VISA status and the resource tried, and a private open of the same
    // setting must give the identical reason.
    EXPECT_EQ(Open(IOConfigGPIB(0, 19, 0)), nullptr);
    EXPECT_NE(why.find("VI_ERROR_RSRC_NFOUND"), std::string::npos) << why;
    EXPECT_NE(why.find("GPIB0::19::INSTR"), std::string::npos) << why;
    std::string privateWhy;
    EXPECT_EQ(IOManager::OpenPrivateSession(IOConfigGPIB(0, 19, 0), privateWhy), nullptr);
    EXPECT_EQ(privateWhy, why);
}

TEST_F(IOManagerTest, APrivateSessionIsNeverShared) {
    HardwareIO* shared = Open(Lan());
    ASSERT_NE(shared, nullptr) << why;
    // A private session is owned by the caller and kept out of the shared table, so the shared key
    // still has one holder.
    auto own = IOManager::OpenPrivateSession(Lan(), why);
    ASSERT_NE(own, nullptr) << why;
    EXPECT_NE(own.get(), shared);
    EXPECT_EQ(io.Holders(shared->SessionKey()), 1);
    std::string a, b;
    ASSERT_TRUE(own->Query("*IDN?", a));
    ASSERT_TRUE(shared->Query("*IDN?", b));
    EXPECT_EQ(a, b);
    io.Release(shared);
}

TEST_F(IOManagerTest, SilentInstrumentTimesOutAfterTheDefault) {
    HardwareIO* s = Open(Lan());
    ASSERT_NE(s, nullptr);
    std::string reply = "old";
    // NOTHING? gets no reply, so the query fails after the default timeout, empties the old reply
    // and reports VI_ERROR_TMO, and the next query on the same session still works.
    EXPECT_FALSE(s->Query("NOTHING?", reply));
    EXPECT_EQ(reply, "");
    EXPECT_NE(s->LastError().find("VI_ERROR_TMO"), std::string::npos) << s->LastError();
    EXPECT_TRUE(s->Query("*IDN?", reply));
    io.Release(s);
}

TEST_F(IOManagerTest, ProbeRefusalFailsTheLanOpen) {
    class Silent : public AnsweringSender {
        // An echo that never answers makes the LAN open fail, and the host is named in the reason.
        bool Echo(uint32_t, uint32_t) override { return false; }
    };
    IcmpProbe::SetSender(std::make_unique<Silent>());
    EXPECT_EQ(Open(Lan()), nullptr);
    EXPECT_EQ(why, "Instrument " + peer.Address() + " has no response");
}

TEST_F(IOManagerTest, FallsBackToAnotherLibraryWithTheSameEntryPoints) {
    namespace fs = std::filesystem;
    // The real library is copied under the second candidate name into a per-process temporary
    // folder, so only the fallback can load. With both names missing, the open fails with the
    // fixed message.
    const fs::path dir = fs::temp_directory_path() / ("orvane-visa-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(ORVISA_LIBRARY, dir / "libvisa.so", fs::copy_options::overwrite_existing);
    VisaLibrary::Instance().SetCandidates({"liborvisa-missing.so", (dir / "libvisa.so").string()});
    HardwareIO* s = Open(Lan());
    ASSERT_NE(s, nullptr) << why;
    std::string reply;
    EXPECT_TRUE(s->Query("*IDN?", reply));
    io.Release(s);

    VisaLibrary::Instance().SetCandidates({"liborvisa-missing.so", "libvisa-missing.so"});
    EXPECT_EQ(Open(Lan()), nullptr);
    EXPECT_EQ(why, "fail loading both libvisa.so and liborvisa.so");
    fs::remove_all(dir);
}

TEST(SerialChunks, ChunkSizeFollowsTheBaudRate) {
    struct Case {
        int32_t baud;
        size_t chunk;
    } cases[] = {{300, 32}, {1200, 128}, {2400, 256}, {4800, 512}, {9600, 1024}, {19200, 2048}, {0, 2048}};
    for (const Case& c : cases) EXPECT_EQ(RS232IO::ChunkSize(c.baud), c.chunk) << c.baud;
}

}  // namespace
}  // namespace orvane
