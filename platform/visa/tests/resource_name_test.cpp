/*
 * Checks resource-name parsing through the public VISA calls. viParseRsrcEx must accept each
 * listed form and report its interface type, board, class, expanded name and an empty alias, and
 * viParseRsrc must accept the same names. The cases show the expansion rules: a missing board
 * becomes 0, lower case is raised, a TCPIP INSTR name without a device gets inst0, and a bare GPIB
 * address gets ::INSTR. Each malformed name must be refused with VI_ERROR_INV_RSRC_NAME.
 */
#include <gtest/gtest.h>

#include <string>

#include "visa.h"

namespace {

TEST(ParseResource, AcceptsTheForms) {
    struct Case {
        const char* name;
        ViUInt16 type, board;
        const char* cls;
        const char* expanded;
    } cases[] = {
        {"TCPIP0::10.0.0.5::INSTR", VI_INTF_TCPIP, 0, "INSTR", "TCPIP0::10.0.0.5::inst0::INSTR"},
        {"tcpip::host.lab::inst0::instr", VI_INTF_TCPIP, 0, "INSTR", "TCPIP0::host.lab::inst0::INSTR"},
        {"TCPIP2::10.0.0.5::gpib0,7::INSTR", VI_INTF_TCPIP, 2, "INSTR", "TCPIP2::10.0.0.5::gpib0,7::INSTR"},
        {"TCPIP0::10.0.0.5::5025::SOCKET", VI_INTF_TCPIP, 0, "SOCKET", "TCPIP0::10.0.0.5::5025::SOCKET"},
        {"GPIB0::19::INSTR", VI_INTF_GPIB, 0, "INSTR", "GPIB0::19::INSTR"},
        {"GPIB1::19::5::INSTR", VI_INTF_GPIB, 1, "INSTR", "GPIB1::19::5::INSTR"},
        {"gpib::18", VI_INTF_GPIB, 0, "INSTR", "GPIB0::18::INSTR"},
        {"ASRL3::INSTR", VI_INTF_ASRL, 3, "INSTR", "ASRL3::INSTR"},
    };
    ViSession rm;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values of 99 make sure a call that leaves type or board unset fails the checks.
        ViUInt16 type = 99, board = 99;
        ViChar cls[256], expanded[256], alias[256];
        ASSERT_EQ(viParseRsrcEx(rm, c.name, &type, &board, cls, expanded, alias), VI_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(board, c.board);
        EXPECT_STREQ(cls, c.cls);
        EXPECT_STREQ(expanded, c.expanded);
        EXPECT_STREQ(alias, "");
        EXPECT_EQ(viParseRsrc(rm, c.name, &type, &board), VI_SUCCESS);
    }
    viClose(rm);
}

TEST(ParseResource, RefusesMalformedNames) {
    ViSession rm;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    // Among the refused names are GPIB address 40, socket ports 0 and 99999, a SOCKET name without
    // a port, an empty host and too many GPIB fields.
    for (const char* name : {"", "FOO0::1::INSTR", "GPIB0::", "GPIB0::40::INSTR", "GPIB0::x::INSTR",
                             "TCPIP0::h::0::SOCKET", "TCPIP0::h::99999::SOCKET", "TCPIP0::h::SOCKET",
                             "TCPIP0::::INSTR", "ASRL::INSTR", "GPIB0::1::2::3::INSTR"}) {
        SCOPED_TRACE(name);
        ViUInt16 type, board;
        EXPECT_EQ(viParseRsrc(rm, name, &type, &board), VI_ERROR_INV_RSRC_NAME);
    }
    viClose(rm);
}

}  // namespace
