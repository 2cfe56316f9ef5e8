/*
 * Keeps the per-user class registry as a text file of bracketed key paths, each followed by
 * name=value lines, and edits it when servers register or remove classes. Load parses the whole
 * file into RegistryKey records and rejects any line that does not end in a newline. Text writes
 * records back in that same form, so what Update writes Load can read. Update serialises writers
 * with an exclusive lock file, reloads under that lock, applies the caller's change and renames a
 * fully written, synced temporary file over the registry. RegisterClassObject and
 * UnregisterClassObject first drop every key the class owns, so registering again replaces rather
 * than duplicates.
 */
#include "registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "guid_text.h"
#include "support/errors.h"

namespace orvane::automation {
namespace {

// 16u << 20 is 16 MiB; Load fails as soon as the text read so far passes it, before any parsing.
constexpr size_t kMaxFile = 16u << 20;  // a registry this large is not one of ours
constexpr const char* kHeader = "# Orvane automation class registry";

// Must be called right after the failing system call, before anything else can change errno.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool MakeFolders(const std::string& path) {
    // Starts at index 1 so a leading slash does not try to make "", and stops at the last slash so
    // the file itself is not made: "/h/u/a/reg" creates "/h", "/h/u" and "/h/u/a". Folders that
    // already exist are accepted.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Keys and values are single lines of the file.
std::string OneLine(std::string text) {
    // Load splits on newlines, so turning line breaks into spaces keeps one record to one line: a
    // value "a\nb" is stored as "a b".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Text(const std::vector<RegistryKey>& keys) {
    // The header goes first and Load skips it as a comment; each key is preceded by a blank line,
    // which Load also skips.
    std::string out = std::string(kHeader) + "\n";
    for (const RegistryKey& k : keys) {
        out += "\n[" + OneLine(k.path) + "]\n";
        // The default value, whose name is empty, is written as "@", and Load turns "@" back into
        // an empty name.
        for (const auto& [name, value] : k.values) out += OneLine(name.empty() ? "@" : name) + "=" + OneLine(value) + "\n";
    }
    return out;
}

// Holds the registry's lock file for the length of an update.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) {
        // The lock is a separate file beside the registry, so the registry itself can be replaced
        // by rename while the lock stays held.
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // flock waits until any other writer's lock is released; if it fails the descriptor is
        // closed and Held reports false.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

const std::string* RegistryKey::Value(const std::string& name) const {
    // Linear search that returns the first match; the pointer stays valid only while values is not
    // changed.
    for (const auto& [n, v] : values)
        if (n == name) return &v;
    return nullptr;
}

// Replaces the first value with that name, or else appends, so Set never adds a second value of
// one name.
void RegistryKey::Set(const std::string& name, const std::string& value) {
    for (auto& [n, v] : values) {
        if (n == name) {
            v = value;
            return;
        }
    }
    values.emplace_back(name, value);
}

std::string Registry::Path() {
    // An empty variable counts as unset; without HOME the file goes under /tmp.
    if (const char* env = std::getenv("ORVANE_AUTOMATION_REGISTRY"); env && *env) return env;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/orvane/automation-registry";
}

bool Registry::Load(const std::string& path, std::vector<RegistryKey>& keys, std::string& why) {
    keys.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;  // no classes registered yet
        why = Errno("cannot read the class registry " + path);
        return false;
    }
    std::string text;
    char chunk[65536];
    // Reads in 64 KiB chunks; the gcount test keeps the final short chunk, for which read reports
    // failure but still delivers bytes.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxFile) {
            why = "the class registry " + path + " is too large to be one";
            return false;
        }
    }
    // bad tells a read error apart from reaching the end of the file, which also ends the loop.
    if (in.bad()) {
        why = Errno("cannot read the class registry " + path);
        return false;
    }
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        ++lineNumber;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            // Every line the writer produces ends in a newline: this one was cut off.
            why = "the class registry " + path + " ends in the middle of line " + std::to_string(lineNumber);
            return false;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blank lines and lines starting with '#', including the header, are skipped.
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            // A key line needs at least one character between the brackets: "[]" is rejected, and
            // "[A]" gives the path "A".
            if (line.size() < 3 || line.back() != ']') {
                why = "the class registry " + path + " has a malformed key on line " + std::to_string(lineNumber);
                return false;
            }
            keys.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const size_t eq = line.find('=');
        // A value line that comes before any key line has nowhere to go and fails just like a line
        // without '='.
        if (eq == std::string::npos || keys.empty()) {
            why = "the class registry " + path + " has a malformed line " + std::to_string(lineNumber);
            return false;
        }
        const std::string name = line.substr(0, eq);
        // Splits at the first '=', so the value may hold further '=' signs: "a=b=c" gives the name
        // "a" and the value "b=c".
        keys.back().values.emplace_back(name == "@" ? "" : name, line.substr(eq + 1));
    }
    return true;
}

