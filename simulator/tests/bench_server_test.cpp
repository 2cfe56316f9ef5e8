// The bench's instruments behind the LAN server, against clients that a lab
// network has: many of them, some leaving half-way, some sending nonsense.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "lan_server.h"

namespace orvane::sim {
namespace {

// A raw socket client of the server's socket port.
class Client {
public:
    Client(const std::string& address, uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // One line of reply, or "" after the time-out; "<closed>" when the server hung up.
    std::string Line(int timeoutMs = 2000) {
        std::string line;
        char c;
        while (true) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return line;
            const ssize_t n = ::recv(fd_, &c, 1, 0);
            if (n <= 0) return "<closed>";
            if (c == '\n') return line;
            line += c;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

class BenchServer : public ::testing::Test {
protected:
    void SetUp() override {
        address = "127.0." + std::to_string(1 + ::getpid() % 250) + ".201";
        server = std::make_unique<orvisa::LanServer>(
            [this](const std::string&) { return bench.Generator().Connect(); });
        std::string why;
        ASSERT_TRUE(server->Start(address, 0, 0, why)) << why;
    }
    Bench bench;
    std::string address;
    std::unique_ptr<orvisa::LanServer> server;
};

TEST_F(BenchServer, ClientsThatComeAndGoDoNotPileUp) {
    for (int k = 0; k < 300; ++k) {
        Client c(address, server->SocketPort());
        ASSERT_TRUE(c.Connected()) << k;
        ASSERT_TRUE(c.Send("*IDN?\n"));
        ASSERT_NE(c.Line().find("VG300C"), std::string::npos) << k;
    }
    // Finished connections are reaped as new ones come: a few may still be ending.
    EXPECT_LE(server->Connections(), 4u);
}

TEST_F(BenchServer, ConnectionsBeyondTheLimitAreRefused) {
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t k = 0; k < orvisa::LanServer::kMaxConnections; ++k) {
        clients.push_back(std::make_unique<Client>(address, server->SocketPort()));
        ASSERT_TRUE(clients.back()->Send("*IDN?\n"));
        ASSERT_NE(clients.back()->Line().find("VG300C"), std::string::npos) << k;
    }
    Client extra(address, server->SocketPort());
    extra.Send("*IDN?\n");
    EXPECT_EQ(extra.Line(), "<closed>");
    clients.pop_back();  // one leaves: the next is served
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Client next(address, server->SocketPort());
    ASSERT_TRUE(next.Send("*IDN?\n"));
    EXPECT_NE(next.Line().find("VG300C"), std::string::npos);
}

// Parser state belongs to the connection: a client that leaves in the middle of a
// block, or announces a block no memory holds, changes nothing for the next.
TEST_F(BenchServer, ACluelessClientDoesNotSpoilTheNext) {
    struct Case {
        const char* name;
        std::string sent;
    } cases[] = {
        {"half a block", ":MEMory:DATa \"WFM1:Half\", #41000" + std::string(300, 'x')},
        {"a block larger than the memory", ":MEMory:DATa \"WFM1:Huge\", #9999999999" + std::string(100, 'x')},
        {"a message without end", std::string(2u << 20, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Client clueless(address, server->SocketPort());
            ASSERT_TRUE(clueless.Send(c.sent));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Client next(address, server->SocketPort());
        ASSERT_TRUE(next.Send("*IDN?\n"));
        EXPECT_NE(next.Line().find("VG300C"), std::string::npos);
    }
    // The refused block and the endless message were reported, not stored. The
    // server may still be reading what the last clueless client left behind.
    const auto reported = [&] {
        const auto errors = bench.Generator().Errors();
        return std::find(errors.begin(), errors.end(), "-223,\"Too much data\"") != errors.end();
    };
    for (int wait = 0; wait < 200 && !reported(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(reported());
}

TEST_F(BenchServer, TheInstrumentLogIsBounded) {
    Client c(address, server->SocketPort());
    std::string many;
    for (size_t k = 0; k < SimInstrument::kLogEntries + 5000; ++k) many += ":OUTPut:STATe ON\n";
    ASSERT_TRUE(c.Send(many + "*OPC?\n"));
    // A bound for a hang only: under ThreadSanitizer the commands take a while.
    EXPECT_EQ(c.Line(120000), "1");
    EXPECT_EQ(bench.Generator().Log().size(), SimInstrument::kLogEntries);
}

// A VXI-11 record mark announcing far more than a link takes closes the
// connection at once, before anything is committed for it.
TEST_F(BenchServer, AnOversizedRecordMarkEndsTheConnection) {
    Client c(address, server->CorePort());
    const uint8_t mark[4] = {0x84, 0x00, 0x00, 0x00};  // last fragment, 64 MiB
    ASSERT_TRUE(c.Send(std::string(reinterpret_cast<const char*>(mark), 4)));
    EXPECT_EQ(c.Line(), "<closed>");
}

}  // namespace
}  // namespace orvane::sim
