/*
 * Wraps VISA sessions. VISAImpl opens and closes a resource through the process-wide VISA library
 * and turns every non-success status into the session's last error, while HardwareIO adds line
 * writes, binary writes and chunked reads on top of it. GpibIO, TCPIPIO and RS232IO each build
 * their own resource name and session key, and the registry uses that key to share one session
 * among holders. A query always flushes unread input, writes one line and reads one whole
 * response, in that order. Serial sessions also set line parameters on open and pace binary writes
 * in chunks sized by the baud rate.
 */
#include "hardware_io.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "icmp_probe.h"
#include "visa_library.h"

namespace orvane {
namespace {

VisaLibrary& Visa() { return VisaLibrary::Instance(); }
const VisaEntryPoints& Api() { return VisaLibrary::Instance().Api(); }

// Formats up to three integers into a 64-byte buffer; arguments left at their default of 0 are
// ignored by a format with fewer conversions.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

}  // namespace

// Every session counts as one user of the VISA library from construction to destruction, whether
// or not a resource was ever opened.
VISAImpl::VISAImpl() { Visa().AddUser(); }

VISAImpl::~VISAImpl() {
    CloseResource();
    Visa().RemoveUser();
}

bool VISAImpl::OpenResource(const std::string& resource) {
    std::string why;
    // The library is bound on the first open, and a bind failure becomes this session's error.
    if (!Visa().Bind(why)) return Fail(why);
    ViSession vi = VI_NULL;
    if (!Check(Api().viOpen(Visa().DefaultRM(), resource.c_str(), 0, 0, &vi))) return false;
    session_ = vi;
    return true;
}

bool VISAImpl::CloseResource() {
    if (session_ == VI_NULL) return true;
    const ViStatus s = Api().viClose(session_);
    // The handle is cleared before the status is checked, so a failed close still leaves the
    // session closed, and a second call returns true.
    session_ = VI_NULL;
    return Check(s);
}

bool VISAImpl::Check(ViStatus status) {
    if (status == VI_SUCCESS) return true;
    return Fail(Visa().Describe(status));
}

bool HardwareIO::Close() { return CloseResource(); }

bool HardwareIO::WriteText(const std::string& text) {
    if (session_ == VI_NULL) return false;
    // The text goes out as an argument, never as the format: a '%' in a command
    // must not be read as a conversion.
    return Check(Api().viPrintf(session_, "%s", text.c_str()));
}

bool HardwareIO::WriteBytes(const uint8_t* data, size_t count) {
    if (session_ == VI_NULL) return false;
    if (!Check(Api().viSetAttribute(session_, VI_ATTR_SEND_END_EN, VI_FALSE))) return false;
    // viBufWrite takes a 32-bit count: larger buffers go out in several writes.
    for (size_t at = 0; at < count || count == 0;) {
        const ViUInt32 n = static_cast<ViUInt32>(std::min<size_t>(count - at, 1u << 30));
        ViUInt32 written = 0;
        if (!Check(Api().viBufWrite(session_, data + at, n, &written))) return false;
        // A partial write reports the total accepted so far, at + written, against the full count.
        if (written != n)
            return Fail("short write: " + std::to_string(at + written) + " of " + std::to_string(count) + " bytes");
        at += n;
        if (count == 0) break;
    }
    return true;
}

bool HardwareIO::ReadText(std::string& text) {
    text.clear();
    if (session_ == VI_NULL) return false;
    std::vector<char> chunk(65536);
    std::string reply;
    ViStatus status;
    do {
        ViInt32 count = static_cast<ViInt32>(chunk.size());
        // With %#t, count holds the buffer size on entry and the bytes stored on return.
        // VI_SUCCESS_MAX_CNT means the buffer filled before END and more of the response remains.
        status = Api().viScanf(session_, "%#t", &count, chunk.data());
        if (status != VI_SUCCESS && status != VI_SUCCESS_MAX_CNT) return Check(status);
        if (count < 0 || static_cast<size_t>(count) >= chunk.size()) count = 0;
        reply.append(chunk.data(), static_cast<size_t>(count));
        // Past 64 MiB the read stops and the rest is flushed, so the leftover cannot be taken as
        // the reply to the next query.
        if (reply.size() > kMaxResponse) {
            (void)PrepareQuery();
            return Fail("response longer than " + std::to_string(kMaxResponse) + " bytes");
        }
    } while (status == VI_SUCCESS_MAX_CNT);
    // Only one trailing newline is removed; a carriage return before it stays in the text.
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    text = std::move(reply);
    return true;
}

bool HardwareIO::PrepareQuery() {
    if (session_ == VI_NULL) return false;
    // Clears the formatted read buffer so that leftover bytes of an earlier response do not prefix
    // the next reply.
    return Check(Api().viFlush(session_, VI_READ_BUF));
}

bool HardwareIO::Query(const std::string& command, std::string& reply) {
    reply.clear();
    // Each step runs only when the one before it succeeded, and reply stays empty on any failure.
    return PrepareQuery() && WriteLine(command) && ReadText(reply);
}

// ---------------------------------------------------------------- GPIB

GpibIO::GpibIO(int32_t board, int32_t primary, int32_t secondary)
    : HardwareIO(Format("%d::%d::%d", board, primary, secondary)),
      board_(board),
      primary_(primary),
      secondary_(secondary) {}

std::string GpibIO::Resource() const {
    // A secondary address of 0 or less is left out of the resource name, but the session key
    // always carries all three numbers. For example, board 0, primary 19, secondary 0 gives
    // "GPIB0::19::INSTR" with key "0::19::0".
    return secondary_ > 0 ? Format("GPIB%d::%d::%d::INSTR", board_, primary_, secondary_)
                          : Format("GPIB%d::%d::INSTR", board_, primary_);
}

bool GpibIO::Open() { return OpenResource(Resource()); }

bool GpibIO::Close() {
    // The device is returned to local control before the handle closes; GoToLocal does nothing on
    // an already closed session.
    GoToLocal();
    return CloseResource();
}

void GpibIO::GoToLocal() {
    if (session_ != VI_NULL) Check(Api().viGpibControlREN(session_, VI_GPIB_REN_ADDRESS_GTL));
}

// ---------------------------------------------------------------- LAN

TCPIPIO::TCPIPIO(int32_t board, std::string host)
    : HardwareIO(std::to_string(board) + "@" + host), board_(board), host_(std::move(host)) {}

std::string TCPIPIO::Resource() const { return "TCPIP" + std::to_string(board_) + "::" + host_ + "::INSTR"; }

bool TCPIPIO::Open() {
    std::string why;
    // Only a definite kNoAnswer stops the open. kCannotProbe, returned when no ICMP socket can be
    // made, lets VISA try the host anyway.
    if (IcmpProbe::ProbeHost(host_, why) == IcmpProbe::kNoAnswer) return Fail(why);
    return OpenResource(Resource());
}

// ---------------------------------------------------------------- serial

RS232IO::RS232IO(int32_t port) : HardwareIO("ASRL" + std::to_string(port)), port_(port) {}

std::string RS232IO::Resource() const { return "ASRL" + std::to_string(port_) + "::INSTR"; }

bool RS232IO::Open() {
    if (!OpenResource(Resource())) return false;
    const auto& api = Api();
    // Line defaults first (results ignored), then the stored settings, checked.
    api.viSetAttribute(session_, VI_ATTR_ASRL_BAUD, 9600);
    api.viSetAttribute(session_, VI_ATTR_ASRL_FLOW_CNTRL, 0);
    api.viSetAttribute(session_, VI_ATTR_ASRL_DATA_BITS, 8);
    api.viSetAttribute(session_, VI_ATTR_ASRL_PARITY, 0);
    api.viSetAttribute(session_, VI_ATTR_ASRL_STOP_BITS, 10);
    api.viSetAttribute(session_, VI_ATTR_TMO_VALUE, 2000);
    // Only the time-out, flow control and baud rate are checked, and the && chain stops at the
    // first one that fails, leaving its status as the last error.
    return Check(api.viSetAttribute(session_, VI_ATTR_TMO_VALUE, static_cast<ViAttrState>(timeoutMs_))) &&
           Check(api.viSetAttribute(session_, VI_ATTR_ASRL_FLOW_CNTRL, 0)) &&
           Check(api.viSetAttribute(session_, VI_ATTR_ASRL_BAUD, static_cast<ViAttrState>(baudRate_)));
}

void RS232IO::SetParameter(int kind, int32_t value) {
    switch (kind) {
        // Kinds other than 0, 1 and 2 are ignored. Open reads the stored rate and time-out, and
        // WriteBytes also reads the rate to choose its chunk size.
        case 0: baudRate_ = value; break;
        case 1: handshake_ = value; break;
        case 2: timeoutMs_ = value; break;
        default: break;
    }
}

size_t RS232IO::ChunkSize(int32_t baudRate) {
    // Rates that are not listed, higher or unusual ones, get 2048 bytes per write.
    switch (baudRate) {
        case 300: return 32;
        case 1200: return 128;
        case 2400: return 256;
        case 4800: return 512;
        case 9600: return 1024;
        default: return 2048;
    }
}

bool RS232IO::WriteBytes(const uint8_t* data, size_t count) {
    if (session_ == VI_NULL) return false;
    const auto& api = Api();
    const size_t chunk = ChunkSize(baudRate_);
    api.viSetAttribute(session_, VI_ATTR_SEND_END_EN, VI_FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string failure;
    size_t at = 0;
    // Whole chunks, then the remainder (a zero-length write when nothing remains).
    while (failure.empty()) {
        const size_t n = std::min(chunk, count - at);
        ViUInt32 written = 0;
        const ViStatus s = api.viBufWrite(session_, data + at, static_cast<ViUInt32>(n), &written);
        if (s != VI_SUCCESS)
            failure = Visa().Describe(s);
        else if (written != n)
            failure = "short write: " + std::to_string(at + written) + " of " + std::to_string(count) + " bytes. ";
        at += n;
        // For example, 2500 bytes at 9600 baud go out as 1024, 1024 and then 452; the short last
        // chunk ends the loop. A failed write also ends it, after at has already advanced.
        if (n < chunk) break;
    }
    // END is re-enabled only after a clean write, while the read buffer is discarded either way,
    // dropping any input that arrived during the write.
    if (failure.empty()) api.viSetAttribute(session_, VI_ATTR_SEND_END_EN, VI_TRUE);
    api.viFlush(session_, VI_READ_BUF_DISCARD);
    if (!failure.empty())
        return Fail(failure +
                    "Current serial port setting is not stable. Reset RS-232 on the instrument and try a "
                    "lower rate or another handshake protocal.");
    return true;
}

}  // namespace orvane
