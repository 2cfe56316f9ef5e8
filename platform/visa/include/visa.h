/*
 * orvisa: the project's VISA library for Linux. Standard VISA C types, status
 * codes, attribute ids and functions (64-bit Linux: calling-convention macros are
 * empty, ViAttrState is 64-bit).
 *
 * Resources served:
 *   TCPIP<b>::<host>[::<device>]::INSTR   VXI-11 (device "inst0" or "gpib0,<addr>")
 *   TCPIP<b>::<host>::<port>::SOCKET      raw TCP, messages ended by a newline
 *   GPIB/ASRL resources                   the simulated bench, when ORVISA_SIMULATION is set
 * ORVISA_PORTMAPPER_PORT moves the VXI-11 portmapper from port 111 (for tests
 * that cannot bind privileged ports).
 */
#ifndef ORVISA_VISA_H
#define ORVISA_VISA_H

#include <stdarg.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ORVISA_API __attribute__((visibility("default")))
#else
#define ORVISA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef uint8_t ViUInt8;
typedef int8_t ViInt8;
typedef char ViChar;
typedef unsigned char ViByte;
typedef ViUInt16 ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViObject ViFindList;
typedef ViObject ViEvent;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViEventType;
typedef uint64_t ViAttrState;
typedef ViByte* ViBuf;
typedef const ViByte* ViConstBuf;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViChar* ViPBuf;
typedef void* ViAddr;

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0

#define VI_SUCCESS 0
#define VI_SUCCESS_TERM_CHAR 0x3FFF0005
#define VI_SUCCESS_MAX_CNT 0x3FFF0006
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000E)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000F)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015)
#define VI_ERROR_CLOSING_FAILED ((ViStatus)0xBFFF0016)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001D)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001E)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003C)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003D)
#define VI_ERROR_IO ((ViStatus)0xBFFF003E)
#define VI_ERROR_INV_FMT ((ViStatus)0xBFFF003F)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078)
#define VI_ERROR_NIMPL_OPER ((ViStatus)0xBFFF0081)
#define VI_ERROR_LIBRARY_NFOUND ((ViStatus)0xBFFF009E)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6)

#define VI_ATTR_RSRC_CLASS 0xBFFF0001u
#define VI_ATTR_RSRC_NAME 0xBFFF0002u
#define VI_ATTR_RSRC_IMPL_VERSION 0x3FFF0003u
#define VI_ATTR_SEND_END_EN 0x3FFF0016u
#define VI_ATTR_TERMCHAR 0x3FFF0018u
#define VI_ATTR_TMO_VALUE 0x3FFF001Au
#define VI_ATTR_ASRL_BAUD 0x3FFF0021u
#define VI_ATTR_ASRL_DATA_BITS 0x3FFF0022u
#define VI_ATTR_ASRL_PARITY 0x3FFF0023u
#define VI_ATTR_ASRL_STOP_BITS 0x3FFF0024u
#define VI_ATTR_ASRL_FLOW_CNTRL 0x3FFF0025u
#define VI_ATTR_SUPPRESS_END_EN 0x3FFF0036u
#define VI_ATTR_TERMCHAR_EN 0x3FFF0038u
#define VI_ATTR_RSRC_SPEC_VERSION 0x3FFF0170u
#define VI_ATTR_INTF_TYPE 0x3FFF0171u
#define VI_ATTR_RSRC_MANF_NAME 0xBFFF0174u
#define VI_ATTR_INTF_NUM 0x3FFF0176u

#define VI_INTF_GPIB 1
#define VI_INTF_ASRL 4
#define VI_INTF_TCPIP 6

#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
#define VI_GPIB_REN_DEASSERT 0
#define VI_GPIB_REN_ASSERT 1
#define VI_GPIB_REN_DEASSERT_GTL 2
#define VI_GPIB_REN_ASSERT_ADDRESS 3
#define VI_GPIB_REN_ASSERT_LLO 4
#define VI_GPIB_REN_ASSERT_ADDRESS_LLO 5
#define VI_GPIB_REN_ADDRESS_GTL 6
#define VI_TMO_IMMEDIATE 0u
#define VI_TMO_INFINITE 0xFFFFFFFFu
#define VI_ALL_ENABLED_EVENTS 0x3FFF7FFFu
#define VI_ALL_MECH 0xFFFFu
#define VI_FIND_BUFLEN 256

ORVISA_API ViStatus viOpenDefaultRM(ViSession* rm);
ORVISA_API ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 openTimeout,
                           ViSession* vi);
ORVISA_API ViStatus viClose(ViObject object);
ORVISA_API ViStatus viParseRsrc(ViSession rm, ViConstRsrc name, ViUInt16* intfType, ViUInt16* intfNum);
ORVISA_API ViStatus viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                                  ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedName[],
                                  ViChar aliasIfExists[]);
ORVISA_API ViStatus viFindRsrc(ViSession rm, ViConstString expr, ViFindList* list, ViUInt32* count,
                               ViChar desc[]);
ORVISA_API ViStatus viFindNext(ViFindList list, ViChar desc[]);
ORVISA_API ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* retCount);
ORVISA_API ViStatus viBufRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* retCount);
ORVISA_API ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* retCount);
ORVISA_API ViStatus viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* retCount);
/* Formatted write: the whole text goes out at once, END on its last byte when
 * VI_ATTR_SEND_END_EN is set. */
ORVISA_API ViStatus viPrintf(ViSession vi, ViConstString format, ...);
ORVISA_API ViStatus viVPrintf(ViSession vi, ViConstString format, va_list args);
/* Formatted read: "%t" reads up to END into a char buffer; "%#t" takes a ViInt32*
 * with the buffer size (set to the count read) and then the buffer, and returns
 * VI_SUCCESS_MAX_CNT when the buffer filled before END (the rest stays for the
 * next read). */
ORVISA_API ViStatus viScanf(ViSession vi, ViConstString format, ...);
ORVISA_API ViStatus viVScanf(ViSession vi, ViConstString format, va_list args);
ORVISA_API ViStatus viFlush(ViSession vi, ViUInt16 mask);
ORVISA_API ViStatus viClear(ViSession vi);
ORVISA_API ViStatus viReadSTB(ViSession vi, ViUInt16* status);
ORVISA_API ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
ORVISA_API ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);
ORVISA_API ViStatus viStatusDesc(ViObject object, ViStatus status, ViChar desc[]);
ORVISA_API ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode);
ORVISA_API ViStatus viDisableEvent(ViSession vi, ViEventType event, ViUInt16 mechanism);
ORVISA_API ViStatus viDiscardEvents(ViSession vi, ViEventType event, ViUInt16 mechanism);
ORVISA_API ViStatus viLock(ViSession vi, ViAccessMode mode, ViUInt32 timeout,
                           ViConstString requestedKey, ViChar accessKey[]);
ORVISA_API ViStatus viUnlock(ViSession vi);

#ifdef __cplusplus
}
#endif

#endif /* ORVISA_VISA_H */
