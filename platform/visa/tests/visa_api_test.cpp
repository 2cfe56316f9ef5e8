// liborvisa through its C interface, against a scripted VXI-11 and socket peer on
// a loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scripted_peer.h"
#include "visa.h"

namespace orvisa::testing {
namespace {

// Each test gets a new resource manager and a ScriptedPeer on its own loopback address that
// answers through TestInstrument. Tests change the peer's Faults to make it misbehave. Members are
// built before SetUp runs, so the peer has already bound its ports, and set or cleared
// ORVISA_PORTMAPPER_PORT, before the first viOpen.
class VisaApi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS); }
    // Closing the manager also closes every session opened through it. So a test that never calls
    // viClose on a session still leaves nothing open.
    void TearDown() override { viClose(rm); }

    // An open time-out of 0 makes viOpen use 2000 ms. A failed open is a non-fatal expectation, so
    // the test goes on with VI_NULL and fails later with VI_ERROR_INV_OBJECT.
    ViSession Open(const std::string& resource) {
        ViSession vi = VI_NULL;
        const ViStatus s = viOpen(rm, resource.c_str(), 0, 0, &vi);
        EXPECT_EQ(s, VI_SUCCESS) << Describe(s);
        return vi;
    }
    // The text is the status name followed by the detail the library recorded for that status. It
    // names the resource or device, which the not-found tests search for.
    std::string Describe(ViStatus s) {
        ViChar text[256];
        viStatusDesc(rm, s, text);
        return text;
    }
    // "%t" read of one whole response.
    std::string ReadText(ViSession vi, ViStatus* status = nullptr) {
        // "%t" is given no width here, so this buffer must be larger than any reply a test reads
        // this way. On failure the caller gets "" and must check the status to tell an error from
        // an empty reply.
        std::vector<char> buf(65536);
        const ViStatus s = viScanf(vi, "%t", buf.data());
        if (status) *status = s;
        return s == VI_SUCCESS ? std::string(buf.data()) : std::string();
    }

    ViSession rm = VI_NULL;
    ScriptedPeer peer{TestInstrument};
};

// Checks both transports the same way. The second viClose fails because the first one already
// removed the handle from the library's table.
TEST_F(VisaApi, QueriesOverVxi11AndSocket) {
    for (const std::string& resource : {peer.Instr(), peer.Socket()}) {
        SCOPED_TRACE(resource);
        const ViSession vi = Open(resource);
        ASSERT_EQ(viPrintf(vi, "%s\n", "*IDN?"), VI_SUCCESS);
        EXPECT_EQ(ReadText(vi), "Orvane,TESTPEER,0,1.0\n");
        ViUInt32 timeout = 0;
        ASSERT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
        EXPECT_EQ(timeout, 2000u);
        ViChar cls[256];
        viGetAttribute(vi, VI_ATTR_RSRC_CLASS, cls);
        EXPECT_STREQ(cls, resource == peer.Instr() ? "INSTR" : "SOCKET");
        EXPECT_EQ(viClose(vi), VI_SUCCESS);
        EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
    }
}

// The reply is the query minus its 6-byte "ECHO? " prefix: "hello world\n", 12 bytes. The first
// read stops at 5 bytes with VI_SUCCESS_MAX_CNT because the message has not ended. The second read
// gets the remaining 7 bytes and ends on END (or the socket's newline).
TEST_F(VisaApi, WriteAndReadRawWithCounts) {
    for (const std::string& resource : {peer.Instr(), peer.Socket()}) {
        SCOPED_TRACE(resource);
        const ViSession vi = Open(resource);
        const char* query = "ECHO? hello world\n";
        ViUInt32 n = 0;
        ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(query), std::strlen(query), &n), VI_SUCCESS);
        EXPECT_EQ(n, std::strlen(query));
        ViByte buf[64];
        ASSERT_EQ(viRead(vi, buf, 5, &n), VI_SUCCESS_MAX_CNT);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "hello");
        ASSERT_EQ(viRead(vi, buf, sizeof buf, &n), VI_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), " world\n");
        viClose(vi);
    }
}

