#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tcp_stream.h"
#include "visa.h"

namespace orvisa {

// ONC RPC version 2 over TCP (RFC 5531) with record marking, no authentication.
class RpcClient {
public:
    RpcClient(std::unique_ptr<TcpStream> stream, uint32_t program, uint32_t version);

    // Calls `procedure` and leaves the results (after accept_stat) in `result`.
    // Replies to earlier, timed-out calls are recognised by their xid and skipped.
    // A reply larger than maxReply bytes is refused as an I/O error.
    ViStatus Call(uint32_t procedure, const std::vector<uint8_t>& args, uint32_t timeoutMs,
                  size_t maxReply, std::vector<uint8_t>& result, std::string& why);
    // The same with opaque data sent straight from the caller's buffer after the
    // arguments (which end with its length), and its XDR padding.
    ViStatus Call(uint32_t procedure, const std::vector<uint8_t>& args, const uint8_t* payload,
                  size_t payloadSize, uint32_t timeoutMs, size_t maxReply, std::vector<uint8_t>& result,
                  std::string& why);

private:
    ViStatus ReadRecord(const Deadline& deadline, size_t maxReply, std::vector<uint8_t>& record,
                        std::string& why);

    std::unique_ptr<TcpStream> stream_;
    uint32_t program_;
    uint32_t version_;
    uint32_t nextXid_;
    // A record cut off by a time-out is taken up where it stopped by the next
    // call (its reply is then skipped by xid), so the stream stays in step.
    std::vector<uint8_t> partial_;  // the record's bytes so far
    uint8_t mark_[4] = {};
    size_t markHave_ = 0;       // bytes of the current fragment header read
    size_t fragmentLeft_ = 0;   // bytes of the current fragment still to come
    bool inFragment_ = false;   // the header is read, the data is coming
    bool lastFragment_ = false;
    bool broken_ = false;       // out of step for good: every later call fails
};

}  // namespace orvisa
