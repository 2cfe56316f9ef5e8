#pragma once

#include <cstdint>

// ONC RPC and VXI-11 numbers, shared by the client transport and the server
// (RFC 5531 for the record marking and message layout, RFC 1833 for the
// portmapper, the published VXI-11 standard for the core channel).
namespace orvisa::vxi11 {

// Record marking: the top bit of a fragment's 4-byte header marks the last one.
inline constexpr uint32_t kLastFragment = 0x80000000u;

// RPC message fields.
inline constexpr uint32_t kCall = 0, kReply = 1, kRpcVersion = 2;
inline constexpr uint32_t kMsgAccepted = 0;
inline constexpr uint32_t kAcceptSuccess = 0, kProgramUnavailable = 1, kProcedureUnavailable = 3;

// Portmapper.
inline constexpr uint32_t kPortmapProgram = 100000, kPortmapVersion = 2, kPortmapGetPort = 3;
inline constexpr uint32_t kProtocolTcp = 6;

// The core channel and its procedures.
inline constexpr uint32_t kDeviceCore = 0x0607AF, kDeviceCoreVersion = 1;
enum Procedure : uint32_t {
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceReadStb = 13,
    kDeviceTrigger = 14,
    kDeviceClear = 15,
    kDeviceRemote = 16,
    kDeviceLocal = 17,
    kDeviceLock = 18,
    kDeviceUnlock = 19,
    kDestroyLink = 23,
};

// Operation flags and read reasons.
inline constexpr int32_t kFlagEnd = 0x08, kFlagTermChrSet = 0x80;
inline constexpr int32_t kReasonReqCnt = 1, kReasonChr = 2, kReasonEnd = 4;

// Device error codes.
enum DeviceError : int32_t {
    kNoError = 0,
    kSyntaxError = 1,
    kDeviceNotAccessible = 3,
    kInvalidLinkId = 4,
    kParameterError = 5,
    kChannelNotEstablished = 6,
    kOperationNotSupported = 8,
    kOutOfResources = 9,
    kDeviceLocked = 11,
    kNoLockHeld = 12,
    kIoTimeout = 15,
    kIoError = 17,
    kAbort = 23,
};

}  // namespace orvisa::vxi11
