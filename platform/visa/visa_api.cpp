// The exported VISA functions: a table of resource managers and sessions, each
// call dispatched to its Session. No exception leaves this file.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "error_detail.h"
#include "session.h"
#include "plugin_transport.h"
#include "socket_transport.h"
#include "visa.h"
#include "vxi11_transport.h"

using namespace orvisa;

namespace {

// One mutex guards both tables and the counter. Managers and sessions draw handles from the same
// counter starting at 0x1000, so a handle is either a manager or a session, and viClose uses that
// to tell them apart. Sessions are shared_ptr, so a call already running keeps its Session alive
// after viClose erases the handle.
struct Registry {
    std::mutex mutex;
    ViObject next = 0x1000;
    std::set<ViSession> managers;
    std::map<ViSession, std::shared_ptr<Session>> sessions;

    // Only the shared_ptr is copied under the lock. The session's own call then runs without the
    // table lock, so a slow read does not block other handles.
    std::shared_ptr<Session> Find(ViSession vi) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = sessions.find(vi);
        return it == sessions.end() ? nullptr : it->second;
    }
    bool IsManager(ViSession rm) {
        std::lock_guard<std::mutex> lock(mutex);
        return managers.count(rm) != 0;
    }
};

Registry& Table() {
    static Registry* registry = new Registry;  // outlives every static destructor
    return *registry;
}

// Turns any exception into a status. Out-of-memory becomes VI_ERROR_ALLOC. Anything else becomes
// VI_ERROR_SYSTEM_ERROR, with "internal error" recorded as the detail that viStatusDesc shows.
template <typename F>
ViStatus Guarded(F&& f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return Fail(VI_ERROR_SYSTEM_ERROR, "internal error");
    }
}

// A handle that is unknown or already closed gives VI_ERROR_INV_OBJECT. Both the lookup and the
// call run inside Guarded.
template <typename F>
ViStatus WithSession(ViSession vi, F&& f) noexcept {
    return Guarded([&]() -> ViStatus {
        std::shared_ptr<Session> s = Table().Find(vi);
        if (!s) return VI_ERROR_INV_OBJECT;
        return f(*s);
    });
}

// TCPIP names pick the socket or VXI-11 transport by class. Every other interface needs a
// non-empty ORVISA_SIMULATION, whose value is passed to the plug-in. Each failure is recorded with
// the canonical resource name first, so the description says which resource failed.
ViStatus OpenTransport(const ResourceName& name, uint32_t timeoutMs, std::unique_ptr<Transport>& out) {
    std::string why;
    const std::string resource = name.Canonical();
    if (name.interface == ResourceName::Interface::kTcpip) {
        const ViStatus s =
            name.cls == ResourceName::Class::kSocket
                ? SocketTransport::Open(name.host, name.port, timeoutMs, out, why)
                : Vxi11Transport::Open(name.host, name.lanDevice, timeoutMs, out, why);
        if (s != VI_SUCCESS) return Fail(s, resource + ": " + why);
        return VI_SUCCESS;
    }
    const char* bench = std::getenv("ORVISA_SIMULATION");
    if (!bench || !*bench)
        return Fail(VI_ERROR_RSRC_NFOUND,
                    resource + ": no " +
                        (name.interface == ResourceName::Interface::kGpib ? "GPIB" : "serial") +
                        " interface on this system (set ORVISA_SIMULATION for the simulated bench)");
    out = OpenPluginTransport(name, bench, why);
    if (!out) return Fail(VI_ERROR_RSRC_NFOUND, resource + ": " + why);
    return VI_SUCCESS;
}

