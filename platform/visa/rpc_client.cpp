/*
 * Makes RPC calls over a record-marked TCP stream. Call builds the call header and its record
 * mark, then sends the header, the arguments and an optional caller-owned payload in one SendAll.
 * It then reads records through ReadRecord until one carries its xid. ReadRecord keeps its parse
 * position in members, so a record cut off by a time-out is resumed by the next call instead of
 * putting the stream out of step. An oversized fragment sets broken_, and from then on every Call
 * fails at once.
 */
#include "rpc_client.h"

#include <chrono>

#include "vxi11_protocol.h"
#include "xdr.h"

namespace orvisa {
namespace {

using vxi11::kLastFragment;
// This allowance is added to maxReply, so the limit covers the reply header and verifier as well
// as the results.
constexpr size_t kHeaderAllowance = 512;  // reply header and verifier

}  // namespace

RpcClient::RpcClient(std::unique_ptr<TcpStream> stream, uint32_t program, uint32_t version)
    : stream_(std::move(stream)),
      program_(program),
      version_(version),
      nextXid_(static_cast<uint32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {}

ViStatus RpcClient::ReadRecord(const Deadline& deadline, size_t maxReply, std::vector<uint8_t>& record,
                               std::string& why) {
    const size_t limit = maxReply + kHeaderAllowance;
    while (true) {
        if (!inFragment_) {
            // The 4-byte mark may arrive over several receives. markHave_ survives a time-out, so
            // a partly read mark is completed on the next call.
            while (markHave_ < 4) {
                size_t got = 0;
                if (const ViStatus s = stream_->RecvSome(mark_ + markHave_, 4 - markHave_, deadline, got);
                    s != VI_SUCCESS)
                    return s;
                markHave_ += got;
            }
            markHave_ = 0;
            const uint32_t word = (uint32_t{mark_[0]} << 24) | (uint32_t{mark_[1]} << 16) |
                                  (uint32_t{mark_[2]} << 8) | mark_[3];
            lastFragment_ = word & kLastFragment;
            fragmentLeft_ = word & ~kLastFragment;
            // The limit applies to the whole record, so bytes already gathered are subtracted, and
            // std::min keeps the subtraction from wrapping. Example: maxReply 1024 gives a limit
            // of 1536; with 1000 bytes held, a 600-byte fragment exceeds 536 and breaks the
            // client.
            if (fragmentLeft_ > limit - std::min(limit, partial_.size())) {
                // The rest of this record cannot be skipped without reading it whole.
                broken_ = true;
                why = "RPC reply larger than the " + std::to_string(limit) + " bytes asked for";
                return VI_ERROR_IO;
            }
            inFragment_ = true;
        }
        while (fragmentLeft_ > 0) {
            const size_t at = partial_.size();
            // The buffer grows by at most 64 KiB per receive, so memory follows the bytes that
            // actually arrive, not the length the mark announces.
            partial_.resize(at + std::min<size_t>(fragmentLeft_, 65536));
            size_t got = 0;
            const ViStatus s = stream_->RecvSome(partial_.data() + at, partial_.size() - at, deadline, got);
            // Trims the slot back to the bytes really received, so partial_ holds only real data
            // when a time-out returns here and a later call resumes.
            partial_.resize(at + (s == VI_SUCCESS ? got : 0));
            if (s != VI_SUCCESS) return s;
            fragmentLeft_ -= got;
        }
        inFragment_ = false;
        // A fragment that is not the last sends the loop back to read the next mark, and its bytes
        // are appended to the same partial_.
        if (lastFragment_) {
            // Swapping hands the record over without copying and leaves partial_ empty for the
            // next record.
            record.swap(partial_);
            partial_.clear();
            return VI_SUCCESS;
        }
    }
}

ViStatus RpcClient::Call(uint32_t procedure, const std::vector<uint8_t>& args, uint32_t timeoutMs,
                         size_t maxReply, std::vector<uint8_t>& result, std::string& why) {
    // Same as the payload form with no payload, so neither a payload nor padding is sent.
    return Call(procedure, args, nullptr, 0, timeoutMs, maxReply, result, why);
}

ViStatus RpcClient::Call(uint32_t procedure, const std::vector<uint8_t>& args, const uint8_t* payload,
                         size_t payloadSize, uint32_t timeoutMs, size_t maxReply, std::vector<uint8_t>& result,
                         std::string& why) {
    if (broken_) {
        why = "the RPC connection is out of step (an oversized reply); open the session again";
        return VI_ERROR_CONN_LOST;
    }
    // Each call takes a fresh xid, which is how its reply is told apart from late replies to
    // abandoned calls.
    const uint32_t xid = nextXid_++;
    XdrWriter call;
    // This placeholder is overwritten once the total length is known.
    call.U32(0);  // record mark, filled in below
    call.U32(xid);
    call.U32(0);  // CALL
    call.U32(2);  // RPC version
    call.U32(program_);
    call.U32(version_);
    call.U32(procedure);
    call.U32(0);  // credential: AUTH_NONE, empty
    call.U32(0);
    call.U32(0);  // verifier: AUTH_NONE, empty
    call.U32(0);
    std::vector<uint8_t>& bytes = call.Bytes();
    bytes.insert(bytes.end(), args.begin(), args.end());
    static const uint8_t kZeros[4] = {};
    const size_t padding = payload ? XdrWriter::Padding(payloadSize) : 0;
    // The total leaves out the mark's own 4 bytes and adds the payload and its padding. Example:
    // 56 bytes of mark, header and arguments plus a 5-byte payload gives 52 + 5 + 3 = 60.
    const size_t total = bytes.size() - 4 + (payload ? payloadSize + padding : 0);
    const uint32_t mark = kLastFragment | static_cast<uint32_t>(total);
    // The mark is written big-endian, as XDR requires.
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(mark >> (24 - 8 * k));

    // One deadline covers sending and every record read, so stale replies that are skipped use up
    // the same time-out.
    const Deadline deadline(timeoutMs);
    // The payload is sent straight from the caller's buffer rather than copied into bytes; kZeros
    // is static, so its pointer stays valid for the send.
    std::vector<TcpStream::Piece> pieces{{bytes.data(), bytes.size()}};
    if (payload) {
        pieces.push_back({payload, payloadSize});
        if (padding) pieces.push_back({kZeros, padding});
    }
    if (const ViStatus s = stream_->SendAll(std::move(pieces), deadline); s != VI_SUCCESS) {
        why = s == VI_ERROR_TMO ? "RPC call not accepted in time" : "connection lost while sending";
        return s;
    }
    std::vector<uint8_t> record;
    while (true) {
        if (const ViStatus s = ReadRecord(deadline, maxReply, record, why); s != VI_SUCCESS) {
            // ReadRecord fills why only for an oversized reply; other failures get a message
            // chosen by status here.
            if (why.empty())
                why = s == VI_ERROR_TMO ? "no RPC reply within " + std::to_string(timeoutMs) + " ms"
                                        : "connection lost while waiting for the RPC reply";
            return s;
        }
        XdrReader r(record);
        if (r.U32() != xid) continue;  // a late reply to an abandoned call
        if (r.U32() != vxi11::kReply) {
            why = "RPC message is not a reply";
            return VI_ERROR_IO;
        }
        if (r.U32() != vxi11::kMsgAccepted) {
            why = "RPC call denied";
            return VI_ERROR_IO;
        }
        r.U32();  // verifier flavour
        const uint32_t verifierLength = r.U32();
        // The verifier body is capped at 400 bytes and rounded up to a multiple of four before it
        // is skipped.
        if (verifierLength > 400 || !r.Skip((verifierLength + 3) & ~3u)) {
            why = "malformed RPC reply";
            return VI_ERROR_IO;
        }
        const uint32_t acceptStat = r.U32();
        if (!r.Ok()) {
            why = "truncated RPC reply";
            return VI_ERROR_IO;
        }
        if (acceptStat != vxi11::kAcceptSuccess) {
            static const char* const kReasons[] = {"success", "program unavailable",
                                                   "program version mismatch",
                                                   "procedure unavailable", "garbage arguments",
                                                   "system error"};
            why = std::string("RPC call not accepted: ") +
                  (acceptStat < 6 ? kReasons[acceptStat] : "unknown reason");
            // Index 3 in kReasons is procedure unavailable, which is reported as an unsupported
            // operation; all other rejections are I/O errors.
            return acceptStat == 3 ? VI_ERROR_NSUP_OPER : VI_ERROR_IO;
        }
        // The results are the unread tail of the record, everything after accept_stat.
        result.assign(record.end() - static_cast<std::ptrdiff_t>(r.Remaining()), record.end());
        return VI_SUCCESS;
    }
}

}  // namespace orvisa
