"""Scripting for Orvane automation objects.

    import orvane_automation as oa
    server = oa.Dispatch("Halvex.HalvexServer")
    server.ToneCount = 8                 # properties are attributes
    power = server.TonePower(3)          # parameterised properties are calls
    server.SetTonePower(3, -10.0)        # ... and SetX(...) puts them
    ok, text = server.SomeMethod(1)      # [out] parameters come back as results

    class Handler:
        def OnComplete(self, outcome):   # runs on the thread that fires the event
            print("done", outcome)
    server = oa.DispatchWithEvents("Halvex.HalvexServer", Handler)

A refusal raises AutomationError, carrying the result code, the object's error
description and its source. help(obj) and dir(obj) list the object's members.
"""

import atexit
import ctypes
import inspect
import sys
import threading
import traceback
import weakref
from ctypes import POINTER, byref, c_int32, c_uint16, c_uint32, c_void_p

from . import _abi
from ._abi import (DISP_E_BADPARAMCOUNT, DISP_E_EXCEPTION, DISP_E_MEMBERNOTFOUND, DISPATCH_METHOD,
                   DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPID_PROPERTYPUT, DISPPARAMS, EXCEPINFO, GUID,
                   HRESULT, S_OK, VARIANT, VT_BYREF, VT_VARIANT)

__all__ = ["AutomationError", "Dispatch", "DispatchWithEvents", "WithEvents", "CLSID"]

CLSCTX_INPROC_SERVER = 1
KIND_METHOD, KIND_GET, KIND_PUT = 1, 2, 4


class AutomationError(Exception):
    """A call refused by an automation object (or by the platform)."""

    def __init__(self, hresult, description, source=None):
        super().__init__(hresult, description, source)
        self.hresult = hresult
        self.description = description
        self.source = source

    def __str__(self):
        where = "%s: " % self.source if self.source else ""
        return "%s%s (0x%08X)" % (where, self.description, self.hresult & 0xFFFFFFFF)


def _check(hr, what, source=None):
    if hr >= 0:
        return hr
    info = _abi.take_error_info()
    if info and info[0]:
        raise AutomationError(hr, info[0], info[1] or source)
    raise AutomationError(hr, "%s: %s" % (what, _abi.MESSAGES.get(hr, "the call failed")), source)


def CLSID(progid_or_clsid):
    """The class id of a ProgID or of GUID text, from the class registry."""
    clsid = GUID()
    _check(_abi.CLSIDFromString(_abi.olestr(progid_or_clsid), byref(clsid)), "no class %r" % progid_or_clsid)
    return clsid


# --- members -------------------------------------------------------------------------------------------------

class _Param:
    __slots__ = ("direction", "vt", "name")

    def __init__(self, direction, vt, name):
        self.direction, self.vt, self.name = direction, vt, name

    def __repr__(self):
        return "%s %s" % (_abi.TYPE_NAMES.get(self.vt, "vt%d" % self.vt), self.name)


class _Entry:
    """One row of an object's member table."""
    __slots__ = ("name", "dispid", "kind", "params", "help")

    def __init__(self, name, dispid, kind, params, help_text):
        self.name, self.dispid, self.kind, self.params, self.help = name, dispid, kind, params, help_text

    def inputs(self):
        return [p for p in self.params if p.direction == "in"]

    def outputs(self):
        return [p for p in self.params if p.direction != "in"]

    def signature(self, name=None):
        text = "%s(%s)" % (name or self.name, ", ".join(repr(p) for p in self.inputs()))
        outs = self.outputs()
        if outs:
            shown = ", ".join(repr(p) for p in outs)
            text += " -> " + (shown if len(outs) == 1 else "(%s)" % shown)
        return text


