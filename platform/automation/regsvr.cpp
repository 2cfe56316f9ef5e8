// orvane-regsvr [-u] LIBRARY...: registers (or with -u unregisters) the classes
// of automation server libraries in the class registry.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "errors.h"
#include "orvane_automation.h"
#include "registry.h"

namespace {

int Usage(FILE* to) {
    std::fprintf(to,
                 "usage: orvane-regsvr [-u] LIBRARY...\n"
                 "Registers the automation classes of each server library in the class registry\n"
                 "(%s); -u removes them.\n",
                 orvane::automation::Registry::Path().c_str());
    // Help that was asked for exits with 0; usage errors exit with 2, apart from the 1 returned
    // when a library fails.
    return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    int first = 1;
    // Options must come before the libraries; "--" ends them so that a library whose name starts
    // with '-' can follow, while a lone "-" is reported as an unknown option.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-u") == 0) unregister = true;
        else if (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0) return Usage(stdout);
        else if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else {
            std::fprintf(stderr, "orvane-regsvr: unknown option %s\n", argv[first]);
            return Usage(stderr);
        }
    }
    // At least one library must be named, after any options.
    if (first >= argc) return Usage(stderr);
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        // A bare name would be looked up on the library path; register what was named.
        const std::string path = std::strchr(argv[i], '/') ? argv[i] : std::string("./") + argv[i];
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "orvane-regsvr: cannot load %s: %s\n", argv[i], ::dlerror());
            ++failures;
            continue;
        }
        auto call = reinterpret_cast<HRESULT (*)()>(::dlsym(library, entry));
        if (!call) {
            std::fprintf(stderr, "orvane-regsvr: %s has no %s: it is not an automation server\n", argv[i], entry);
            ++failures;
            continue;
        }
        const HRESULT hr = call();
        if (FAILED(hr)) {
            std::string description, source;
            // TakeError collects the reason that RegisterServerClass left as error information, so
            // the message shows why the entry point failed; an empty description leaves out the
            // colon.
            orvane::automation::TakeError(description, source);
            std::fprintf(stderr, "orvane-regsvr: %s failed in %s (0x%08X)%s%s\n", entry, argv[i],
                         static_cast<unsigned>(hr), description.empty() ? "" : ": ", description.c_str());
            ++failures;
            continue;
        }
        std::printf("%s %s\n", unregister ? "Unregistered" : "Registered", argv[i]);
        // The library stays loaded: a server may keep threads or state until exit.
    }
    // Every library is tried even after an earlier one fails; the exit status is 1 if any of them
    // failed.
    return failures == 0 ? 0 : 1;
}
