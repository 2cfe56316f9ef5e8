/*
 * Implements a VISA-style transport over the VXI-11 core channel, as ONC RPC calls with
 * XDR-encoded arguments. Open asks the portmapper for the core channel's TCP port, connects to it
 * and issues create_link. The RpcClient, the link id and the server's maximum receive size are
 * kept in the transport, and every later call names that link. Write sends its data in chunks
 * under one deadline, while Read, Clear, GoToLocal and ReadStatusByte each make a single device
 * call. Device error codes in replies become VISA statuses and text through Fail, and the
 * destructor sends destroy_link and ignores the outcome.
 */
#include "vxi11_transport.h"

#include <cstdlib>
#include <unistd.h>

#include "error_detail.h"
#include "vxi11_protocol.h"
#include "xdr.h"

namespace orvisa {
namespace {

using namespace vxi11;

// Extra time the client waits beyond the device's own I/O time-out, so that a
// device that reports its time-out in a reply keeps the channel in step.
constexpr uint32_t kReplyMargin = 1000;

// Stretches the device time-out for the client's own wait by kReplyMargin, so 2000 ms becomes 3000
// ms. A value within the margin of VI_TMO_INFINITE becomes infinite instead of wrapping around
// uint32_t.
uint32_t ClientWait(uint32_t timeoutMs) {
    return timeoutMs >= VI_TMO_INFINITE - kReplyMargin ? VI_TMO_INFINITE : timeoutMs + kReplyMargin;
}

// Codes without a case of their own, such as syntax error or out of resources, fall back to
// VI_ERROR_IO.
ViStatus FromDeviceError(int32_t error) {
    switch (error) {
        case kNoError: return VI_SUCCESS;
        case kIoTimeout: return VI_ERROR_TMO;
        case kIoError: return VI_ERROR_IO;
        case kDeviceNotAccessible: return VI_ERROR_CONN_LOST;
        case kDeviceLocked: return VI_ERROR_RSRC_LOCKED;
        case kOperationNotSupported: return VI_ERROR_NSUP_OPER;
        case kParameterError: return VI_ERROR_INV_PARAMETER;
        case kInvalidLinkId: return VI_ERROR_INV_OBJECT;
        default: return VI_ERROR_IO;
    }
}

// Text only, for the `why` and Fail messages. Codes not listed yield "device error".
const char* DeviceErrorText(int32_t error) {
    switch (error) {
        case 1: return "syntax error";
        case 3: return "device not accessible";
        case 4: return "invalid link identifier";
        case 5: return "parameter error";
        case 6: return "channel not established";
        case 8: return "operation not supported";
        case 9: return "out of resources";
        case 11: return "device locked by another link";
        case 12: return "no lock held by this link";
        case 15: return "I/O timeout";
        case 17: return "I/O error";
        case 21: return "invalid address";
        case 23: return "abort";
        case 29: return "channel already established";
        default: return "device error";
    }
}

}  // namespace

// The variable is parsed in base 10, and trailing characters are ignored, so "2000x" gives 2000.
// Non-numeric, zero, negative or too-large values fall back to 111.
uint16_t Vxi11Transport::PortmapperPort() {
    if (const char* env = std::getenv("ORVISA_PORTMAPPER_PORT")) {
        const long p = std::strtol(env, nullptr, 10);
        if (p > 0 && p < 65536) return static_cast<uint16_t>(p);
    }
    return 111;
}

ViStatus Vxi11Transport::Open(const std::string& host, const std::string& device,
                              uint32_t timeoutMs, std::unique_ptr<Transport>& out,
                              std::string& why) {
    // Portmapper: which port serves the core channel?
    const uint16_t pmPort = PortmapperPort();
    std::unique_ptr<TcpStream> pmStream;
    // Every stage of Open reports failure as VI_ERROR_RSRC_NFOUND, except a locked device. The
    // stage is prefixed to `why`.
    if (TcpStream::Connect(host, pmPort, timeoutMs, pmStream, why) != VI_SUCCESS) {
        why = "no VXI-11 portmapper: " + why;
        return VI_ERROR_RSRC_NFOUND;
    }
    RpcClient portmapper(std::move(pmStream), kPortmapProgram, kPortmapVersion);
    // GETPORT arguments are program, version, protocol and a port field that is zero in a query.
    // The reply holds one word and is limited to 16 bytes.
    XdrWriter query;
    query.U32(kDeviceCore);
    query.U32(kDeviceCoreVersion);
    query.U32(kProtocolTcp);
    query.U32(0);
    std::vector<uint8_t> reply;
    if (portmapper.Call(kPortmapGetPort, query.Bytes(), timeoutMs, 16, reply, why) != VI_SUCCESS) {
        why = "portmapper on " + host + ":" + std::to_string(pmPort) + " did not answer: " + why;
        return VI_ERROR_RSRC_NFOUND;
    }
    XdrReader portReply(reply);
    const uint32_t port = portReply.U32();
    // Port 0 means the program is not registered. Anything above 65535 cannot be a TCP port.
    if (!portReply.Ok() || port == 0 || port > 65535) {
        why = "no VXI-11 core channel registered on " + host;
        return VI_ERROR_RSRC_NFOUND;
    }

    std::unique_ptr<TcpStream> coreStream;
    if (TcpStream::Connect(host, static_cast<uint16_t>(port), timeoutMs, coreStream, why) != VI_SUCCESS) {
        why = "VXI-11 core channel: " + why;
        return VI_ERROR_RSRC_NFOUND;
    }
    auto rpc = std::make_unique<RpcClient>(std::move(coreStream), kDeviceCore, kDeviceCoreVersion);
    XdrWriter link;
    // The create_link arguments are client id, lockDevice, lock time-out and device name, in that
    // order.
    link.I32(static_cast<int32_t>(::getpid()));  // client id
    link.U32(0);                                 // no lock
    link.U32(0);                                 // lock time-out
    link.String(device);
    // ClientWait is used here because the server may talk to the device before answering. The
    // reply is bounded to 64 bytes.
    if (rpc->Call(kCreateLink, link.Bytes(), ClientWait(timeoutMs), 64, reply, why) != VI_SUCCESS) {
        why = "create_link failed: " + why;
        return VI_ERROR_RSRC_NFOUND;
    }
    // The reply layout is error, link id, abort port and maxRecvSize. Ok() is checked before the
    // error word, because a short reply reads as zeros and would otherwise look like success.
    XdrReader r(reply);
    const int32_t error = r.I32();
    const int32_t lid = r.I32();
    r.U32();  // abort port
    const uint32_t maxRecvSize = r.U32();
    if (!r.Ok()) {
        why = "malformed create_link reply";
        return VI_ERROR_RSRC_NFOUND;
    }
    if (error != 0) {
        why = "device \"" + device + "\" refused the link: " + DeviceErrorText(error);
        // Code 11 (locked by another link) is reported as VI_ERROR_RSRC_LOCKED, so callers can
        // tell contention from a missing device.
        return error == 11 ? VI_ERROR_RSRC_LOCKED : VI_ERROR_RSRC_NFOUND;
    }
    // A server that names no size gets modest chunks.
    out.reset(new Vxi11Transport(std::move(rpc), lid, maxRecvSize ? maxRecvSize : 1024));
    return VI_SUCCESS;
}

// Sends destroy_link for this link with a 1000 ms time-out and a 16-byte reply limit. Any failure
// is discarded, so destruction reports nothing.
Vxi11Transport::~Vxi11Transport() {
    XdrWriter args;
    args.I32(link_);
    std::vector<uint8_t> reply;
    std::string why;
    (void)rpc_->Call(kDestroyLink, args.Bytes(), 1000, 16, reply, why);
}

// Turns RPC-level failures into Fail with a "VXI-11: " prefix. The device error word inside a
// successful reply is left for the caller to check.
ViStatus Vxi11Transport::CallDevice(uint32_t procedure, const std::vector<uint8_t>& args,
                                    uint32_t timeoutMs, size_t maxReply,
                                    std::vector<uint8_t>& result) {
    std::string why;
    const ViStatus s = rpc_->Call(procedure, args, ClientWait(timeoutMs), maxReply, result, why);
    if (s != VI_SUCCESS) return Fail(s, "VXI-11: " + why);
    return VI_SUCCESS;
}

ViStatus Vxi11Transport::Write(const uint8_t* data, size_t count, bool end, uint32_t timeoutMs,
                               size_t& written) {
    // Reset first, so a caller sees the bytes accepted so far even when a later chunk fails.
    written = 0;
    // The time-out bounds the whole write, however few bytes the device takes per call.
    const Deadline deadline(timeoutMs);
    do {
        if (deadline.Expired())
            return Fail(VI_ERROR_TMO, "VXI-11: the device took " + std::to_string(written) + " of " +
                                          std::to_string(count) + " bytes within " + std::to_string(timeoutMs) +
                                          " ms");
        // Each device_write gets only the time left as its io_timeout, and the RPC wait adds the
        // margin on top of that.
        const uint32_t left = deadline.RemainingTimeout();
        // Chunks are bounded by the server's maxRecvSize. For example, 2500 bytes at 1024 go as
        // 1024, 1024 and 452, and END is flagged only on the last when `end` is set. A count of 0
        // still sends one empty call, which can carry END alone.
        const size_t chunk = std::min<size_t>(count - written, maxRecvSize_);
        const bool last = written + chunk == count;
        XdrWriter args;
        args.I32(link_);
        args.U32(left);
        args.U32(0);  // lock time-out
        args.I32(last && end ? kFlagEnd : 0);
        args.OpaqueLength(chunk);  // the data goes out from the caller's buffer
        std::vector<uint8_t> reply;
        std::string why;
        // The payload is passed as a pointer and length beside the encoded header, so the caller's
        // buffer is not copied into the XdrWriter.
        if (const ViStatus s =
                rpc_->Call(kDeviceWrite, args.Bytes(), data + written, chunk, ClientWait(left), 16, reply, why);
            s != VI_SUCCESS)
            return Fail(s, "VXI-11: " + why);
        XdrReader r(reply);
        const int32_t error = r.I32();
        const uint32_t size = r.U32();
        if (!r.Ok()) return Fail(VI_ERROR_IO, "VXI-11: malformed device_write reply");
        if (error) return Fail(FromDeviceError(error), std::string("VXI-11 write: ") + DeviceErrorText(error));
        // A size above the chunk would push `written` past `count`. A size of 0 with no error
        // loops again until the deadline expires.
        if (size > chunk) return Fail(VI_ERROR_IO, "VXI-11: device_write reports more bytes than sent");
        written += size;
    } while (written < count);
    return VI_SUCCESS;
}

ViStatus Vxi11Transport::Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs,
                              ReadResult& result) {
    // Cleared first, so every failure leaves a count of 0.
    result = ReadResult{};
    XdrWriter args;
    args.I32(link_);
    // requestSize is capped to fit a signed 32-bit field.
    args.U32(static_cast<uint32_t>(std::min<size_t>(max, 0x7FFFFFFF)));
    // A single call, so the whole time-out goes to the device without deadline splitting.
    args.U32(timeoutMs);
    args.U32(0);  // lock time-out
    // A negative termChar means no termination character. Otherwise the TERMCHRSET flag is set and
    // the character is sent.
    args.I32(termChar >= 0 ? kFlagTermChrSet : 0);
    args.I32(termChar >= 0 ? termChar : 0);
    std::vector<uint8_t> reply;
    // The max + 16 limit leaves room for the error, reason and length words (12 bytes) plus up to
    // 3 bytes of padding.
    if (const ViStatus s = CallDevice(kDeviceRead, args.Bytes(), timeoutMs, max + 16, reply); s != VI_SUCCESS)
        return s;
    XdrReader r(reply);
    const int32_t error = r.I32();
    const int32_t reason = r.I32();
    // Opaque(max) fails the reader when the device returns more than asked, so the copy into buf
    // never exceeds max.
    const std::vector<uint8_t> data = r.Opaque(max);
    if (!r.Ok()) return Fail(VI_ERROR_IO, "VXI-11: device_read reply malformed or longer than asked for");
    if (error) return Fail(FromDeviceError(error), std::string("VXI-11 read: ") + DeviceErrorText(error));
    std::copy(data.begin(), data.end(), buf);
    result.count = data.size();
    // Only the END and CHR reason bits are reported. REQCNT (request count reached) sets neither
    // flag.
    result.end = reason & kReasonEnd;
    result.termChar = reason & kReasonChr;
    return VI_SUCCESS;
}

