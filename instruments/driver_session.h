#pragma once

#include <functional>
#include <memory>
#include <string>

namespace orvane {

class HardwareIO;
class IOConfig;

// The session a driver holds from Connect to Disconnect, with the identification
// both drivers share, their command helpers, and the driver's last failure.
class DriverSession {
public:
    enum class Sharing { kShared, kPrivate };

    DriverSession();
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    // Opens the session for config and reads "*IDN?"; keeps it when `known`
    // accepts the model (the second field of the reply), else gives it back.
    // `model` is set only on success. A private session is the driver's own,
    // never shared with another holder of the same resource. On failure
    // LastError() says why: the session layer's cause (not found, time-out,
    // refused) or the identity of another instrument answering.
    bool Connect(const IOConfig& config, const std::function<bool(const std::string&)>& known, const char* what,
                 std::string& model, Sharing sharing = Sharing::kShared);
    void Disconnect();
    bool IsOpen() const { return session_ != nullptr; }
    HardwareIO* Get() const { return session_; }

    // One command line; false while disconnected or when the write failed.
    [[nodiscard]] bool Send(const std::string& command);
    // A query; false (and an empty reply) while disconnected or on failure.
    [[nodiscard]] bool Ask(const std::string& command, std::string& reply);
    // Records a failure found by the driver itself (an unreadable reply); false.
    bool Fail(std::string text);
    // Takes the failure of the session's last exchange; false.
    bool FailFromSession();

    // "IO Success" until something failed.
    const std::string& LastError() const { return error_; }

private:
    HardwareIO* session_ = nullptr;
    std::unique_ptr<HardwareIO> private_;
    std::string error_ = "IO Success";
};

}  // namespace orvane