// The reply is 200000 letters plus "\n", 200001 bytes, which is larger than one 65536-byte chunk.
// "%#t" takes the chunk size in count and hands back the number of bytes stored. Each read keeps
// count below the chunk size, and the loop goes on while a read returns VI_SUCCESS_MAX_CNT.
TEST_F(VisaApi, LongResponsesArriveWholeInCountedReads) {
    for (const std::string& resource : {peer.Instr(), peer.Socket()}) {
        SCOPED_TRACE(resource);
        const ViSession vi = Open(resource);
        ASSERT_EQ(viPrintf(vi, "LONG? 200000\n"), VI_SUCCESS);
        std::string all;
        std::vector<char> chunk(65536);
        ViStatus s;
        do {
            ViInt32 count = static_cast<ViInt32>(chunk.size());
            s = viScanf(vi, "%#t", &count, chunk.data());
            ASSERT_TRUE(s == VI_SUCCESS || s == VI_SUCCESS_MAX_CNT) << Describe(s);
            ASSERT_LT(count, static_cast<ViInt32>(chunk.size()));
            all.append(chunk.data(), static_cast<size_t>(count));
        } while (s == VI_SUCCESS_MAX_CNT);
        ASSERT_EQ(all.size(), 200001u);
        EXPECT_EQ(all.back(), '\n');
        EXPECT_EQ(all.substr(0, 3), "abc");
        // 199999 % 26 is 7, so this byte must be 'h'. It proves no chunk was dropped or repeated
        // at the boundaries.
        EXPECT_EQ(all[199999], static_cast<char>('a' + 199999 % 26));
        viClose(vi);
    }
}

// A width of 10 stops after 10 of the 31 bytes, and buf has an 11th byte for the NUL. "%s" is then
// refused by this library with VI_ERROR_INV_FMT.
TEST_F(VisaApi, WidthLimitsAPlainTextRead) {
    const ViSession vi = Open(peer.Instr());
    viPrintf(vi, "LONG? 30\n");
    char buf[11];
    EXPECT_EQ(viScanf(vi, "%10t", buf), VI_SUCCESS_MAX_CNT);
    EXPECT_STREQ(buf, "abcdefghij");
    EXPECT_EQ(viScanf(vi, "%s", buf), VI_ERROR_INV_FMT);
    viClose(vi);
}

// With END sending off, the header and the block go out without END. The peer takes at most 100
// bytes per write, so the 250-byte block becomes 100 + 100 + 50. Only the final "\n", sent after
// END is turned back on, carries END. The newline inside the block only makes the scripted
// instrument see a message it answers with nothing.
TEST_F(VisaApi, BlockWritesWithEndOffAndChunking) {
    peer.Faults().maxRecvSize = 100;
    const ViSession vi = Open(peer.Instr());
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    const std::string header = "DATA #3250";
    std::string block(250, '\x7F');
    block[10] = '\n';  // binary data may hold newlines
    ViUInt32 n = 0;
    ASSERT_EQ(viBufWrite(vi, reinterpret_cast<ViConstBuf>(header.data()), header.size(), &n), VI_SUCCESS);
    ASSERT_EQ(viBufWrite(vi, reinterpret_cast<ViConstBuf>(block.data()), block.size(), &n), VI_SUCCESS);
    EXPECT_EQ(n, 250u);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(viPrintf(vi, "\n"), VI_SUCCESS);
    viClose(vi);

    // The log holds one entry per write the instrument received, not per message. The count of 5
    // therefore pins down the chunking exactly.
    const auto log = peer.Log();
    ASSERT_EQ(log.size(), 5u);  // header, three chunks of at most 100 bytes, newline
    EXPECT_EQ(log[0].bytes, header);
    std::string joined;
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(log[k].end, k == 4) << k;
        if (k >= 1 && k <= 3) {
            EXPECT_LE(log[k].bytes.size(), 100u);
            joined += log[k].bytes;
        }
    }
    EXPECT_EQ(joined, block);
    EXPECT_EQ(log[4].bytes, "\n");
}