// A null out is skipped, which lets callers leave optional outputs null. Longer text is cut to
// VI_FIND_BUFLEN - 1 bytes plus the NUL.
void CopyText(ViChar* out, const std::string& text) {
    if (!out) return;
    const size_t n = std::min<size_t>(text.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" {

// Every call makes a new manager handle. Nothing is shared between callers.
ViStatus viOpenDefaultRM(ViSession* rm) {
    return Guarded([&]() -> ViStatus {
        if (!rm) return VI_ERROR_INV_PARAMETER;
        Registry& t = Table();
        std::lock_guard<std::mutex> lock(t.mutex);
        *rm = t.next++;
        t.managers.insert(*rm);
        return VI_SUCCESS;
    });
}

ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 openTimeout, ViSession* vi) {
    return Guarded([&]() -> ViStatus {
        // vi is cleared before anything else, so every failure below leaves VI_NULL in it.
        if (vi) *vi = VI_NULL;
        if (!Table().IsManager(rm)) return VI_ERROR_INV_OBJECT;
        if (!name || !vi) return VI_ERROR_INV_PARAMETER;
        // Only the low three access-mode bits are accepted.
        if (mode & ~7u) return VI_ERROR_INV_ACC_MODE;
        const auto parsed = ParseResourceName(name);
        if (!parsed) return Fail(VI_ERROR_INV_RSRC_NAME, std::string("\"") + name + "\" is not a resource name");
        std::unique_ptr<Transport> transport;
        // The connection is made before the table lock is taken, so a slow connect does not hold
        // up other calls. An open time-out of 0 becomes 2000 ms.
        if (const ViStatus s = OpenTransport(*parsed, openTimeout ? openTimeout : 2000, transport);
            s != VI_SUCCESS)
            return s;
        // The session keeps its manager's handle, so closing that manager can find it.
        auto session = std::make_shared<Session>(*parsed, std::move(transport), rm);
        Registry& t = Table();
        std::lock_guard<std::mutex> lock(t.mutex);
        *vi = t.next++;
        t.sessions[*vi] = std::move(session);
        return VI_SUCCESS;
    });
}

// A manager handle closes that manager and all of its sessions. Any other handle must be a
// session.
ViStatus viClose(ViObject object) {
    return Guarded([&]() -> ViStatus {
        Registry& t = Table();
        std::vector<std::shared_ptr<Session>> closing;  // destroyed outside the lock
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            if (t.managers.erase(object)) {
                for (auto it = t.sessions.begin(); it != t.sessions.end();) {
                    if (it->second->ResourceManager() == object) {
                        closing.push_back(std::move(it->second));
                        it = t.sessions.erase(it);
                    } else {
                        ++it;
                    }
                }
            } else {
                auto it = t.sessions.find(object);
                if (it == t.sessions.end()) return VI_ERROR_INV_OBJECT;
                closing.push_back(std::move(it->second));
                t.sessions.erase(it);
            }
        }
        // The sessions are released here, after the lock is dropped, so their teardown never runs
        // with the table locked. A session another thread is still using lives on until that call
        // returns.
        closing.clear();
        return VI_SUCCESS;
    });
}

// Passes nulls for the outputs it does not offer; CopyText skips them.
ViStatus viParseRsrc(ViSession rm, ViConstRsrc name, ViUInt16* intfType, ViUInt16* intfNum) {
    return viParseRsrcEx(rm, name, intfType, intfNum, nullptr, nullptr, nullptr);
}

ViStatus viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16* intfType, ViUInt16* intfNum,
                       ViChar rsrcClass[], ViChar expandedName[], ViChar aliasIfExists[]) {
    return Guarded([&]() -> ViStatus {
        if (!Table().IsManager(rm)) return VI_ERROR_INV_OBJECT;
        if (!name) return VI_ERROR_INV_PARAMETER;
        const auto parsed = ParseResourceName(name);
        if (!parsed) return Fail(VI_ERROR_INV_RSRC_NAME, std::string("\"") + name + "\" is not a resource name");
        if (intfType) *intfType = parsed->InterfaceType();
        if (intfNum) *intfNum = parsed->board;
        CopyText(rsrcClass, parsed->ClassName());
        CopyText(expandedName, parsed->Canonical());
        // No aliases exist, so this is always "".
        CopyText(aliasIfExists, "");
        return VI_SUCCESS;
    });
}

// Outputs are cleared first, and once the manager is valid the result is always
// VI_ERROR_RSRC_NFOUND.
ViStatus viFindRsrc(ViSession rm, ViConstString expr, ViFindList* list, ViUInt32* count, ViChar desc[]) {
    return Guarded([&]() -> ViStatus {
        if (list) *list = VI_NULL;
        if (count) *count = 0;
        CopyText(desc, "");
        if (!Table().IsManager(rm)) return VI_ERROR_INV_OBJECT;
        // LAN instruments are not discovered; name them by address.
        return Fail(VI_ERROR_RSRC_NFOUND, std::string("no resources match \"") + (expr ? expr : "") + "\"");
    });
}

// There is never a list to walk, so this always reports not found.
ViStatus viFindNext(ViFindList, ViChar desc[]) {
    CopyText(desc, "");
    return VI_ERROR_RSRC_NFOUND;
}

ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* retCount) {
    // retCount is zeroed before the session lookup, so it reads 0 even on VI_ERROR_INV_OBJECT. A
    // null buf is allowed only when count is 0.
    if (retCount) *retCount = 0;
    if (!buf && count) return VI_ERROR_INV_PARAMETER;
    return WithSession(vi, [&](Session& s) { return s.Read(buf, count, retCount); });
}

