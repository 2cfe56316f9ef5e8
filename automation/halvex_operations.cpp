// Files, connections, validation and the long operations.
#include <cstdio>
#include <cstring>
#include <memory>

#include "com_feedback.h"
#include "dravix/zef.h"
#include "halvex_server.h"
#include "refusal.h"
#include "text.h"
#include "zef_engine.h"

namespace orvane::halvex {

namespace {

// Maps the engine's result codes onto the status values clients receive. Any code not listed
// becomes Success, including success itself and any failure code added to the engine later.
LONG StatusOf(int code) {
    switch (code) {
        case ZefFrequencyOutOfRange: return FrequencyOutOfRange;
        case ZefBandwidthExceeded: return BandwidthExceeded;
        case ZefNoZeroPowerTone: return NoZeroPowerTone;
        case ZefSGOffline: return SGOffline;
        case ZefSGNoARB: return SGNoARB;
        case ZefSAOffline: return SAOffline;
        case ZefBusy: return Busy;
        default: return Success;
    }
}

constexpr const char* kNotSetupFile = " is an invalid file format.  The file format must have a .zef extension.";

// The name as a refusal shows it: a NUL in it made visible.
std::string Shown(const std::string& name) {
    // Each NUL becomes the two characters backslash and 0, so a name holding a NUL is shown whole
    // instead of being cut at the NUL in the message.
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// Tests existence by opening for binary read and closing at once; a file that exists but cannot be
// opened counts as unreadable.
bool Readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A name the engine can take: with ".zef" somewhere in it and no NUL (which
// would make it name another file).
bool SetupFileName(const std::string& name) {
    // ".zef" may sit anywhere, so "x.zef.bak" passes. The NUL test matters because c_str() would
    // end the path there: "real\0.zef" contains ".zef" but would pass only "real".
    return name.find(".zef") != std::string::npos && name.find('\0') == std::string::npos;
}

// Owns an IO record from ZefGetSAIO or ZefGetSGIO and frees it with ZefFreeIOConfig when the scope
// ends, on every return path. Copying is deleted so one record is never freed twice.
struct IORecord {
    ZefIOConfig* record;
    explicit IORecord(ZefIOConfig* r) : record(r) {}
    ~IORecord() { ZefFreeIOConfig(record); }
    IORecord(const IORecord&) = delete;
    IORecord& operator=(const IORecord&) = delete;
};

ZefIOConfig Gpib(SHORT board, SHORT primary, SHORT secondary) {
    // Value-initialized so every field not set below is zero.
    ZefIOConfig c{};
    c.kind = ZefIOGPIB;
    c.address.gpib.board = board;
    c.address.gpib.primary = primary;
    c.address.gpib.secondary = secondary;
    return c;
}

// A LAN record for `address`; false when the text does not fit the record.
bool Lan(const std::string& address, ZefIOConfig& c) {
    // The size must stay below ZEF_HOST_SIZE so a zero byte is left to end the host text in the
    // record. An embedded NUL is refused because it would cut the address short.
    if (address.size() >= ZEF_HOST_SIZE || address.find('\0') != std::string::npos) return false;
    // Reset before the copy so the terminator and all unused bytes of the host text are zero.
    c = ZefIOConfig{};
    c.kind = ZefIOLAN;
    std::memcpy(c.address.host, address.data(), address.size());
    return true;
}

// Shared by SetGpib and Detect, so the ranges are checked before any instrument is contacted:
// board 0 through 8, primary and secondary 0 through 31, all inclusive.
HRESULT GpibChecks(const char* method, SHORT board, SHORT primary, SHORT secondary) {
    if (board < 0 || board > 8)
        return Refuse(Text("%d is an invalid value for board in the method %s.\nValid range is from 0 through 8.", board,
                           method));
    if (primary < 0 || primary > 31)
        return Refuse(Text("%d is an invalid value for the primary address in the method %s.\nValid range is from 0 "
                           "through 31.",
                           primary, method));
    if (secondary < 0 || secondary > 31)
        return Refuse(Text("%d is an invalid value for the secondary address in the method %s.\nValid range is from "
                           "0 through 31.",
                           secondary, method));
    return S_OK;
}

// These three pick the analyzer (SA) or generator (SG) form of each engine call, so one helper
// serves both instruments.
bool DetectOn(bool analyzer, const ZefIOConfig& c) { return analyzer ? ZefDetectSA(&c) : ZefDetectSG(&c); }
void Use(bool analyzer, const ZefIOConfig& c) { analyzer ? ZefSetSAIO(&c) : ZefSetSGIO(&c); }
ZefIOConfig* InUse(bool analyzer) { return analyzer ? ZefGetSAIO() : ZefGetSGIO(); }

}  // namespace

// ---------------------------------------------------------------- files

HRESULT CHalvexServer::FileNew() {
    ZefNewFile();
    return S_OK;
}

HRESULT CHalvexServer::FileSave(BSTR filename) {
    const std::string name = automation::BstrText(filename);
    if (!SetupFileName(name)) return Refuse(Shown(name) + kNotSetupFile);
    // A failed save is refused even when an older file of that name still reads.
    if (!ZefSaveFile(name.c_str()) || !Readable(name))
        return Refuse(name + " was not saved.  Check to see if a valid filename was input.");
    return S_OK;
}

HRESULT CHalvexServer::FileOpen(BSTR filename) {
    const std::string name = automation::BstrText(filename);
    if (!SetupFileName(name)) return Refuse(Shown(name) + kNotSetupFile);
    // Checked before loading, so a missing file gets its own message rather than the engine's last
    // error.
    if (!Readable(name)) return Refuse(name + " cannot be opened.  Check to see if the file exists.");
    // A file that reads but is no setup is refused too, with the reason.
    if (!ZefLoadFile(name.c_str())) return Refuse(name + " was not loaded: " + ZefGetLastError() + ".");
    return S_OK;
}

// ---------------------------------------------------------------- connections

HRESULT CHalvexServer::GetGpib(bool analyzer, SHORT* board, SHORT* primary, SHORT* secondary) {
    if (!board || !primary || !secondary) return E_POINTER;
    const IORecord c(InUse(analyzer));
    // A null record or a LAN connection leaves the outputs untouched and returns S_FALSE. The
    // record is freed on every return through IORecord.
    if (!c.record || c.record->kind == ZefIOLAN) return S_FALSE;
    *board = c.record->address.gpib.board;
    *primary = c.record->address.gpib.primary;
    *secondary = c.record->address.gpib.secondary;
    return S_OK;
}

HRESULT CHalvexServer::SetGpib(bool analyzer, const char* method, SHORT board, SHORT primary, SHORT secondary) {
    if (const HRESULT hr = GpibChecks(method, board, primary, secondary); FAILED(hr)) return hr;
    const ZefIOConfig c = Gpib(board, primary, secondary);
    // The address is probed before it is stored, so a failed probe leaves the connection in use
    // unchanged.
    if (!DetectOn(analyzer, c))
        return Refuse(Text("Unable to establish a connection with the input GPIB properties in the method %s.", method));
    Use(analyzer, c);
    return S_OK;
}

HRESULT CHalvexServer::GetTcpip(bool analyzer, BSTR* address) {
    if (!address) return E_POINTER;
    const IORecord c(InUse(analyzer));
    if (!c.record || c.record->kind != ZefIOLAN) return S_FALSE;
    // strnlen bounds the read to ZEF_HOST_SIZE bytes in case no zero byte ends the host text.
    const size_t length = strnlen(c.record->address.host, ZEF_HOST_SIZE);
    *address = automation::NewBstr(std::string(c.record->address.host, length));
    return *address ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHalvexServer::SetTcpip(bool analyzer, const char* method, BSTR address) {
    const std::string text = automation::BstrText(address);
    ZefIOConfig c;
    // Both failures share one message: an address too long for the record, or holding a NUL, is
    // reported like one that does not answer.
    if (!Lan(text, c) || !DetectOn(analyzer, c))
        return Refuse(text + " is an invalid address in the method " + method + ".  Unable to establish a connection");
    Use(analyzer, c);
    return S_OK;
}

HRESULT CHalvexServer::Detect(bool analyzer, const char* method, SHORT board, SHORT primary, SHORT secondary,
                              VARIANT_BOOL* found) {
    if (!found) return E_POINTER;
    // Detect only probes; unlike SetGpib it never calls Use, so the connection in use stays.
    if (const HRESULT hr = GpibChecks(method, board, primary, secondary); FAILED(hr)) return hr;
    *found = Out(DetectOn(analyzer, Gpib(board, primary, secondary)));
    return S_OK;
}

HRESULT CHalvexServer::DetectTcpip(bool analyzer, BSTR address, VARIANT_BOOL* found) {
    if (!found) return E_POINTER;
    ZefIOConfig c;
    // An address too long for the record cannot answer.
    *found = Out(Lan(automation::BstrText(address), c) && DetectOn(analyzer, c));
    return S_OK;
}

HRESULT CHalvexServer::InterfaceType(bool analyzer, LONG* value) {
    if (!value) return E_POINTER;
    // With no record, the type reads as GPIBInterface, while the Get methods return S_FALSE for
    // the same case.
    const IORecord c(InUse(analyzer));
    *value = c.record && c.record->kind == ZefIOLAN ? TCPIPInterface : GPIBInterface;
    return S_OK;
}

HRESULT CHalvexServer::SAGPIBPropertiesGet(SHORT* board, SHORT* primary, SHORT* secondary) {
    return GetGpib(true, board, primary, secondary);
}
HRESULT CHalvexServer::SAGPIBPropertiesSet(SHORT board, SHORT primary, SHORT secondary) {
    return SetGpib(true, "SAGPIBPropertiesSet", board, primary, secondary);
}
HRESULT CHalvexServer::SGGPIBPropertiesGet(SHORT* board, SHORT* primary, SHORT* secondary) {
    return GetGpib(false, board, primary, secondary);
}
HRESULT CHalvexServer::SGGPIBPropertiesSet(SHORT board, SHORT primary, SHORT secondary) {
    return SetGpib(false, "SGGPIBPropertiesSet", board, primary, secondary);
}
HRESULT CHalvexServer::SATCPIPPropertiesGet(BSTR* address) { return GetTcpip(true, address); }
HRESULT CHalvexServer::SATCPIPPropertiesSet(BSTR address) { return SetTcpip(true, "SATCPIPPropertiesSet", address); }
HRESULT CHalvexServer::SGTCPIPPropertiesGet(BSTR* address) { return GetTcpip(false, address); }
HRESULT CHalvexServer::SGTCPIPPropertiesSet(BSTR address) { return SetTcpip(false, "SGTCPIPPropertiesSet", address); }
HRESULT CHalvexServer::get_SAInterfaceType(LONG* value) { return InterfaceType(true, value); }
HRESULT CHalvexServer::get_SGInterfaceType(LONG* value) { return InterfaceType(false, value); }
HRESULT CHalvexServer::SATCPIPDetect(BSTR address, VARIANT_BOOL* found) { return DetectTcpip(true, address, found); }
HRESULT CHalvexServer::SAGPIBDetect(SHORT board, SHORT primary, SHORT secondary, VARIANT_BOOL* found) {
    return Detect(true, "SAGPIBDetect", board, primary, secondary, found);
}
HRESULT CHalvexServer::SGTCPIPDetect(BSTR address, VARIANT_BOOL* found) { return DetectTcpip(false, address, found); }
HRESULT CHalvexServer::SGGPIBDetect(SHORT board, SHORT primary, SHORT secondary, VARIANT_BOOL* found) {
    return Detect(false, "SGGPIBDetect", board, primary, secondary, found);
}

// ---------------------------------------------------------------- operations

HRESULT CHalvexServer::get_CanPlay(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = Out(true);
    return S_OK;
}
HRESULT CHalvexServer::get_CanCorrect(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = Out(ZefCanCorrect());
    return S_OK;
}
HRESULT CHalvexServer::get_CanVerify(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = Out(ZefCanVerify());
    return S_OK;
}

HRESULT CHalvexServer::ValidateSetup(VARIANT_BOOL checkSA, LONG* status) {
    // The check's result comes back only through status; the call returns S_OK whenever the
    // pointer is valid.
    if (!status) return E_POINTER;
    *status = StatusOf(ZefValidateSetup(In(checkSA)));
    return S_OK;
}

HRESULT CHalvexServer::Cancel() {
    ZefCancel();
    return S_OK;
}

HRESULT CHalvexServer::Start(int operation, VARIANT_BOOL synchronous, LONG* status) {
    if (!status) return E_POINTER;
    // Indexed by the operation's integer value, so the three texts must stay in step with the
    // values of kPlay, kCorrect and kVerify.
    static const char* const kBusyText[] = {
        "The system is unable to play because another operation is currently running.",
        "The system is unable to correct because another operation is currently running.",
        "The system is unable to verify because another operation is currently running.",
    };
    const auto engine = api::CurrentEngine();
    // With no engine, status is set to SGOffline as well as refusing, so a client that reads only
    // status still sees a failure.
    if (!engine) {
        *status = SGOffline;
        return Refuse("The engine has been shut down.");
    }
    const auto which = static_cast<Engine::Operation>(operation);
    // Claims the busy flag, validates (a refusal fires Complete on this thread
    // before returning) and starts the worker; with `synchronous`, waits for it.
    *status = StatusOf(engine->Start(which, std::make_unique<COMFeedback>(this), In(synchronous)));
    // Only Busy is refused. Other failures, such as SGOffline, return S_OK with the status set, so
    // clients must read status.
    if (*status == Busy) return Refuse(kBusyText[operation]);
    return S_OK;
}

HRESULT CHalvexServer::Play(VARIANT_BOOL synchronous, LONG* status) {
    // Play, Correct and Verify differ only in the operation they pass to Start.
    return Start(static_cast<int>(Engine::Operation::kPlay), synchronous, status);
}
HRESULT CHalvexServer::Correct(VARIANT_BOOL synchronous, LONG* status) {
    return Start(static_cast<int>(Engine::Operation::kCorrect), synchronous, status);
}
HRESULT CHalvexServer::Verify(VARIANT_BOOL synchronous, LONG* status) {
    return Start(static_cast<int>(Engine::Operation::kVerify), synchronous, status);
}

}  // namespace orvane::halvex
