#include "io_manager.h"

#include <algorithm>

namespace orvane {
namespace {

std::unique_ptr<HardwareIO> MakeSession(const IOConfig& config) {
    switch (config.Kind()) {
        case IOConfig::kGpib: {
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

}  // namespace

IOManager& IOManager::Instance() {
    static IOManager manager;
    return manager;
}

HardwareIO* IOManager::OpenSession(const IOConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<HardwareIO> fresh = MakeSession(config);
    if (!fresh) return nullptr;
    HardwareIO* session = nullptr;
    auto it = sessions_.find(fresh->SessionKey());
    if (it != sessions_.end()) {
        ++it->second.holders;
        session = it->second.session.get();
    } else {
        if (!fresh->Open()) return nullptr;
        const std::string key = fresh->SessionKey();
        session = fresh.get();
        sessions_[key] = Entry{std::move(fresh), 1};
    }
    if (config.Kind() == IOConfig::kSerial) {
        const auto& c = static_cast<const IOConfigRS232&>(config);
        session->SetParameter(0, c.baudRate);
        session->SetParameter(1, c.handshake);
    }
    return session;
}

void IOManager::Release(HardwareIO* session) {
    if (!session) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Found by identity, never by dereferencing: a stale pointer is simply unknown.
    auto it = std::find_if(sessions_.begin(), sessions_.end(),
                           [&](const auto& entry) { return entry.second.session.get() == session; });
    if (it == sessions_.end()) return;
    if (--it->second.holders > 0) return;
    it->second.session->Close();
    sessions_.erase(it);
}

void IOManager::Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, entry] : sessions_) entry.session->Close();
    sessions_.clear();
}

int IOManager::Holders(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(key);
    return it == sessions_.end() ? 0 : it->second.holders;
}

std::string IOManager::TakeLastError() {
    std::lock_guard<std::mutex> lock(errorMutex_);
    std::string text = lastError_;
    lastError_ = "IO Success";
    return text;
}

std::string IOManager::LastError() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

void IOManager::SetLastError(const std::string& text) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = text;
}

}  // namespace orvane
