/*
 * Keeps the event sinks of one outgoing interface of an object and calls them when the object
 * raises an event. Advise stores an IDispatch reference to each sink under a cookie, Unadvise and
 * DisconnectAll give those references back, and Fire calls Invoke on every stored sink with the
 * event's arguments. The point keeps no reference count of its own: AddRef and Release go to the
 * container, so a reference to the point keeps its container alive. The mutex guards only the sink
 * list, and every call into a sink is made after it is unlocked.
 */
#include "connection_point.h"

#include <algorithm>

namespace orvane::automation {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, const IID& eventInterface)
    : container_(container), eventInterface_(eventInterface) {}

// Disconnecting here gives back every sink reference still stored.
ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

// Forwarding to the container means the point cannot be freed on its own while a client holds it.
ULONG ConnectionPoint::AddRef() { return container_->AddRef(); }
ULONG ConnectionPoint::Release() { return container_->Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = eventInterface_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = container_;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    IDispatch* dispatch = nullptr;
    // A sink that lacks the event interface is accepted through plain IDispatch; the reference
    // QueryInterface added is kept in sinks_ until Unadvise or DisconnectAll releases it.
    if (FAILED(sink->QueryInterface(eventInterface_, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
        dispatch = nullptr;
        if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
            return E_NOINTERFACE;  // the platform says CONNECT_E_CANNOTCONNECT; callers test FAILED
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const DWORD given = nextCookie_++;
    // When the counter wraps, zero is skipped, so after 0xFFFFFFFF the next cookie given is 1
    // rather than 0.
    if (nextCookie_ == 0) nextCookie_ = 1;
    sinks_.emplace_back(given, dispatch);
    *cookie = given;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    IDispatch* removed = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == cookie; });
        if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
        removed = it->second;
        sinks_.erase(it);
    }
    removed->Release();  // outside the lock: the sink may call back into this point
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(void** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

int ConnectionPoint::Fire(DISPID id, std::vector<VARIANT> args) {
    std::vector<IDispatch*> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        targets.reserve(sinks_.size());
        for (const auto& sink : sinks_) {
            // Each sink gets an extra reference, so an Unadvise made during the calls below cannot
            // free a sink that is still to be called.
            sink.second->AddRef();
            targets.push_back(sink.second);
        }
    }
    // Arguments arrive in call order and DISPPARAMS expects them from last to first, so {a, b} is
    // passed as {b, a}.
    std::reverse(args.begin(), args.end());
    int delivered = 0;
    for (IDispatch* sink : targets) {
        // Each sink gets its own copy: a sink may change what it was given.
        std::vector<VARIANT> copy(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            VariantInit(&copy[i]);
            VariantCopy(&copy[i], &args[i]);
        }
        DISPPARAMS params{copy.data(), nullptr, static_cast<UINT>(copy.size()), 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argError = 0;
        const HRESULT hr = sink->Invoke(id, IID_IUnknown, 0, DISPATCH_METHOD, &params, &result, &exception, &argError);
        // The count covers only sinks whose Invoke succeeded; a failing sink does not stop the
        // others from being called.
        if (SUCCEEDED(hr)) ++delivered;
        VariantClear(&result);
        // The strings a sink put into the exception record belong to the caller and are freed
        // here.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        for (VARIANT& v : copy) VariantClear(&v);
        sink->Release();
    }
    // Fire owns the variants it was given and clears them after the last sink has had its copy.
    for (VARIANT& v : args) VariantClear(&v);
    return delivered;
}

void ConnectionPoint::DisconnectAll() {
    std::vector<std::pair<DWORD, IDispatch*>> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping empties the list under the lock; the releases follow outside it, as in
        // Unadvise.
        released.swap(sinks_);
    }
    for (auto& sink : released) sink.second->Release();
}

bool ConnectionPoint::HasSinks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !sinks_.empty();
}

HRESULT FindPoint(const std::vector<ConnectionPoint*>& points, const IID& iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    for (ConnectionPoint* p : points) {
        // Returns the first point with that event interface, with a reference added for the
        // caller.
        if (p->EventInterface() == iid) {
            *point = p;
            p->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

}  // namespace orvane::automation