ViStatus viBufRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* retCount) {
    return viRead(vi, buf, count, retCount);
}

ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* retCount) {
    // Same rules as viRead: the count is reset first, and null data is allowed only for a
    // zero-length write.
    if (retCount) *retCount = 0;
    if (!buf && count) return VI_ERROR_INV_PARAMETER;
    return WithSession(vi, [&](Session& s) { return s.Write(buf, count, retCount); });
}

ViStatus viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* retCount) {
    return viWrite(vi, buf, count, retCount);
}

ViStatus viVPrintf(ViSession vi, ViConstString format, va_list args) {
    if (!format) return VI_ERROR_INV_PARAMETER;
    return WithSession(vi, [&](Session& s) { return s.Printf(format, args); });
}

// The arguments are collected here and passed as a va_list to viVPrintf, which does the checks and
// the dispatch.
ViStatus viPrintf(ViSession vi, ViConstString format, ...) {
    va_list args;
    va_start(args, format);
    const ViStatus s = viVPrintf(vi, format, args);
    va_end(args);
    return s;
}

ViStatus viVScanf(ViSession vi, ViConstString format, va_list args) {
    if (!format) return VI_ERROR_INV_PARAMETER;
    return WithSession(vi, [&](Session& s) { return s.Scanf(format, args); });
}

ViStatus viScanf(ViSession vi, ViConstString format, ...) {
    va_list args;
    va_start(args, format);
    const ViStatus s = viVScanf(vi, format, args);
    va_end(args);
    return s;
}

ViStatus viFlush(ViSession vi, ViUInt16 mask) {
    return WithSession(vi, [&](Session& s) { return s.Flush(mask); });
}

ViStatus viClear(ViSession vi) {
    return WithSession(vi, [&](Session& s) { return s.Clear(); });
}

ViStatus viReadSTB(ViSession vi, ViUInt16* status) {
    return WithSession(vi, [&](Session& s) { return s.ReadStatusByte(status); });
}

ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    // On a manager, only the time-out attribute is accepted. It returns success without storing
    // anything.
    if (Table().IsManager(object)) return attribute == VI_ATTR_TMO_VALUE ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    return WithSession(object, [&](Session& s) { return s.SetAttribute(attribute, value); });
}

// Managers are not in the session table, so reading an attribute from a manager handle gives
// VI_ERROR_INV_OBJECT.
ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return WithSession(object, [&](Session& s) { return s.GetAttribute(attribute, value); });
}

// The object is ignored. The detail comes from ErrorDetail for this status, and the combined text
// is cut to fit by CopyText.
ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
    return Guarded([&]() -> ViStatus {
        if (!desc) return VI_ERROR_INV_PARAMETER;
        std::string text = StatusText(status);
        const std::string detail = ErrorDetail(status);
        if (!detail.empty()) text += " " + detail;
        CopyText(desc, text);
        return VI_SUCCESS;
    });
}

ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode) {
    // Modes above VI_GPIB_REN_ADDRESS_GTL are rejected before any session lookup.
    if (mode > VI_GPIB_REN_ADDRESS_GTL) return VI_ERROR_INV_PARAMETER;
    return WithSession(vi, [&](Session& s) -> ViStatus {
        // Only the two go-to-local modes reach the transport. The others succeed without any I/O.
        if (mode == VI_GPIB_REN_ADDRESS_GTL || mode == VI_GPIB_REN_DEASSERT_GTL) return s.GoToLocal();
        return VI_SUCCESS;
    });
}

// Events are never delivered, so this only checks that the handle is a session.
ViStatus viDisableEvent(ViSession vi, ViEventType, ViUInt16) {
    return WithSession(vi, [](Session&) { return VI_SUCCESS; });
}

ViStatus viDiscardEvents(ViSession vi, ViEventType, ViUInt16) {
    return WithSession(vi, [](Session&) { return VI_SUCCESS; });
}

// No locking takes place. The access key is emptied and a valid session succeeds.
ViStatus viLock(ViSession vi, ViAccessMode, ViUInt32, ViConstString, ViChar accessKey[]) {
    CopyText(accessKey, "");
    return WithSession(vi, [](Session&) { return VI_SUCCESS; });
}

ViStatus viUnlock(ViSession vi) {
    return WithSession(vi, [](Session&) { return VI_SUCCESS; });
}

}  // extern "C"