def _read_directory(pointer, iid=None):
    """The member table of an object's default interface (or of `iid`), or None
    when the object keeps no directory."""
    hr, directory = _abi.query_interface(pointer, _abi.IID_IMemberDirectory)
    if hr < 0 or not directory:
        return None
    try:
        iid_arg = byref(iid) if iid is not None else None
        count = c_uint32()
        _check(_abi.vcall(directory, 4, HRESULT, [POINTER(GUID), POINTER(c_uint32)], iid_arg, byref(count)),
               "cannot list the members")
        entries = []
        for index in range(count.value):
            name, params, help_text = c_void_p(), c_void_p(), c_void_p()
            dispid, kind = c_int32(), c_uint32()
            _check(_abi.vcall(directory, 5, HRESULT,
                              [POINTER(GUID), c_uint32, POINTER(c_void_p), POINTER(c_int32), POINTER(c_uint32),
                               POINTER(c_void_p), POINTER(c_void_p)],
                              iid_arg, index, byref(name), byref(dispid), byref(kind), byref(params),
                              byref(help_text)), "cannot read member %d" % index)
            parsed = []
            for line in _abi.bstr_text(params.value).splitlines():
                direction, vt, pname = line.split(" ", 2)
                parsed.append(_Param(direction, int(vt), pname))
            entries.append(_Entry(_abi.bstr_text(name.value), dispid.value, kind.value, parsed,
                                  _abi.bstr_text(help_text.value)))
            for b in (name, params, help_text):
                _abi.SysFreeString(b.value)
        return entries
    finally:
        _abi.release(directory)


def _event_interface(pointer):
    hr, directory = _abi.query_interface(pointer, _abi.IID_IMemberDirectory)
    if hr < 0 or not directory:
        return None
    try:
        iid = GUID()
        if _abi.vcall(directory, 3, HRESULT, [POINTER(GUID)], byref(iid)) < 0 or iid == GUID():
            return None
        return iid
    finally:
        _abi.release(directory)


# --- calls ---------------------------------------------------------------------------------------------------

_INVOKE_ARGS = [c_int32, POINTER(GUID), c_uint32, c_uint16, POINTER(DISPPARAMS), POINTER(VARIANT),
                POINTER(EXCEPINFO), POINTER(c_uint32)]


def _pointer_of(value):
    return value._ptr if isinstance(value, CDispatch) else None


def _invoke(pointer, dispid, flags, values, outputs=0, put=False, name="member", param_names=()):
    """Invokes `dispid` with `values` (in declared order) followed by `outputs`
    [out] slots; returns the result and the [out] values. For a put the last
    value is the named DISPID_PROPERTYPUT argument."""
    count = len(values) + outputs
    args = (VARIANT * max(count, 1))()
    holders = (VARIANT * max(outputs, 1))()
    try:
        # Declared order reversed: the last parameter first. A put's value is
        # the named argument and goes first of all.
        order = list(range(count))
        if put:
            order = [count - 1] + list(reversed(range(count - 1)))
        else:
            order.reverse()
        for slot, declared in enumerate(order):
            if declared < len(values):
                _abi.set_variant(args[slot], values[declared], _pointer_of)
            else:
                holder = holders[declared - len(values)]
                args[slot].vt = VT_BYREF | VT_VARIANT
                args[slot].value.pointer = ctypes.addressof(holder)
        named = c_int32(DISPID_PROPERTYPUT)
        params = DISPPARAMS(args, ctypes.pointer(named) if put else None, count, 1 if put else 0)
        result = VARIANT()
        exception = EXCEPINFO()
        arg_error = c_uint32(0xFFFFFFFF)
        hr = _abi.vcall(pointer, 6, HRESULT, _INVOKE_ARGS, dispid, byref(_abi.IID_IUnknown), 0x0400, flags,
                        byref(params), byref(result), byref(exception), byref(arg_error))
        if hr == DISP_E_EXCEPTION:
            description = _abi.bstr_text(exception.bstrDescription)
            source = _abi.bstr_text(exception.bstrSource) or None
            for b in (exception.bstrSource, exception.bstrDescription, exception.bstrHelpFile):
                _abi.SysFreeString(b)
            raise AutomationError(exception.scode or hr, description or "%s failed" % name, source)
        if hr < 0:
            what = name
            if arg_error.value < count:
                declared = order[arg_error.value]
                label = param_names[declared] if declared < len(param_names) else "#%d" % (declared + 1)
                what = "%s, argument %s" % (name, label)
            _check(hr, what)
        try:
            returned = _abi.get_variant(result, _wrap_borrowed)
            outs = [_abi.get_variant(holders[i], _wrap_borrowed) for i in range(outputs)]
        finally:
            _abi.VariantClear(byref(result))
        return returned, outs
    finally:
        for i in range(count):
            if not (args[i].vt & VT_BYREF):
                _abi.VariantClear(byref(args[i]))
        for i in range(outputs):
            _abi.VariantClear(byref(holders[i]))