// TestInstrument answers "NOANSWER?" with "", so nothing is ever queued. The read must fail after
// about its 200 ms time-out, within the 150–1500 ms window. The session must still answer the next
// query.
TEST_F(VisaApi, SilentInstrumentTimesOut) {
    for (const std::string& resource : {peer.Instr(), peer.Socket()}) {
        SCOPED_TRACE(resource);
        const ViSession vi = Open(resource);
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 200), VI_SUCCESS);
        viPrintf(vi, "NOANSWER?\n");
        const auto start = std::chrono::steady_clock::now();
        ViStatus s;
        ReadText(vi, &s);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(s, VI_ERROR_TMO) << Describe(s);
        EXPECT_GE(took, std::chrono::milliseconds(150));
        EXPECT_LT(took, std::chrono::milliseconds(1500));
        // The session still works afterwards.
        viPrintf(vi, "*IDN?\n");
        EXPECT_EQ(ReadText(vi), "Orvane,TESTPEER,0,1.0\n");
        viClose(vi);
    }
}

// The fault is set after the open so that link creation still succeeds. The read must end with a
// time-out well inside 3 s even though the peer never answers.
TEST_F(VisaApi, PeerThatNeverRepliesTimesOutWithoutHanging) {
    const ViSession vi = Open(peer.Instr());
    viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100);
    peer.Faults().silent = true;
    viPrintf(vi, "*IDN?\n");
    const auto start = std::chrono::steady_clock::now();
    ViStatus s;
    ReadText(vi, &s);
    EXPECT_EQ(s, VI_ERROR_TMO);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    peer.Faults().silent = false;
    viClose(vi);
}

