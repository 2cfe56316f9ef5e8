/*
 * Converts instrument connection settings between the C record ZefIOConfig and the engine's
 * IOConfig classes in both directions: reading checks a LAN host before building an IOConfigTCPIP,
 * and writing fills a zeroed record or reports false.
 */
#include "io_record.h"

#include <cstring>

namespace orvane {

static_assert(IOConfigTCPIP::kMaxHost == ZEF_HOST_SIZE - 1, "a record's host holds every host a connection can");

std::unique_ptr<IOConfig> ConfigFromRecord(const ZefIOConfig& record) {
    if (record.kind == ZefIOLAN) {
        const size_t length = ::strnlen(record.address.host, ZEF_HOST_SIZE);
        // With no terminator inside the buffer, the host is rejected rather than read past its
        // end.
        if (length == ZEF_HOST_SIZE) return nullptr;
        std::string host(record.address.host, length);
        if (!IOConfigTCPIP::ValidHost(host)) return nullptr;
        return std::make_unique<IOConfigTCPIP>(0, std::move(host));
    }
    return std::make_unique<IOConfigGPIB>(record.address.gpib.board, record.address.gpib.primary,
                                          record.address.gpib.secondary);
}

bool ConfigToRecord(const IOConfig& config, ZefIOConfig& record) {
    // Zeroed first, so the bytes past the host's terminator and the union members left unused hold
    // nothing stale.
    std::memset(&record, 0, sizeof record);
    if (const auto* gpib = dynamic_cast<const IOConfigGPIB*>(&config)) {
        record.kind = ZefIOGPIB;
        record.address.gpib.board = static_cast<int16_t>(gpib->board);
        record.address.gpib.primary = static_cast<int16_t>(gpib->primary);
        record.address.gpib.secondary = static_cast<int16_t>(gpib->secondary);
        return true;
    }
    if (const auto* lan = dynamic_cast<const IOConfigTCPIP*>(&config)) {
        if (lan->host.size() > IOConfigTCPIP::kMaxHost) return false;
        record.kind = ZefIOLAN;
        // The terminator is copied too; the length check above and the static_assert keep size + 1
        // within the buffer.
        std::memcpy(record.address.host, lan->host.c_str(), lan->host.size() + 1);
        return true;
    }
    return false;
}

}  // namespace orvane
