#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "orvane_automation.h"

namespace orvane::automation {

// One outgoing (event) interface of an object: any number of sinks, each with a
// cookie. Firing copies the sink list under the lock and calls each sink
// without holding it, so a sink may advise or unadvise from inside an event; a
// sink that fails is skipped. References to the point are references to its
// container (the object that owns it).
class ConnectionPoint : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* container, const IID& eventInterface);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    // IUnknown
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IConnectionPoint
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(void** connections) override;

    // Calls every sink's Invoke(id, DISPATCH_METHOD) with `args` in declared
    // order (they are passed reversed, as dispatch arguments go) and frees them
    // afterwards. Returns the
    // number of sinks that took the event.
    int Fire(DISPID id, std::vector<VARIANT> args = {});
    // Releases every sink (the object is going away).
    void DisconnectAll();
    bool HasSinks() const;
    const IID& EventInterface() const { return eventInterface_; }

private:
    IConnectionPointContainer* container_;
    IID eventInterface_;
    mutable std::mutex mutex_;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
    DWORD nextCookie_ = 1;
};

// IConnectionPointContainer::FindConnectionPoint over an object's points.
HRESULT FindPoint(const std::vector<ConnectionPoint*>& points, const IID& iid, IConnectionPoint** point);

}  // namespace orvane::automation
