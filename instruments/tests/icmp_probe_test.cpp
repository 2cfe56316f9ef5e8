#include "icmp_probe.h"

#include <gtest/gtest.h>

#include "io_manager.h"

namespace orvane {
namespace {

// An echo sender that answers from a script, counting the attempts.
class FakeSender : public EchoSender {
public:
    FakeSender(bool canOpen, bool resolves, int answerOnAttempt, int& attempts)
        : canOpen_(canOpen), resolves_(resolves), answerOn_(answerOnAttempt), attempts_(attempts) {}
    bool Open() override { return canOpen_; }
    bool Resolve(const std::string&, uint32_t& address) override {
        address = 0x0100007F;
        return resolves_;
    }
    bool Echo(uint32_t, uint32_t timeoutMs) override {
        EXPECT_EQ(timeoutMs, 2000u);
        return ++attempts_ == answerOn_;
    }

private:
    bool canOpen_, resolves_;
    int answerOn_;
    int& attempts_;
};

class IcmpProbeTest : public ::testing::Test {
protected:
    void TearDown() override { IcmpProbe::SetSender(nullptr); }
    int Probe(bool canOpen, bool resolves, int answerOn) {
        attempts = 0;
        why = "";
        IcmpProbe::SetSender(std::make_unique<FakeSender>(canOpen, resolves, answerOn, attempts));
        return IcmpProbe::ProbeHost("sa.lab", why);
    }
    int attempts = 0;
    std::string why;
};

TEST_F(IcmpProbeTest, Outcomes) {
    EXPECT_EQ(Probe(true, true, 1), IcmpProbe::kAnswered);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(Probe(true, true, 3), IcmpProbe::kAnswered);  // the third attempt answers
    EXPECT_EQ(why, "");

    EXPECT_EQ(Probe(true, true, 0), IcmpProbe::kNoAnswer);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(why, "Instrument sa.lab has no response");

    EXPECT_EQ(Probe(true, false, 1), IcmpProbe::kNoAnswer);
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(why, "sa.lab not found");

    EXPECT_EQ(Probe(false, true, 1), IcmpProbe::kCannotProbe);
    EXPECT_EQ(why, "");
}

TEST(IcmpProbeSockets, LoopbackAnswersOrCannotBeProbed) {
    // Root gets a raw socket and the kernel answers for 127.0.0.1; elsewhere no
    // ICMP socket may be allowed, and the probe says it cannot probe.
    std::string why;
    const int r = IcmpProbe::ProbeHost("127.0.0.1", why);
    EXPECT_TRUE(r == IcmpProbe::kAnswered || r == IcmpProbe::kCannotProbe) << r;
}

}  // namespace
}  // namespace orvane
