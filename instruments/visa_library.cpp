#include "visa_library.h"

#include <dlfcn.h>

#include <cstring>


namespace orvane {
namespace {

template <typename F>
bool Resolve(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    return slot != nullptr;
}

bool ResolveAll(void* h, VisaEntryPoints& a) {
    return Resolve(h, "viOpenDefaultRM", a.viOpenDefaultRM) && Resolve(h, "viOpen", a.viOpen) &&
           Resolve(h, "viClose", a.viClose) && Resolve(h, "viScanf", a.viScanf) &&
           Resolve(h, "viPrintf", a.viPrintf) && Resolve(h, "viBufWrite", a.viBufWrite) &&
           Resolve(h, "viStatusDesc", a.viStatusDesc) &&
           Resolve(h, "viGpibControlREN", a.viGpibControlREN) &&
           Resolve(h, "viSetAttribute", a.viSetAttribute) && Resolve(h, "viFlush", a.viFlush);
}

// Where a bare library name is looked for, in order: beside the module holding
// this code, in ../lib from it (programs in bin/, libraries in lib/), then the
// system's search path. Resolving the module's own folder here, instead of
// relying on the run path of the dlopen caller, also holds under sanitizers,
// whose dlopen interceptor becomes the caller.
std::vector<std::string> SearchPaths(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    std::vector<std::string> paths;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&SearchPaths), &info) && info.dli_fname) {
        std::string dir = info.dli_fname;
        const size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "." : dir.substr(0, slash);
        paths.push_back(dir + "/" + name);
        paths.push_back(dir + "/../lib/" + name);
    }
    paths.push_back(name);
    return paths;
}

}  // namespace

VisaLibrary& VisaLibrary::Instance() {
    static VisaLibrary* library = new VisaLibrary;  // outlives static destructors, as the sessions do
    return *library;
}

bool VisaLibrary::Bind(std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handle_) {
        for (const std::string& name : candidates_) {
            for (const std::string& path : SearchPaths(name)) {
                void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!h) continue;
                VisaEntryPoints api;
                if (ResolveAll(h, api)) {
                    handle_ = h;
                    api_ = api;
                    break;
                }
                ::dlclose(h);
            }
            if (handle_) break;
        }
        if (!handle_) {
            why = "fail loading both libvisa.so and liborvisa.so";
            return false;
        }
    }
    if (defaultRM_ == VI_NULL) {
        ViSession rm = VI_NULL;
        const ViStatus status = api_.viOpenDefaultRM(&rm);
        if (status != VI_SUCCESS) {
            why = DescribeLocked(status);
            return false;
        }
        defaultRM_ = rm;
    }
    return true;
}

std::string VisaLibrary::Describe(ViStatus status) {
    std::lock_guard<std::mutex> lock(mutex_);
    return DescribeLocked(status);
}

std::string VisaLibrary::DescribeLocked(ViStatus status) {
    char text[1024] = "Invaid default session";
    // viStatusDesc fills at most 256 characters; the rest of the buffer is spare.
    if (handle_ && api_.viStatusDesc) api_.viStatusDesc(defaultRM_, status, text);
    text[sizeof text - 1] = '\0';
    return text;
}

void VisaLibrary::AddUser() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++users_;
}

void VisaLibrary::RemoveUser() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (users_ > 0 && --users_ == 0) Unload();
}

void VisaLibrary::Unload() {
    if (handle_) {
        if (defaultRM_ != VI_NULL) api_.viClose(defaultRM_);
        ::dlclose(handle_);
    }
    handle_ = nullptr;
    api_ = VisaEntryPoints{};
    defaultRM_ = VI_NULL;
}

}  // namespace orvane
