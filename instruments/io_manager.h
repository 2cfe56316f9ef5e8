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
// holder releases it. Also keeps the last-error text of the I/O layer.
class IOManager {
public:
    static IOManager& Instance();

    // The session for config, opened on first use; null on failure (the reason is
    // in the last-error text).
    HardwareIO* OpenSession(const IOConfig& config);
    // One holder lets go; the last one closes and deletes the session.
    void Release(HardwareIO* session);
    // Closes every session (engine shutdown).
    void Shutdown();

    std::string TakeLastError();
    std::string LastError() const;
    void SetLastError(const std::string& text);

    // Holders of the session with this key (0 when none).
    int Holders(const std::string& key) const;

private:
    IOManager() = default;

    struct Entry {
        std::unique_ptr<HardwareIO> session;
        int holders = 0;
    };
    mutable std::mutex mutex_;  // the registry; sessions are used by one thread at a time
    std::map<std::string, Entry> sessions_;
    mutable std::mutex errorMutex_;
    std::string lastError_ = "IO Success";
};

}  // namespace orvane
