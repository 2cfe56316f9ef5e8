/*
 * Runs a session's reads, writes, formatted I/O and attributes over its Transport. Write and Read
 * hand the work to the transport under mutex_, but Read first drains whatever a formatted read
 * left in readBuffer_. Scanf accepts a single %t conversion, and ScanText pulls the current
 * message into readBuffer_ through FillBuffer, then hands it out in pieces the caller's buffer can
 * hold. bufferEnded_ records whether the buffered bytes reach the message's end, and midMessage_
 * whether the instrument still holds more of it; Flush uses midMessage_ to read and drop that
 * rest. Printf takes no lock of its own because Write takes the same non-recursive mutex.
 */
#include "session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "error_detail.h"
#include "tcp_stream.h"

namespace orvisa {
namespace {

// Largest single transport read, both when FillBuffer gathers a message and when Flush reads into
// its sink.
constexpr size_t kChunk = 65536;
// "%t" without a width or a count: the caller's buffer is taken to hold this
// many bytes, terminator included.
constexpr size_t kDefaultTextBuffer = 65536;

}  // namespace

// VI_ATTR_TMO_VALUE bounds each whole read, write, scan or flush, however the
// instrument splits its replies or paces what it takes.
ViStatus Session::Write(const uint8_t* data, size_t count, ViUInt32* written) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    // `written` is set from n whatever the status, so a caller can see how far a failed write got.
    const ViStatus s = transport_->Write(data, count, sendEnd_, timeoutMs_, n);
    if (written) *written = static_cast<ViUInt32>(n);
    return s;
}

ViStatus Session::Read(uint8_t* buf, size_t count, ViUInt32* got) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t have = 0;
    // Starts as "count filled, no END or term char seen"; a break below replaces it.
    ViStatus status = VI_SUCCESS_MAX_CNT;
    // Data already taken in by a formatted read comes first.
    if (!readBuffer_.empty()) {
        // When buffered data exists, Read serves only from the buffer, even if it holds fewer than
        // count bytes, and makes no transport call.
        have = std::min(count, readBuffer_.size());
        std::memcpy(buf, readBuffer_.data(), have);
        readBuffer_.erase(0, have);
        // Example: the buffer holds 10 bytes that end a message. Read(4) returns 4 bytes with
        // VI_SUCCESS_MAX_CNT, then Read(6) empties the buffer and returns VI_SUCCESS.
        if (readBuffer_.empty() && bufferEnded_) status = VI_SUCCESS;
    } else {
        // One deadline covers every transport call in the loop, so an instrument that trickles
        // bytes cannot stretch the read past timeoutMs_.
        const Deadline deadline(timeoutMs_);
        while (have < count) {
            ReadResult r;
            // An expired deadline fails at once; otherwise the transport gets only the time that
            // is left.
            ViStatus s = deadline.Expired() ? TimedOut()
                                            : transport_->Read(buf + have, count - have, TermChar(),
                                                               deadline.RemainingTimeout(), r);
            if (s != VI_SUCCESS) {
                if (got) *got = static_cast<ViUInt32>(have);
                // Part of a message came: what the instrument still sends belongs to it.
                midMessage_ = have > 0;
                return s;
            }
            have += r.count;
            if (r.end) {
                status = VI_SUCCESS;
                break;
            }
            if (r.termChar) {
                status = VI_SUCCESS_TERM_CHAR;
                break;
            }
        }
        // Only a read that stopped because count was reached, with no END or term char, leaves
        // part of the message at the instrument.
        midMessage_ = status == VI_SUCCESS_MAX_CNT;
    }
    if (got) *got = static_cast<ViUInt32>(have);
    return status;
}

// The first vsnprintf runs on a copy because a va_list cannot be used again once it has been
// consumed. length excludes the terminator, so Write sends exactly the formatted characters. No
// lock is taken here, since Write locks mutex_ itself.
ViStatus Session::Printf(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return Fail(VI_ERROR_INV_FMT, "the format string cannot be formatted");
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<size_t>(length), nullptr);
}

// Returns VI_ERROR_TMO through Fail, with a detail naming the resource and the time-out in use.
ViStatus Session::TimedOut() const {
    return Fail(VI_ERROR_TMO, name_.Canonical() + ": the response did not come whole within " +
                                  std::to_string(timeoutMs_) + " ms");
}

ViStatus Session::FillBuffer(size_t want) {
    const Deadline deadline(timeoutMs_);
    // The loop stops when the message has ended or the buffer holds want bytes. A term char also
    // counts as an end for formatted reads.
    while (!bufferEnded_ && readBuffer_.size() < want) {
        // Each request is capped by kChunk and by what is still missing. Example: want 100000 with
        // an empty buffer asks 65536 first, then 34464.
        const size_t ask = std::min(kChunk, want - readBuffer_.size());
        std::vector<uint8_t> chunk(ask);
        ReadResult r;
        // Part of a message came: what the instrument still sends belongs to it.
        if (deadline.Expired()) {
            midMessage_ = !readBuffer_.empty();
            return TimedOut();
        }
        const ViStatus s = transport_->Read(chunk.data(), ask, TermChar(), deadline.RemainingTimeout(), r);
        if (s != VI_SUCCESS) {
            midMessage_ = !readBuffer_.empty();
            return s;
        }
        readBuffer_.append(reinterpret_cast<const char*>(chunk.data()), r.count);
        bufferEnded_ = r.end || r.termChar;
    }
    // Reaching want without an end means the instrument still holds more of the message.
    midMessage_ = !bufferEnded_;
    return VI_SUCCESS;
}

