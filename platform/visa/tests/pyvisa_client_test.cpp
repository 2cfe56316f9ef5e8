// A real VISA client, pyvisa with its ctypes backend, loads liborvisa.so by path
// and queries a LAN instrument through it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scripted_peer.h"

namespace orvisa::testing {
namespace {

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return "cannot run: " + command;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    return out;
}

TEST(PyVisaClient, QueriesIdentityOverVxi11AndSocket) {
    ScriptedPeer peer(TestInstrument);
    for (const std::string& resource : {peer.Instr(), peer.Socket()}) {
        SCOPED_TRACE(resource);
        const std::string out = RunCommand(std::string("/usr/bin/python3 ") + PYVISA_SCRIPT + " " +
                                    ORVISA_LIBRARY + " " + resource);
        EXPECT_EQ(out, "Orvane,TESTPEER,0,1.0\n");
    }
}

}  // namespace
}  // namespace orvisa::testing
