#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "hardware_io.h"
#include "io_config.h"

namespace orvane {

// The process-wide registry of instrument sessions: one session per resource,
// shared by every holder with an equal configuration and closed when the last
// holder releases it.
class IOManager {
public:
    static IOManager& Instance();

    // The session for config, opened on first use; null on failure with the
    // reason in `why`.
    HardwareIO* OpenSession(const IOConfig& config, std::string& why);
    // A session of the caller's own, outside the registry (detection uses one so
    // that it never shares a session with a running operation); null on failure.
    static std::unique_ptr<HardwareIO> OpenPrivateSession(const IOConfig& config, std::string& why);
    // One holder lets go; the last one closes and deletes the session.
    void Release(HardwareIO* session);
    // Closes every session (engine shutdown).
    void Shutdown();

    // Holders of the session with this key (0 when none).
    int Holders(const std::string& key) const;

private:
    IOManager() = default;

    struct Entry {
        std::unique_ptr<HardwareIO> session;
        int holders = 0;
    };
    mutable std::mutex mutex_;  // the registry; a session is used by one thread at a time
    std::map<std::string, Entry> sessions_;
};

}  // namespace orvane
