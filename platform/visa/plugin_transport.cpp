/*
 * Opens instruments of the simulated bench through a plug-in library that is loaded on first use
 * and stays loaded. LoadSimulation finds the library beside this one or on the loader's search
 * path and looks up its open function, remembering either that function or the reason it failed,
 * so later calls neither load again nor retry. OpenPluginTransport asks the plug-in for a
 * transport and wraps it, so the plug-in's own failure details become this thread's error detail.
 */
#include "plugin_transport.h"

#include <dlfcn.h>

#include <mutex>

#include "error_detail.h"
#include "transport_plugin.h"

namespace orvisa {
namespace {

// The folder of this library: plug-ins are installed beside it.
std::string OwnFolder() {
    Dl_info info{};
    // dladdr on a function of this library yields the path of the shared object holding it; the
    // folder keeps its trailing slash, and "" leaves only the bare name.
    if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) && info.dli_fname) {
        const std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) return path.substr(0, slash + 1);
    }
    return "";
}

// Loaded once and never unloaded: transports it made may live as long as the process.
OrvisaPluginOpen LoadSimulation(std::string& why) {
    static std::mutex mutex;
    static OrvisaPluginOpen open = nullptr;
    static std::string& failure = *new std::string;  // read by transports opened during exit
    std::lock_guard<std::mutex> lock(mutex);
    // Once a failure text is set, later calls return that same text without trying the load again.
    if (!open && failure.empty()) {
        const std::string path = OwnFolder() + kSimulationPlugin;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // The bare name lets dlopen search its usual library path.
        if (!handle) handle = ::dlopen(kSimulationPlugin, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            failure = std::string("the simulated bench cannot be loaded (") + (error ? error : kSimulationPlugin) + ")";
        } else {
            // The handle is never closed, not even when the symbol is missing.
            open = reinterpret_cast<OrvisaPluginOpen>(::dlsym(handle, kOrvisaPluginOpen));
            if (!open) failure = std::string("the simulated bench library has no ") + kOrvisaPluginOpen;
        }
    }
    // why is written only on failure.
    if (!open) why = failure;
    return open;
}

// A plug-in's transport: its failures' particulars become this thread's error
// detail, as liborvisa's own transports record them.
class PluginTransport : public Transport {
public:
    explicit PluginTransport(std::unique_ptr<Transport> inner) : inner_(std::move(inner)) {}

    ViStatus Write(const uint8_t* data, size_t count, bool end, uint32_t timeoutMs, size_t& written) override {
        return Note(inner_->Write(data, count, end, timeoutMs, written));
    }
    ViStatus Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs, ReadResult& result) override {
        return Note(inner_->Read(buf, max, termChar, timeoutMs, result));
    }
    ViStatus Clear(uint32_t timeoutMs) override { return Note(inner_->Clear(timeoutMs)); }
    ViStatus GoToLocal(uint32_t timeoutMs) override { return Note(inner_->GoToLocal(timeoutMs)); }
    ViStatus ReadStatusByte(uint16_t& stb, uint32_t timeoutMs) override {
        return Note(inner_->ReadStatusByte(stb, timeoutMs));
    }

private:
    ViStatus Note(ViStatus status) {
        // Success and completion codes are not negative, so they leave the detail alone; an empty
        // detail also keeps whatever was recorded before.
        if (status < VI_SUCCESS) {
            const std::string detail = inner_->FailureDetail();
            if (!detail.empty()) SetErrorDetail(status, detail);
        }
        return status;
    }
    std::unique_ptr<Transport> inner_;
};

}  // namespace

std::unique_ptr<Transport> OpenPluginTransport(const ResourceName& name, const std::string& setting,
                                               std::string& why) {
    const OrvisaPluginOpen open = LoadSimulation(why);
    if (!open) return nullptr;
    // The buffer starts empty so that a plug-in giving no reason falls back to the default text;
    // its size is passed so the plug-in can bound what it writes.
    char reason[512] = "";
    std::unique_ptr<Transport> transport(open(name.Canonical().c_str(), setting.c_str(), reason, sizeof reason));
    if (!transport) {
        why = reason[0] ? reason : "the simulated bench has no instrument there";
        return nullptr;
    }
    // Each returned transport is wrapped, so each of its failures passes through Note.
    return std::make_unique<PluginTransport>(std::move(transport));
}

}  // namespace orvisa
