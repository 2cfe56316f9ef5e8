#pragma once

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
    // in the session registry's last-error text.
    bool Bind();
    const VisaEntryPoints& Api() const { return api_; }
    ViSession DefaultRM() const { return defaultRM_; }

    // Live session objects: the library is released when the count returns to 0.
    void AddUser();
    void RemoveUser();

    // Stores the status description (or the fallback text) as the last error.
    // Returns true for VI_SUCCESS.
    bool Check(ViStatus status);

    // The file names tried, in order (tests point them elsewhere).
    void SetCandidates(std::vector<std::string> names) { candidates_ = std::move(names); }
    static std::vector<std::string> DefaultCandidates() { return {"liborvisa.so", "libvisa.so"}; }

private:
    VisaLibrary() = default;
    void Unload();

    std::vector<std::string> candidates_ = DefaultCandidates();
    void* handle_ = nullptr;
    VisaEntryPoints api_;
    ViSession defaultRM_ = VI_NULL;
    int users_ = 0;
};

}  // namespace orvane