// Serves the procedures that take Device_GenericParms, with flags 0. The whole reply is handed
// back so callers can parse the fields after the error word.
ViStatus Vxi11Transport::Generic(uint32_t procedure, uint32_t timeoutMs, std::vector<uint8_t>& result) {
    XdrWriter args;  // Device_GenericParms: lid, flags, lock_timeout, io_timeout
    args.I32(link_);
    args.I32(0);
    args.U32(0);
    args.U32(timeoutMs);
    if (const ViStatus s = CallDevice(procedure, args.Bytes(), timeoutMs, 16, result); s != VI_SUCCESS)
        return s;
    XdrReader r(result);
    const int32_t error = r.I32();
    if (!r.Ok()) return Fail(VI_ERROR_IO, "VXI-11: malformed reply");
    if (error) return Fail(FromDeviceError(error), std::string("VXI-11: ") + DeviceErrorText(error));
    return VI_SUCCESS;
}

ViStatus Vxi11Transport::Clear(uint32_t timeoutMs) {
    std::vector<uint8_t> reply;
    return Generic(kDeviceClear, timeoutMs, reply);
}

ViStatus Vxi11Transport::GoToLocal(uint32_t timeoutMs) {
    std::vector<uint8_t> reply;
    return Generic(kDeviceLocal, timeoutMs, reply);
}

// Generic has already checked the error word, so it is skipped here. The status byte follows it as
// a 32-bit word, truncated to 16 bits.
ViStatus Vxi11Transport::ReadStatusByte(uint16_t& stb, uint32_t timeoutMs) {
    std::vector<uint8_t> reply;
    if (const ViStatus s = Generic(kDeviceReadStb, timeoutMs, reply); s != VI_SUCCESS) return s;
    XdrReader r(reply);
    r.I32();
    stb = static_cast<uint16_t>(r.U32());
    return r.Ok() ? VI_SUCCESS : Fail(VI_ERROR_IO, "VXI-11: malformed device_readstb reply");
}

}  // namespace orvisa
