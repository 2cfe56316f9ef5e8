/*
 * Holds one driver's instrument session. Connect opens either a shared session through IOManager's
 * registry or a private one owned here, then checks with "*IDN?" that the expected instrument
 * answers, and keeps the session until Disconnect or destruction. Send and Ask forward to the held
 * session and copy its failure text into error_, so the driver reads a single LastError whichever
 * layer failed.
 */
#include "driver_session.h"

#include "io_manager.h"
#include "scpi_format.h"

namespace orvane {

DriverSession::DriverSession() = default;

DriverSession::~DriverSession() { Disconnect(); }

bool DriverSession::Connect(const IOConfig& config, const std::function<bool(const std::string&)>& known,
                            const char* what, std::string& model, Sharing sharing) {
    std::string why;
    std::unique_ptr<HardwareIO> own;
    HardwareIO* session = nullptr;
    if (sharing == Sharing::kPrivate) {
        own = IOManager::OpenPrivateSession(config, why);
        session = own.get();
    } else {
        session = IOManager::Instance().OpenSession(config, why);
    }
    if (!session) return Fail(why);
    // Only a shared session goes back to the registry; a private one is closed by own's destructor
    // when Connect returns without keeping it.
    auto giveBack = [&] {
        if (!own) IOManager::Instance().Release(session);
    };
    std::string reply;
    if (!session->Query("*IDN?", reply)) {
        // A session that opened but does not answer: its own cause (time-out,
        // dropped link) is the reason, not the identity.
        Fail(session->LastError());
        giveBack();
        return false;
    }
    const std::string identified = IdentityModel(reply);
    if (!known(identified)) {
        // Not ours to keep: the session goes back rather than staying open for nobody.
        Fail(std::string("unknown ") + what + " \"" + reply + "\"");
        giveBack();
        return false;
    }
    // Connecting again to a shared resource already held yields the same pointer with one more
    // registry hold, and that extra hold is returned here.
    if (session_ == session) {
        giveBack();  // one hold per driver
    } else {
        // The previous session is dropped before the new one is stored, so a driver never holds
        // two at once.
        Disconnect();
        session_ = session;
        private_ = std::move(own);
    }
    model = identified;
    error_ = "IO Success";
    return true;
}

void DriverSession::Disconnect() {
    if (private_) {
        private_->Close();
        private_.reset();
    } else if (session_) {
        IOManager::Instance().Release(session_);
    }
    session_ = nullptr;
}

bool DriverSession::Send(const std::string& command) {
    if (!session_) return Fail("not connected");
    // The session's failure is read only when the write returned false, and FailFromSession itself
    // returns false.
    return session_->WriteLine(command) || FailFromSession();
}

bool DriverSession::Ask(const std::string& command, std::string& reply) {
    reply.clear();
    if (!session_) return Fail("not connected");
    return session_->Query(command, reply) || FailFromSession();
}

bool DriverSession::Fail(std::string text) {
    error_ = std::move(text);
    return false;
}

bool DriverSession::FailFromSession() { return Fail(session_ ? session_->LastError() : "not connected"); }

}  // namespace orvane
