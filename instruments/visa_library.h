#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "visa.h"

namespace orvane {

// The VISA library the sessions use, loaded at run time by file name and bound by
// entry point name. Process-wide: bound on the first open, released when the last
// session object is gone.
struct VisaEntryPoints {
    ViStatus (*viOpenDefaultRM)(ViSession*) = nullptr;
    ViStatus (*viOpen)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession*) = nullptr;
    ViStatus (*viClose)(ViObject) = nullptr;
    ViStatus (*viScanf)(ViSession, ViConstString, ...) = nullptr;
    ViStatus (*viPrintf)(ViSession, ViConstString, ...) = nullptr;
    ViStatus (*viBufWrite)(ViSession, ViConstBuf, ViUInt32, ViUInt32*) = nullptr;
    ViStatus (*viStatusDesc)(ViObject, ViStatus, ViChar*) = nullptr;
    ViStatus (*viGpibControlREN)(ViSession, ViUInt16) = nullptr;
    ViStatus (*viSetAttribute)(ViObject, ViAttr, ViAttrState) = nullptr;
    ViStatus (*viFlush)(ViSession, ViUInt16) = nullptr;
};

class VisaLibrary {
public:
    static VisaLibrary& Instance();

    // Loads the first library that has every entry point (liborvisa.so, then
    // libvisa.so) and opens the default resource manager. False with the reason
    // in `why`.
    bool Bind(std::string& why);
    const VisaEntryPoints& Api() const { return api_; }
    ViSession DefaultRM() const { return defaultRM_; }

    // Live session objects: the library is released when the count returns to 0.
    void AddUser();
    void RemoveUser();

    // The library's description of a status (or the fallback text).
    std::string Describe(ViStatus status);

    // The file names tried, in order (tests point them elsewhere).
    void SetCandidates(std::vector<std::string> names) {
        std::lock_guard<std::mutex> lock(mutex_);
        candidates_ = std::move(names);
    }
    static std::vector<std::string> DefaultCandidates() { return {"liborvisa.so", "libvisa.so"}; }

private:
    VisaLibrary() = default;
    void Unload();
    std::string DescribeLocked(ViStatus status);

    // Binding, the user count and unloading happen on whichever thread opens or
    // closes a session (the worker, or a caller detecting an instrument).
    std::mutex mutex_;
    std::vector<std::string> candidates_ = DefaultCandidates();
    void* handle_ = nullptr;
    VisaEntryPoints api_;
    ViSession defaultRM_ = VI_NULL;
    int users_ = 0;
};

}  // namespace orvane