bool Registry::Update(const std::string& path, const std::function<void(std::vector<RegistryKey>&)>& change,
                      std::string& why) {
    if (!MakeFolders(path)) {
        why = Errno("cannot create the folder of the class registry " + path);
        return false;
    }
    // The lock is taken before Load, so no other writer can change the file between this read and
    // the rename below.
    WriteLock lock(path);
    if (!lock.Held()) {
        why = Errno("cannot lock the class registry " + path);
        return false;
    }
    std::vector<RegistryKey> keys;
    // A file that cannot be read or parsed stops the update before change runs, so it is never
    // overwritten.
    if (!Load(path, keys, why)) return false;
    change(keys);
    const std::string bytes = Text(keys);
    // mkstemp replaces the six X's in place, so temp holds the real name afterwards; the file sits
    // beside the registry so the rename stays within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = Errno("cannot write beside the class registry " + path);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A write interrupted by a signal is retried; any other error, or a write of zero bytes,
        // ends the loop with written short of the full size.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // mkstemp creates the file with mode 0600, so fchmod makes it readable as a registry file is;
    // fsync puts the data on disk before the rename makes it the registry.
    const bool whole = written == bytes.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // The rename happens only when the whole text was written, synced and closed; on any failure
    // the temporary file is removed and the old registry stays as it was.
    if (::close(fd) != 0 || !whole || std::rename(temp.c_str(), path.c_str()) != 0) {
        why = Errno("cannot write the class registry " + path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

const std::string* Registry::Find(const std::vector<RegistryKey>& keys, const std::string& key,
                                  const std::string& name) {
    // Only the first key with that path is looked at; if it lacks the value, later keys with the
    // same path are not searched.
    for (const RegistryKey& k : keys)
        if (k.path == key) return k.Value(name);
    return nullptr;
}

namespace {

bool Owned(const std::string& path, const ClassRegistration& r, const std::string& classKey) {
    const auto under = [&](const std::string& root) {
        // A key is owned when it is the root or lies below it: for the root "Halvex.HalvexServer",
        // "Halvex.HalvexServer\CurVer" is owned but "Halvex.HalvexServer.1" is not; an empty root
        // owns nothing.
        return !root.empty() && (path == root || path.rfind(root + "\\", 0) == 0);
    };
    return under(classKey) || under(r.progId) || under(r.versionIndependentProgId) ||
           (!r.typeLibraryId.empty() && under("TypeLib\\" + r.typeLibraryId));
}

}  // namespace

HRESULT RegisterClassObject(const ClassRegistration& r, std::string& why) {
    const std::string clsid = GuidText(r.clsid);
    const std::string classKey = "CLSID\\" + clsid;
    const bool ok = Registry::Update(
        Registry::Path(),
        [&](std::vector<RegistryKey>& keys) {
            // Removing every owned key first makes registration replace the class's earlier keys,
            // including ones the new registration no longer writes.
            std::erase_if(keys, [&](const RegistryKey& k) { return Owned(k.path, r, classKey); });
            keys.push_back({classKey, {{"", r.description}}});
            keys.push_back({classKey + "\\InprocServer32", {{"", r.library}, {"ThreadingModel", r.threadingModel}}});
            if (!r.progId.empty()) keys.push_back({classKey + "\\ProgID", {{"", r.progId}}});
            if (!r.versionIndependentProgId.empty())
                keys.push_back({classKey + "\\VersionIndependentProgID", {{"", r.versionIndependentProgId}}});
            for (const auto& [sub, value] : r.classKeys) keys.push_back({classKey + "\\" + sub, {{"", value}}});
            if (!r.typeLibraryId.empty()) keys.push_back({classKey + "\\TypeLib", {{"", r.typeLibraryId}}});
            if (!r.progId.empty()) {
                keys.push_back({r.progId, {{"", r.description}}});
                keys.push_back({r.progId + "\\CLSID", {{"", clsid}}});
            }
            if (!r.versionIndependentProgId.empty()) {
                keys.push_back({r.versionIndependentProgId, {{"", r.description}}});
                keys.push_back({r.versionIndependentProgId + "\\CLSID", {{"", clsid}}});
                // CurVer is written only when both ProgIDs are given, leading the
                // version-independent name to the versioned one.
                if (!r.progId.empty()) keys.push_back({r.versionIndependentProgId + "\\CurVer", {{"", r.progId}}});
            }
            if (!r.typeLibraryId.empty()) {
                const std::string lib = "TypeLib\\" + r.typeLibraryId + "\\" + r.typeLibraryVersion;
                keys.push_back({lib, {{"", r.typeLibraryHelp}}});
                // The path is TypeLib\{id}\version\locale\linux64 with the server library as its
                // default value; with the default version and locale that is
                // TypeLib\{id}\1.0\409\linux64.
                keys.push_back({lib + "\\" + r.typeLibraryLocale + "\\linux64", {{"", r.library}}});
            }
        },
        why);
    // Any failure of Update, whether reading, locking or writing, becomes REGDB_E_WRITEREGDB, with
    // the reason left in why.
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterClassObject(const ClassRegistration& r, std::string& why) {
    const std::string classKey = "CLSID\\" + GuidText(r.clsid);
    const bool ok = Registry::Update(
        Registry::Path(),
        [&](std::vector<RegistryKey>& keys) {
            // Only keys that Owned matches are removed; keys of other classes are written back
            // unchanged.
            std::erase_if(keys, [&](const RegistryKey& k) { return Owned(k.path, r, classKey); });
        },
        why);
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT RegisterServerClass(const ClassRegistration& registration, bool unregister) noexcept {
    try {
        std::string why;
        const HRESULT hr =
            unregister ? UnregisterClassObject(registration, why) : RegisterClassObject(registration, why);
        // The ProgID becomes the source of the error information, even when it is empty.
        if (FAILED(hr)) RaiseError(registration.progId, why);
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

std::string LibraryPathOf(const void* address) {
    Dl_info info{};
    // dladdr finds the loaded object holding the address; realpath resolves links and relative
    // names, and when it fails the name the object was loaded by is returned as it is.
    if (::dladdr(const_cast<void*>(address), &info) && info.dli_fname) {
        char resolved[4096];
        if (::realpath(info.dli_fname, resolved)) return resolved;
        return info.dli_fname;
    }
    // An empty result means the address lies in no loaded object, or that object has no file name.
    return "";
}

}  // namespace orvane::automation