// Once the link is gone, both the read and a later write report VI_ERROR_CONN_LOST. viClose still
// succeeds because it only removes the session from the table.
TEST_F(VisaApi, DroppedConnectionIsConnLost) {
    peer.Faults().dropAfterCalls = 2;  // create_link and one write, then gone
    const ViSession vi = Open(peer.Instr());
    EXPECT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
    ViStatus s;
    ReadText(vi, &s);
    EXPECT_EQ(s, VI_ERROR_CONN_LOST) << Describe(s);
    EXPECT_EQ(viPrintf(vi, "*IDN?\n"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

// A malformed reply must become VI_ERROR_IO, and ReadText then returns "".
TEST_F(VisaApi, GarbageReplyIsAnIoErrorNotACrash) {
    const ViSession vi = Open(peer.Instr());
    peer.Faults().garbage = true;
    viPrintf(vi, "*IDN?\n");
    ViStatus s;
    const std::string text = ReadText(vi, &s);
    EXPECT_EQ(s, VI_ERROR_IO) << Describe(s);
    EXPECT_EQ(text, "");
    viClose(vi);
}

TEST_F(VisaApi, RecordLongerThanAskedForIsRefusedUnread) {
    const ViSession vi = Open(peer.Instr());
    viSetAttribute(vi, VI_ATTR_TMO_VALUE, 500);
    peer.Faults().hugeRecord = true;
    viPrintf(vi, "*IDN?\n");
    ViStatus s;
    ReadText(vi, &s);
    EXPECT_EQ(s, VI_ERROR_IO) << Describe(s);  // checked against the request, never allocated
    EXPECT_NE(Describe(s).find("larger than"), std::string::npos) << Describe(s);
    viClose(vi);
}

// Only 16 of the 100001 reply bytes are read. The flush must drop the rest, or the next read would
// return leftover letters instead of the identity string.
TEST_F(VisaApi, FlushDropsTheRestOfAPartlyReadResponse) {
    const ViSession vi = Open(peer.Instr());
    viPrintf(vi, "LONG? 100000\n");
    ViByte buf[16];
    ViUInt32 n;
    ASSERT_EQ(viRead(vi, buf, sizeof buf, &n), VI_SUCCESS_MAX_CNT);
    ASSERT_EQ(viFlush(vi, VI_READ_BUF), VI_SUCCESS);
    viPrintf(vi, "*IDN?\n");
    EXPECT_EQ(ReadText(vi), "Orvane,TESTPEER,0,1.0\n");
    // Nothing pending: a flush does no I/O and returns at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(viFlush(vi, VI_READ_BUF), VI_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // A mask of 0 names no buffer and is refused.
    EXPECT_EQ(viFlush(vi, 0), VI_ERROR_INV_MASK);
    viClose(vi);
}

// The peer accepts the device "gpib0,7" but refuses "gpib0,9". A refused link is reported as not
// found, and the description names the device. vi stays open until TearDown closes the manager.
TEST_F(VisaApi, GatewayDeviceNameAndRefusedLink) {
    const ViSession vi = Open("TCPIP0::" + peer.Address() + "::gpib0,7::INSTR");
    viPrintf(vi, "*IDN?\n");
    EXPECT_EQ(ReadText(vi), "Orvane,TESTPEER,0,1.0\n");
    ViSession other = VI_NULL;
    const ViStatus s = viOpen(rm, ("TCPIP0::" + peer.Address() + "::gpib0,9::INSTR").c_str(), 0, 0, &other);
    EXPECT_EQ(s, VI_ERROR_RSRC_NFOUND);
    EXPECT_NE(Describe(s).find("gpib0,9"), std::string::npos) << Describe(s);
}

// With ORVISA_SIMULATION cleared, the GPIB and serial names can only fail in OpenTransport. The
// socket case uses port 1 rather than the peer's socket port.
TEST_F(VisaApi, ResourcesThatCannotBeServedAreNotFoundByName) {
    ::unsetenv("ORVISA_SIMULATION");
    struct Case {
        std::string resource, mentions;
    } cases[] = {
        {"GPIB0::19::INSTR", "GPIB0::19::INSTR"},
        {"ASRL1::INSTR", "ASRL1::INSTR"},
        {"TCPIP0::" + peer.Address() + "::1::SOCKET", peer.Address()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        // vi starts at 77 to prove viOpen resets it to VI_NULL on failure.
        ViSession vi = 77;
        const ViStatus s = viOpen(rm, c.resource.c_str(), 0, 500, &vi);
        EXPECT_EQ(s, VI_ERROR_RSRC_NFOUND);
        EXPECT_EQ(vi, VI_NULL);
        EXPECT_NE(Describe(s).find(c.mentions), std::string::npos) << Describe(s);
    }
}

// Closing the manager makes both of its session handles invalid. A new manager is then opened so
// TearDown has one to close. 12345 is passed as a handle that is not a manager.
TEST_F(VisaApi, ClosingTheManagerClosesItsSessions) {
    const ViSession a = Open(peer.Instr());
    const ViSession b = Open(peer.Socket());
    EXPECT_EQ(viClose(rm), VI_SUCCESS);
    EXPECT_EQ(viPrintf(a, "*IDN?\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(b), VI_ERROR_INV_OBJECT);
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ViSession vi;
    EXPECT_EQ(viOpen(12345, peer.Instr().c_str(), 0, 0, &vi), VI_ERROR_INV_OBJECT);
}

// The event calls succeed without doing anything on a valid session. On INSTR the status byte
// reads 0 and go-to-local works, while on the socket resource go-to-local is not supported.
TEST_F(VisaApi, GoToLocalAndEvents) {
    const ViSession vi = Open(peer.Instr());
    EXPECT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_SUCCESS);
    EXPECT_EQ(viDisableEvent(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    EXPECT_EQ(viDiscardEvents(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    ViUInt16 stb = 1;
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0);
    const ViSession sock = Open(peer.Socket());
    EXPECT_EQ(viGpibControlREN(sock, VI_GPIB_REN_ADDRESS_GTL), VI_ERROR_NSUP_OPER);
}

// Peers that pace or starve their replies: the session's time-out bounds every
// whole call, not each exchange inside it.
TEST_F(VisaApi, TheTimeOutBoundsEveryWholeCall) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        std::function<void(LanServer::Faults&)> fault;
        std::function<ViStatus(ViSession)> call;
    } cases[] = {
        {"reads answered with nothing and no END", [](auto& f) { f.emptyReads = true; },
         [](ViSession vi) {
             ViByte buf[64];
             ViUInt32 n = 0;
             viWrite(vi, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &n);
             return viRead(vi, buf, sizeof buf, &n);
         }},
        {"a formatted read trickling one byte per reply", [](auto& f) { f.readChunk = 1; },
         [](ViSession vi) {
             viPrintf(vi, "LONG? 200000\n");
             // Room for the whole reply: only the time-out can end this read.
             std::vector<char> buf(300000);
             ViInt32 size = static_cast<ViInt32>(buf.size());
             return viScanf(vi, "%#t", &size, buf.data());
         }},
        {"a flush of a trickling reply", [](auto& f) { f.readChunk = 1; },
         [](ViSession vi) {
             viPrintf(vi, "LONG? 200000\n");
             ViByte buf[8];
             ViUInt32 n = 0;
             viRead(vi, buf, sizeof buf, &n);  // leaves the rest of the message pending
             return viFlush(vi, VI_READ_BUF);
         }},
        {"a write taken one byte at a time",
         [](auto& f) {
             // 21 bytes at 250 ms each would take about 5.25 s, far beyond the 1000 ms time-out.
             f.writeChunk = 1;
             f.writeDelayMs = 250;
         },
         [](ViSession vi) {
             ViUInt32 n = 0;
             return viWrite(vi, reinterpret_cast<ViConstBuf>("ECHO? twenty bytes..\n"), 21, &n);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh peer on the next loopback address, so its faults never reach the
        // fixture's peer or the next case.
        ScriptedPeer hostile{TestInstrument};
        const ViSession vi = Open(hostile.Instr());
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
        // The faults are set after the open, so creating the link is not affected.
        c.fault(hostile.Faults());
        const auto start = Clock::now();
        EXPECT_EQ(c.call(vi), VI_ERROR_TMO);
        // A second or so, not the minutes the exchanges would add up to.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
        viClose(vi);
    }
}

// A reply cut off by a time-out in the middle of its record: the link stays in
// step, and the next query gets its own answer.
TEST_F(VisaApi, ATimeOutInTheMiddleOfARecordLeavesTheLinkUsable) {
    const ViSession vi = Open(peer.Instr());
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    // The 1500 ms delay inside the record is longer than the 300 ms time-out, so the read is cut
    // off part way through. The flush with discard and the longer time-out must bring the link
    // back into step, so that "ECHO? second" gets "second\n" and not the rest of the first reply.
    peer.Faults().splitReadReplyDelayMs = 1500;
    ASSERT_EQ(viPrintf(vi, "ECHO? first\n"), VI_SUCCESS);
    ViStatus s = VI_SUCCESS;
    ReadText(vi, &s);
    EXPECT_EQ(s, VI_ERROR_TMO);
    peer.Faults().splitReadReplyDelayMs = 0;
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 3000), VI_SUCCESS);
    ASSERT_EQ(viFlush(vi, VI_READ_BUF_DISCARD), VI_SUCCESS);
    ASSERT_EQ(viPrintf(vi, "ECHO? second\n"), VI_SUCCESS);
    EXPECT_EQ(ReadText(vi, &s), "second\n");
    EXPECT_EQ(s, VI_SUCCESS);
    viClose(vi);
}

}  // namespace
}  // namespace orvisa::testing