def _call_entry(obj, entry, flags, args, kwargs, put=False):
    inputs = entry.inputs()
    if len(args) > len(inputs):
        raise TypeError("%s takes %d argument%s (%d given)" % (entry.signature(), len(inputs),
                                                               "" if len(inputs) == 1 else "s", len(args)))
    values = list(args) + [_MISSING] * (len(inputs) - len(args))
    for key, value in kwargs.items():
        index = next((i for i, p in enumerate(inputs) if p.name.lower() == key.lower()), None)
        if index is None:
            raise TypeError("%s has no parameter %r" % (entry.signature(), key))
        if values[index] is not _MISSING:
            raise TypeError("%s got two values for %r" % (entry.signature(), key))
        values[index] = value
    missing = [inputs[i].name for i, v in enumerate(values) if v is _MISSING]
    if missing:
        raise TypeError("%s is missing %s" % (entry.signature(), ", ".join(missing)))
    outs = [p for p in entry.params if p.direction == "out"]
    has_retval = any(p.direction == "retval" for p in entry.params)
    returned, out_values = _invoke(obj._ptr, entry.dispid, flags, values, len(outs), put, entry.name,
                                   [p.name for p in inputs] + [p.name for p in outs])
    results = ([returned] if has_retval else []) + out_values
    if not results:
        return None
    return results[0] if len(results) == 1 else tuple(results)


_MISSING = object()


# --- objects -------------------------------------------------------------------------------------------------

class CDispatch:
    """An automation object. Members are attributes of its class, built from the
    object's member table."""

    _entries = ()

    def __del__(self):
        connection = self.__dict__.get("_events")
        if connection is not None:
            connection.disconnect()
        pointer = self.__dict__.pop("_ptr", None)
        if pointer and _abi is not None and _abi.lib is not None:
            try:
                _abi.release(pointer)
            except Exception:
                pass

    def __repr__(self):
        return "<automation object %s at 0x%x>" % (type(self).__name__, self.__dict__.get("_ptr") or 0)


class CLateDispatch(CDispatch):
    """An object without a member table: names are resolved as they are used."""

    def _dispid(self, name):
        text = _abi.olestr(name)
        names = (c_void_p * 1)(ctypes.addressof(text))
        dispid = c_int32()
        hr = _abi.vcall(self._ptr, 5, HRESULT, [POINTER(GUID), POINTER(c_void_p), c_uint32, c_uint32,
                                                POINTER(c_int32)],
                        byref(_abi.IID_IUnknown), names, 1, 0x0400, byref(dispid))
        if hr < 0:
            raise AttributeError("the object has no member %r" % name)
        return dispid.value

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        dispid = self._dispid(name)
        try:
            return _invoke(self._ptr, dispid, DISPATCH_PROPERTYGET, [], name=name)[0]
        except AutomationError as e:
            if e.hresult not in (DISP_E_BADPARAMCOUNT, DISP_E_MEMBERNOTFOUND, -0x7FFDFFF1):
                raise

        def call(*args):
            return _invoke(self._ptr, dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, list(args), name=name)[0]
        return call

    def __setattr__(self, name, value):
        if name.startswith("_"):
            object.__setattr__(self, name, value)
            return
        _invoke(self._ptr, self._dispid(name), DISPATCH_PROPERTYPUT, [value], put=True, name=name)


def _read_only(name):
    def refuse(self, value):
        raise AttributeError("%s is read-only" % name)
    return refuse