// Copies up to size - 1 bytes of the current message and a terminator.
ViStatus Session::ScanText(size_t size, char* out, size_t& copied) {
    copied = 0;
    // Size 0 leaves no room for the terminator.
    if (size == 0) return VI_ERROR_INV_PARAMETER;
    // An empty buffer means the previous message has been handed out whole. This also resets an
    // end flag that Read left behind after draining the buffer.
    if (readBuffer_.empty()) bufferEnded_ = false;  // a new message starts
    // FillBuffer is asked for size bytes, but at most size - 1 are copied out. If the buffer is
    // still full after copying, more of the message remains. Example: with size 65536, a
    // 70000-byte message fills 65536, copies 65535, keeps 1 byte and returns VI_SUCCESS_MAX_CNT.
    if (const ViStatus s = FillBuffer(size); s != VI_SUCCESS) return s;
    copied = std::min(size - 1, readBuffer_.size());
    std::memcpy(out, readBuffer_.data(), copied);
    out[copied] = '\0';
    readBuffer_.erase(0, copied);
    if (readBuffer_.empty() && bufferEnded_) {
        // Cleared so that the next scan starts a new message.
        bufferEnded_ = false;
        return VI_SUCCESS;
    }
    return VI_SUCCESS_MAX_CNT;
}

ViStatus Session::Scanf(const char* format, va_list args) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Supported: "%t", "%<width>t" and "%#t" (ViInt32* size in, count out), each
    // reading the current message up to END.
    const char* f = format;
    if (!f || *f != '%') return Fail(VI_ERROR_INV_FMT, "only the %t conversion is supported");
    ++f;
    ViInt32* countArg = nullptr;
    size_t size = kDefaultTextBuffer;
    if (*f == '#') {
        countArg = va_arg(args, ViInt32*);
        // The count must be a positive buffer size, since ScanText needs at least one byte for the
        // terminator.
        if (!countArg || *countArg <= 0) return VI_ERROR_INV_PARAMETER;
        size = static_cast<size_t>(*countArg);
        ++f;
    } else if (*f >= '1' && *f <= '9') {
        size = 0;
        while (*f >= '0' && *f <= '9' && size < (1u << 30)) size = size * 10 + static_cast<size_t>(*f++ - '0');
        ++size;  // the width counts characters; the buffer holds the terminator too
    }
    // Nothing may follow the t; any further text or a second conversion is refused.
    if (*f != 't' || f[1] != '\0')
        return Fail(VI_ERROR_INV_FMT, std::string("unsupported format \"") + format + "\"");
    char* out = va_arg(args, char*);
    if (!out) return VI_ERROR_INV_PARAMETER;
    size_t copied = 0;
    const ViStatus s = ScanText(size, out, copied);
    // copied is less than size, which here equals *countArg, so it fits back into a ViInt32. The
    // width form reports no count.
    if (countArg) *countArg = static_cast<ViInt32>(copied);
    return s;
}

ViStatus Session::Flush(ViUInt16 mask) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty mask or any bit outside the four buffer flags is refused.
    if (mask == 0 || (mask & ~(VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD | VI_WRITE_BUF_DISCARD)))
        return VI_ERROR_INV_MASK;
    // Either read flag drops the bytes held locally.
    if (mask & (VI_READ_BUF | VI_READ_BUF_DISCARD)) {
        readBuffer_.clear();
        bufferEnded_ = false;
    }
    // Only VI_READ_BUF goes back to the instrument, and only when a read stopped partway through a
    // message.
    if ((mask & VI_READ_BUF) && midMessage_) {
        // Read and drop the rest of the message the instrument is still sending.
        std::vector<uint8_t> sink(kChunk);
        const Deadline deadline(timeoutMs_);
        // The reads share one deadline and continue until an END or a term char arrives. On any
        // failure the partial message is forgotten and the status is returned.
        while (true) {
            ReadResult r;
            const ViStatus s = deadline.Expired() ? TimedOut()
                                                  : transport_->Read(sink.data(), sink.size(), TermChar(),
                                                                     deadline.RemainingTimeout(), r);
            if (s != VI_SUCCESS) {
                midMessage_ = false;
                return s;
            }
            if (r.end || r.termChar) break;
        }
    }
    // VI_READ_BUF_DISCARD alone forgets the rest of the message without reading it.
    if (mask & (VI_READ_BUF | VI_READ_BUF_DISCARD)) midMessage_ = false;
    return VI_SUCCESS;  // writes are not buffered
}

