#pragma once

#include <functional>
#include <string>

namespace orvane {

class HardwareIO;
class IOConfig;

// The session a driver holds from Connect to Disconnect, with the identification
// both drivers share and their command helpers (results of writes and queries are
// the I/O layer's to record; drivers do not check them).
class DriverSession {
public:
    // Opens the session for config and reads "*IDN?"; keeps it when `known`
    // accepts the model (the second field of the reply), else gives it back and
    // leaves the reason as the last-error text. `model` is set only on success.
    bool Connect(const IOConfig& config, const std::function<bool(const std::string&)>& known, const char* what,
                 std::string& model);
    void Disconnect();
    bool IsOpen() const { return session_ != nullptr; }
    HardwareIO* Get() const { return session_; }

    // One command line; nothing while disconnected.
    void Send(const std::string& command) const;
    // A query; false (and an empty reply) while disconnected or on failure.
    bool Ask(const std::string& command, std::string& reply) const;

private:
    HardwareIO* session_ = nullptr;
};

}  // namespace orvane