def _bound(entry, name, flags, put=False):
    """A Python method calling one member, with the member's signature and help."""
    def call(self, *args, **kwargs):
        return _call_entry(self, entry, flags, args, kwargs, put)
    call.__name__ = call.__qualname__ = name
    call.__doc__ = "%s\n\n%s" % (entry.signature(name), entry.help)
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    parameters += [inspect.Parameter(p.name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for p in entry.inputs()]
    call.__signature__ = inspect.Signature(parameters)
    return call


def _member_class(entries, class_name):
    """A class with one Python member per automation member."""
    groups = {}
    for entry in entries:
        groups.setdefault(entry.name, {})[entry.kind] = entry
    namespace = {"_entries": tuple(entries), "__doc__": "Automation object %s." % class_name}
    for name, kinds in groups.items():
        method, get, put = kinds.get(KIND_METHOD), kinds.get(KIND_GET), kinds.get(KIND_PUT)
        if method is not None:
            namespace[name] = _bound(method, name, DISPATCH_METHOD)
            continue
        parameterised = any(e.inputs()[:-1] if e.kind == KIND_PUT else e.inputs() for e in (get, put) if e)
        if parameterised:
            if get is not None:
                namespace[name] = _bound(get, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD)
            if put is not None:
                namespace["Set" + name] = _bound(put, "Set" + name, DISPATCH_PROPERTYPUT, put=True)
            continue

        def fget(self, _entry=get):
            return _call_entry(self, _entry, DISPATCH_PROPERTYGET, (), {})

        def fset(self, value, _entry=put):
            _call_entry(self, _entry, DISPATCH_PROPERTYPUT, (value,), {}, put=True)
        shown = get or put
        kind = _abi.TYPE_NAMES.get((get.outputs()[0].vt if get and get.outputs() else
                                    put.inputs()[-1].vt if put and put.inputs() else 0), "value")
        access = "read/write" if get and put else "read-only" if get else "write-only"
        namespace[name] = property(fget if get else None, fset if put else _read_only(name),
                                   doc="%s (%s, %s)\n\n%s" % (name, kind, access, shown.help))
    return type(class_name, (CDispatch,), namespace)


_class_cache = {}
_class_lock = threading.Lock()


def _class_for(pointer, key):
    with _class_lock:
        cls = _class_cache.get(key) if key else None
    if cls is not None:
        return cls
    entries = _read_directory(pointer)
    if entries is None:
        return CLateDispatch
    name = "".join(c if c.isalnum() else "_" for c in (key or "Object").split("{")[0] or "Object")
    cls = _member_class(entries, name or "Object")
    if key:
        with _class_lock:
            _class_cache[key] = cls
    return cls


def _make(pointer, cls):
    """Wraps an IDispatch pointer whose reference the wrapper takes over."""
    obj = object.__new__(cls)
    obj.__dict__["_ptr"] = pointer
    return obj


def _wrap_borrowed(pointer):
    hr, dispatch = _abi.query_interface(pointer, _abi.IID_IDispatch)
    if hr < 0 or not dispatch:
        return None
    return _make(dispatch, _class_for(dispatch, None))


def Dispatch(progid_or_clsid):
    """Creates the registered object named by a ProgID ("Halvex.HalvexServer")
    or by its CLSID text, and returns it for scripting."""
    if isinstance(progid_or_clsid, CDispatch):
        return progid_or_clsid
    clsid = CLSID(progid_or_clsid) if isinstance(progid_or_clsid, str) else progid_or_clsid
    out = c_void_p()
    _check(_abi.CoCreateInstance(byref(clsid), None, CLSCTX_INPROC_SERVER, byref(_abi.IID_IDispatch), byref(out)),
           "cannot create %s" % progid_or_clsid)
    key = progid_or_clsid if isinstance(progid_or_clsid, str) else str(clsid)
    return _make(out.value, _class_for(out.value, key + str(clsid)))


# --- events --------------------------------------------------------------------------------------------------

_QI = ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(GUID), POINTER(c_void_p))
_REF = ctypes.CFUNCTYPE(c_uint32, c_void_p)
_TYPE_INFO_COUNT = ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(c_uint32))
_TYPE_INFO = ctypes.CFUNCTYPE(HRESULT, c_void_p, c_uint32, c_uint32, POINTER(c_void_p))
_IDS = ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(GUID), POINTER(c_void_p), c_uint32, c_uint32, POINTER(c_int32))
_INVOKE = ctypes.CFUNCTYPE(HRESULT, c_void_p, *_INVOKE_ARGS)

_live_sinks = set()
_live_lock = threading.Lock()


class _SinkStruct(ctypes.Structure):
    _fields_ = [("lpVtbl", c_void_p)]


