#include "driver_session.h"

#include "io_manager.h"
#include "scpi_format.h"

namespace orvane {

bool DriverSession::Connect(const IOConfig& config, const std::function<bool(const std::string&)>& known,
                            const char* what, std::string& model) {
    HardwareIO* session = IOManager::Instance().OpenSession(config);
    if (!session) return false;
    std::string reply;
    session->Query("*IDN?", reply);
    const std::string identified = IdentityModel(reply);
    if (!known(identified)) {
        // Not ours to keep: the session goes back rather than staying open for nobody.
        IOManager::Instance().SetLastError(std::string("unknown ") + what + " \"" + reply + "\"");
        IOManager::Instance().Release(session);
        return false;
    }
    if (session_ && session_ != session) Disconnect();
    if (session_ == session) IOManager::Instance().Release(session);  // one hold per driver
    session_ = session;
    model = identified;
    return true;
}

void DriverSession::Disconnect() {
    if (session_) IOManager::Instance().Release(session_);
    session_ = nullptr;
}

void DriverSession::Send(const std::string& command) const {
    if (session_) session_->WriteLine(command);
}

bool DriverSession::Ask(const std::string& command, std::string& reply) const {
    reply.clear();
    return session_ && session_->Query(command, reply);
}

}  // namespace orvane
