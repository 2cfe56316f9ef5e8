/*
 * Creates instrument sessions from connection settings and shares them by session key. OpenSession
 * builds a session object and looks its key up in the registry. It then either adds a holder to
 * the existing session or opens the new one and stores it with one holder. Release decrements the
 * count and closes the session at zero. Private sessions are made and opened the same way but
 * never enter the registry, and all registry access happens under mutex_.
 */
#include "io_manager.h"

#include <algorithm>

namespace orvane {
namespace {

std::unique_ptr<HardwareIO> MakeSession(const IOConfig& config) {
    switch (config.Kind()) {
        case IOConfig::kGpib: {
            // The cast relies on Kind() matching the concrete settings type.
            const auto& c = static_cast<const IOConfigGPIB&>(config);
            return std::make_unique<GpibIO>(c.board, c.primary, c.secondary);
        }
        case IOConfig::kLan: {
            const auto& c = static_cast<const IOConfigTCPIP&>(config);
            return std::make_unique<TCPIPIO>(c.board, c.host);
        }
        case IOConfig::kSerial:
            return std::make_unique<RS232IO>(static_cast<const IOConfigRS232&>(config).port);
        default:
            return nullptr;
    }
}

void ApplySerialParameters(const IOConfig& config, HardwareIO& session) {
    if (config.Kind() != IOConfig::kSerial) return;
    const auto& c = static_cast<const IOConfigRS232&>(config);
    // Only the rate and handshake are passed on; RS232IO reads the rate at its next Open and in
    // WriteBytes.
    session.SetParameter(0, c.baudRate);
    session.SetParameter(1, c.handshake);
}

}  // namespace

IOManager& IOManager::Instance() {
    // Never destroyed: an operation's worker may still close sessions while the
    // process exits, until the server's exit handler has stopped it.
    static IOManager* manager = new IOManager;
    return *manager;
}

HardwareIO* IOManager::OpenSession(const IOConfig& config, std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The object is built even when its key is already registered; it is then discarded unopened
    // and the registered session is returned.
    std::unique_ptr<HardwareIO> fresh = MakeSession(config);
    if (!fresh) {
        why = "unknown connection kind " + std::to_string(config.Kind());
        return nullptr;
    }
    HardwareIO* session = nullptr;
    auto it = sessions_.find(fresh->SessionKey());
    if (it != sessions_.end()) {
        ++it->second.holders;
        session = it->second.session.get();
    } else {
        if (!fresh->Open()) {
            why = fresh->LastError();
            return nullptr;
        }
        const std::string key = fresh->SessionKey();
        session = fresh.get();
        sessions_[key] = Entry{std::move(fresh), 1};
    }
    // Serial parameters are applied on every open, so on a shared session the latest holder's rate
    // replaces the stored one.
    ApplySerialParameters(config, *session);
    return session;
}

std::unique_ptr<HardwareIO> IOManager::OpenPrivateSession(const IOConfig& config, std::string& why) {
    std::unique_ptr<HardwareIO> session = MakeSession(config);
    if (!session) {
        why = "unknown connection kind " + std::to_string(config.Kind());
        return nullptr;
    }
    if (!session->Open()) {
        why = session->LastError();
        return nullptr;
    }
    ApplySerialParameters(config, *session);
    return session;
}

void IOManager::Release(HardwareIO* session) {
    if (!session) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Found by identity, never by dereferencing: a stale pointer is simply unknown.
    auto it = std::find_if(sessions_.begin(), sessions_.end(),
                           [&](const auto& entry) { return entry.second.session.get() == session; });
    if (it == sessions_.end()) return;
    // Other holders keep the session open; only the last release closes and deletes it.
    if (--it->second.holders > 0) return;
    it->second.session->Close();
    sessions_.erase(it);
}

void IOManager::Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sessions are closed regardless of their holder counts, and later Release calls with those
    // pointers find nothing.
    for (auto& [key, entry] : sessions_) entry.session->Close();
    sessions_.clear();
}

int IOManager::Holders(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(key);
    return it == sessions_.end() ? 0 : it->second.holders;
}

}  // namespace orvane