class _EventSink:
    """An IDispatch implemented here: the object calls it for each event and it
    calls the handler's On<Event> method, on the firing thread."""

    def __init__(self, target, event_iid, events):
        self._target = weakref.ref(target)
        self._iid = event_iid
        self._names = {e.dispid: e.name for e in events}
        self._references = 1
        self._lock = threading.Lock()
        self._functions = [_QI(self._query_interface), _REF(self._add_ref), _REF(self._release),
                           _TYPE_INFO_COUNT(self._type_info_count), _TYPE_INFO(self._type_info),
                           _IDS(self._ids), _INVOKE(self._invoke)]
        self._table = (c_void_p * len(self._functions))(*[ctypes.cast(f, c_void_p) for f in self._functions])
        self._struct = _SinkStruct(ctypes.addressof(self._table))
        self.address = ctypes.addressof(self._struct)
        with _live_lock:
            _live_sinks.add(self)

    def _query_interface(self, this, iid, out):
        if not out:
            return _abi.E_POINTER
        wanted = iid[0]
        if wanted == _abi.IID_IUnknown or wanted == _abi.IID_IDispatch or wanted == self._iid:
            out[0] = self.address
            self._add_ref(this)
            return S_OK
        out[0] = None
        return _abi.E_NOINTERFACE

    def _add_ref(self, this):
        with self._lock:
            self._references += 1
            return self._references

    def _release(self, this):
        with self._lock:
            self._references -= 1
            left = self._references
        if left == 0:
            with _live_lock:
                _live_sinks.discard(self)
        return left

    def _type_info_count(self, this, count):
        if count:
            count[0] = 0
        return S_OK

    def _type_info(self, this, index, lcid, info):
        return _abi.E_NOTIMPL

    def _ids(self, this, iid, names, count, lcid, ids):
        return _abi.E_NOTIMPL

    def _invoke(self, this, dispid, iid, lcid, flags, params, result, exception, arg_error):
        try:
            target = self._target()
            name = self._names.get(dispid)
            if target is None or name is None:
                return S_OK
            handler = getattr(target, "On" + name, None)
            if handler is None:
                return S_OK
            args = []
            if params:
                p = params[0]
                args = [_abi.get_variant(p.rgvarg[i], _wrap_borrowed) for i in reversed(range(p.cArgs))]
            handler(*args)
            return S_OK
        except BaseException:
            traceback.print_exc(file=sys.stderr)
            return _abi.E_FAIL


_connections = weakref.WeakSet()


@atexit.register
def _disconnect_all():
    """Events stop before the interpreter goes: an object may outlive it (and
    keep running an operation) until the process's own exit handlers."""
    for connection in list(_connections):
        connection.disconnect()


class _Connection:
    """A sink advised on one connection point of an object."""

    def __init__(self, pointer, target):
        iid = _event_interface(pointer)
        if iid is None:
            raise AutomationError(_abi.E_NOINTERFACE, "the object fires no events")
        events = _read_directory(pointer, iid) or []
        hr, container = _abi.query_interface(pointer, _abi.IID_IConnectionPointContainer)
        _check(hr, "the object has no connection points")
        try:
            point = c_void_p()
            _check(_abi.vcall(container, 4, HRESULT, [POINTER(GUID), POINTER(c_void_p)], byref(iid), byref(point)),
                   "the object has no connection point for its events")
        finally:
            _abi.release(container)
        self._point = point.value
        self._sink = _EventSink(target, iid, events)
        cookie = c_uint32()
        hr = _abi.vcall(self._point, 5, HRESULT, [c_void_p, POINTER(c_uint32)], self._sink.address, byref(cookie))
        self._sink._release(None)  # the point holds its own reference now
        if hr < 0:
            _abi.release(self._point)
            _check(hr, "cannot connect to the object's events")
        self._cookie = cookie.value
        _connections.add(self)

    def __del__(self):
        self.disconnect()

    def disconnect(self):
        point, self._point = getattr(self, "_point", None), None
        if point:
            try:
                _abi.vcall(point, 6, HRESULT, [c_uint32], self._cookie)
                _abi.release(point)
            except Exception:
                pass


def WithEvents(obj, HandlerClass):
    """Connects an instance of HandlerClass to the events of `obj`; returns it.
    The handler's On<Event> methods run on the thread that fires the event."""
    handler = HandlerClass()
    handler._orvane_connection = _Connection(obj._ptr, handler)
    return handler


def DispatchWithEvents(progid_or_clsid, HandlerClass):
    """Creates the object as Dispatch does and returns it with its class joined to
    HandlerClass: its members are usable as with Dispatch and its On<Event>
    methods receive the object's events, on the thread that fires them."""
    plain = Dispatch(progid_or_clsid)
    cls = type(HandlerClass.__name__, (HandlerClass, type(plain)), {})
    _abi.add_ref(plain._ptr)
    obj = _make(plain._ptr, cls)
    del plain
    if HandlerClass.__init__ is not object.__init__:
        HandlerClass.__init__(obj)
    obj.__dict__["_events"] = _Connection(obj._ptr, obj)
    return obj
