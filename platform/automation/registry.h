#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "orvane_automation.h"

namespace orvane::automation {

// One key of the class registry: its path ("CLSID\{...}\InprocServer32") and its
// values by name ("" is the key's default value).
struct RegistryKey {
    std::string path;
    std::vector<std::pair<std::string, std::string>> values;

    const std::string* Value(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);
};

// The class registry: one text file per user, "[key path]" lines each followed
// by "name=value" lines ("@" names the default value). Writes go to a temporary
// file renamed over the old one, under a lock file, so a reader never sees a
// torn file and concurrent writers never lose each other's classes.
class Registry {
public:
    // $ORVANE_AUTOMATION_REGISTRY, else ~/.local/share/orvane/automation-registry.
    ORA_API static std::string Path();
    // The keys of the file (none when it does not exist); false with the reason
    // (naming the file and line) when it cannot be read or is not a registry.
    ORA_API static bool Load(const std::string& path, std::vector<RegistryKey>& keys, std::string& why);
    // Reads, lets `change` edit the keys, and writes them back, atomically.
    ORA_API static bool Update(const std::string& path, const std::function<void(std::vector<RegistryKey>&)>& change,
                               std::string& why);
    // The value of `name` under `key` in keys, or null.
    ORA_API static const std::string* Find(const std::vector<RegistryKey>& keys, const std::string& key,
                                           const std::string& name = "");
};

// What a server registers for one class.
struct ClassRegistration {
    GUID clsid{};
    std::string description;
    std::string library;         // the server library's path
    std::string threadingModel;  // "Free", "Apartment", ...
    std::string progId;          // "Halvex.HalvexServer.1"
    std::string versionIndependentProgId;  // "Halvex.HalvexServer"
    // Further keys under CLSID\{clsid}, by relative path ("Programmable",
    // "MiscStatus\1"), with their default values.
    std::vector<std::pair<std::string, std::string>> classKeys;
    // A type library identity to register beside it (empty libraryId: none).
    std::string typeLibraryId;  // "{...}"
    std::string typeLibraryVersion = "1.0";
    std::string typeLibraryHelp;
    std::string typeLibraryLocale = "409";
};

// Writes a class's keys (replacing what it had) / removes them, leaving every
// other class as it is. The reason of a failure in `why`.
ORA_API HRESULT RegisterClassObject(const ClassRegistration& registration, std::string& why);
ORA_API HRESULT UnregisterClassObject(const ClassRegistration& registration, std::string& why);

// The body of a server's DllRegisterServer (or, with `unregister`,
// DllUnregisterServer): writes or removes the class's keys; a failure leaves its
// reason as error information (source: the ProgID). Nothing thrown leaves.
ORA_API HRESULT RegisterServerClass(const ClassRegistration& registration, bool unregister) noexcept;

// The path of the shared library that holds `address` (a server's own path).
ORA_API std::string LibraryPathOf(const void* address);

}  // namespace orvane::automation