ViStatus Session::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Local buffered data is dropped before the device clear, so a later read cannot return data
    // from before the clear.
    readBuffer_.clear();
    bufferEnded_ = midMessage_ = false;
    return transport_->Clear(timeoutMs_);
}

ViStatus Session::GoToLocal() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Socket sessions have no go-to-local operation.
    if (name_.cls == ResourceName::Class::kSocket) return VI_ERROR_NSUP_OPER;
    return transport_->GoToLocal(timeoutMs_);
}

ViStatus Session::ReadStatusByte(ViUInt16* stb) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stb) return VI_ERROR_INV_PARAMETER;
    uint16_t value = 0;
    // *stb is written even on failure, from value as the transport left it; value starts at 0.
    const ViStatus s = transport_->ReadStatusByte(value, timeoutMs_);
    *stb = value;
    return s;
}

ViStatus Session::SetAttribute(ViAttr attribute, ViAttrState value) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (attribute) {
        // The value is stored as 32 bits; VI_TMO_INFINITE is handled by Deadline.
        case VI_ATTR_TMO_VALUE: timeoutMs_ = static_cast<uint32_t>(value); return VI_SUCCESS;
        case VI_ATTR_SEND_END_EN: sendEnd_ = value != 0; return VI_SUCCESS;
        case VI_ATTR_SUPPRESS_END_EN: suppressEnd_ = value != 0; return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            // The term char must fit in one byte.
            if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
            termChar_ = static_cast<uint8_t>(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR_EN: termCharEnabled_ = value != 0; return VI_SUCCESS;
        // The serial settings are only stored here and are reported back by GetAttribute.
        case VI_ATTR_ASRL_BAUD: baud_ = static_cast<uint32_t>(value); return VI_SUCCESS;
        case VI_ATTR_ASRL_DATA_BITS: dataBits_ = static_cast<uint16_t>(value); return VI_SUCCESS;
        case VI_ATTR_ASRL_PARITY: parity_ = static_cast<uint16_t>(value); return VI_SUCCESS;
        case VI_ATTR_ASRL_STOP_BITS: stopBits_ = static_cast<uint16_t>(value); return VI_SUCCESS;
        case VI_ATTR_ASRL_FLOW_CNTRL: flowControl_ = static_cast<uint16_t>(value); return VI_SUCCESS;
        default: return VI_ERROR_NSUP_ATTR;
    }
}

namespace {

// Writes exactly sizeof(T) bytes, so the caller's buffer must hold the attribute's type. memcpy
// makes no assumption about the buffer's alignment.
template <typename T>
ViStatus Put(void* out, T value) {
    std::memcpy(out, &value, sizeof value);
    return VI_SUCCESS;
}

// Text is cut to VI_FIND_BUFLEN - 1 bytes plus a terminator, so the caller's buffer must hold
// VI_FIND_BUFLEN bytes.
ViStatus PutText(void* out, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(out, text.data(), n);
    static_cast<char*>(out)[n] = '\0';
    return VI_SUCCESS;
}

}  // namespace

ViStatus Session::GetAttribute(ViAttr attribute, void* value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every attribute is written through value, so null is refused before the switch.
    if (!value) return VI_ERROR_INV_PARAMETER;
    switch (attribute) {
        case VI_ATTR_TMO_VALUE: return Put<ViUInt32>(value, timeoutMs_);
        case VI_ATTR_SEND_END_EN: return Put<ViBoolean>(value, sendEnd_);
        case VI_ATTR_SUPPRESS_END_EN: return Put<ViBoolean>(value, suppressEnd_);
        case VI_ATTR_TERMCHAR: return Put<ViUInt8>(value, termChar_);
        case VI_ATTR_TERMCHAR_EN: return Put<ViBoolean>(value, termCharEnabled_);
        case VI_ATTR_ASRL_BAUD: return Put<ViUInt32>(value, baud_);
        case VI_ATTR_ASRL_DATA_BITS: return Put<ViUInt16>(value, dataBits_);
        case VI_ATTR_ASRL_PARITY: return Put<ViUInt16>(value, parity_);
        case VI_ATTR_ASRL_STOP_BITS: return Put<ViUInt16>(value, stopBits_);
        case VI_ATTR_ASRL_FLOW_CNTRL: return Put<ViUInt16>(value, flowControl_);
        case VI_ATTR_INTF_TYPE: return Put<ViUInt16>(value, name_.InterfaceType());
        case VI_ATTR_INTF_NUM: return Put<ViUInt16>(value, name_.board);
        case VI_ATTR_RSRC_CLASS: return PutText(value, name_.ClassName());
        case VI_ATTR_RSRC_NAME: return PutText(value, name_.Canonical());
        case VI_ATTR_RSRC_MANF_NAME: return PutText(value, "Orvane");
        case VI_ATTR_RSRC_IMPL_VERSION: return Put<ViUInt32>(value, 0x00100000);
        case VI_ATTR_RSRC_SPEC_VERSION: return Put<ViUInt32>(value, 0x00500800);
        default: return VI_ERROR_NSUP_ATTR;
    }
}

}  // namespace orvisa
