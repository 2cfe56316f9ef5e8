"""The automation platform's binary interface, as ctypes sees it: the types,
the functions of liborautomation.so, calls through vtable slots, and
conversion between Python values and VARIANTs."""

import ctypes
import os
from ctypes import (POINTER, Structure, Union, byref, c_double, c_float, c_int16, c_int32, c_int64, c_uint8,
                    c_uint16, c_uint32, c_void_p)

HRESULT = c_int32

S_OK = 0
S_FALSE = 1
E_NOTIMPL = -0x7FFFBFFF
E_NOINTERFACE = -0x7FFFBFFE
E_POINTER = -0x7FFFBFFD
E_FAIL = -0x7FFFBFFB
DISP_E_MEMBERNOTFOUND = -0x7FFDFFFD
DISP_E_TYPEMISMATCH = -0x7FFDFFFB
DISP_E_UNKNOWNNAME = -0x7FFDFFFA
DISP_E_EXCEPTION = -0x7FFDFFF7
DISP_E_BADPARAMCOUNT = -0x7FFDFFF2

DISPID_PROPERTYPUT = -3
DISPATCH_METHOD = 1
DISPATCH_PROPERTYGET = 2
DISPATCH_PROPERTYPUT = 4

VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8 = 0, 1, 2, 3, 4, 5
VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN = 8, 9, 10, 11, 12, 13
VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_INT, VT_UINT = 17, 18, 19, 20, 22, 23
VT_BYREF = 0x4000

TYPE_NAMES = {VT_EMPTY: "empty", VT_I2: "short", VT_I4: "long", VT_R4: "float", VT_R8: "double", VT_BSTR: "string",
              VT_DISPATCH: "object", VT_BOOL: "bool", VT_VARIANT: "any", VT_UNKNOWN: "object", VT_UI1: "byte",
              VT_UI2: "ushort", VT_UI4: "ulong", VT_I8: "int64", VT_INT: "int", VT_UINT: "uint"}

# Standard texts for results that come without error information.
MESSAGES = {
    E_NOTIMPL: "Not implemented.",
    E_NOINTERFACE: "No such interface supported.",
    E_POINTER: "Invalid pointer.",
    E_FAIL: "Unspecified error.",
    -0x7FFF0001: "Catastrophic failure.",
    -0x7FF8FFF2: "Out of memory.",
    -0x7FF8FFA9: "The parameter is incorrect.",
    DISP_E_MEMBERNOTFOUND: "Member not found.",
    -0x7FFDFFFC: "Parameter not found.",
    DISP_E_TYPEMISMATCH: "Type mismatch.",
    DISP_E_UNKNOWNNAME: "Unknown name.",
    -0x7FFDFFF9: "Does not support named arguments.",
    -0x7FFDFFF6: "Overflow.",
    DISP_E_BADPARAMCOUNT: "Invalid number of parameters.",
    -0x7FFDFFF1: "Parameter not optional.",
    -0x7FFBFEF0: "Class does not support aggregation.",
    -0x7FFBFEEF: "Class not available.",
    -0x7FFBFEAC: "Class not registered.",
    -0x7FFBFEB0: "Could not read the class registry.",
    -0x7FFBFE00: "Not connected.",
    -0x7FFBFE0D: "Invalid class string.",
    -0x7FFBFE07: "The server library is not a server.",
    -0x7FF8FF82: "The server library could not be found.",
}


class GUID(Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16), ("Data4", c_uint8 * 8)]

    def __eq__(self, other):
        return isinstance(other, GUID) and bytes(self) == bytes(other)

    def __hash__(self):
        return hash(bytes(self))

    def __str__(self):
        d = bytes(self.Data4)
        return "{%08X-%04X-%04X-%s-%s}" % (self.Data1, self.Data2, self.Data3, d[:2].hex().upper(),
                                           d[2:].hex().upper())


class _Value(Union):
    _fields_ = [("llVal", c_int64), ("lVal", c_int32), ("bVal", c_uint8), ("iVal", c_int16), ("fltVal", c_float),
                ("dblVal", c_double), ("boolVal", c_int16), ("scode", c_int32), ("pointer", c_void_p),
                ("record", c_void_p * 2)]


class VARIANT(Structure):
    _fields_ = [("vt", c_uint16), ("wReserved1", c_uint16), ("wReserved2", c_uint16), ("wReserved3", c_uint16),
                ("value", _Value)]


assert ctypes.sizeof(VARIANT) == 24


class DISPPARAMS(Structure):
    _fields_ = [("rgvarg", POINTER(VARIANT)), ("rgdispidNamedArgs", POINTER(c_int32)), ("cArgs", c_uint32),
                ("cNamedArgs", c_uint32)]


class EXCEPINFO(Structure):
    _fields_ = [("wCode", c_uint16), ("wReserved", c_uint16), ("bstrSource", c_void_p),
                ("bstrDescription", c_void_p), ("bstrHelpFile", c_void_p), ("dwHelpContext", c_uint32),
                ("pvReserved", c_void_p), ("pfnDeferredFillIn", c_void_p), ("scode", c_int32)]


def _guid(data1, data2, data3, data4):
    g = GUID()
    g.Data1, g.Data2, g.Data3 = data1, data2, data3
    g.Data4[:] = data4
    return g


IID_IUnknown = _guid(0, 0, 0, [0xC0, 0, 0, 0, 0, 0, 0, 0x46])
IID_IDispatch = _guid(0x00020400, 0, 0, [0xC0, 0, 0, 0, 0, 0, 0, 0x46])
IID_IConnectionPointContainer = _guid(0xB196B284, 0xBAB4, 0x101A, [0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07])
IID_IMemberDirectory = _guid(0x6A3F0C51, 0x2B8E, 0x4D7A, [0x9E, 0x41, 0x5C, 0x0D, 0x7B, 0x12, 0xA8, 0x90])


def _library_path():
    explicit = os.environ.get("ORVANE_AUTOMATION_LIBRARY")
    if explicit:
        return explicit
    try:
        from ._library import LIBRARY
        if os.path.exists(LIBRARY):
            return LIBRARY
    except ImportError:
        pass
    return "liborautomation.so"


lib = ctypes.CDLL(_library_path())


def _declare(name, restype, *argtypes):
    fn = getattr(lib, name)
    fn.restype = restype
    fn.argtypes = list(argtypes)
    return fn


SysAllocStringLen = _declare("SysAllocStringLen", c_void_p, c_void_p, c_uint32)
SysFreeString = _declare("SysFreeString", None, c_void_p)
SysStringLen = _declare("SysStringLen", c_uint32, c_void_p)
VariantInit = _declare("VariantInit", None, POINTER(VARIANT))
VariantClear = _declare("VariantClear", HRESULT, POINTER(VARIANT))
CLSIDFromString = _declare("CLSIDFromString", HRESULT, c_void_p, POINTER(GUID))
CoCreateInstance = _declare("CoCreateInstance", HRESULT, POINTER(GUID), c_void_p, c_uint32, POINTER(GUID),
                            POINTER(c_void_p))
GetErrorInfo = _declare("GetErrorInfo", HRESULT, c_uint32, POINTER(c_void_p))
SetErrorInfo = _declare("SetErrorInfo", HRESULT, c_uint32, c_void_p)


def olestr(text):
    """A NUL-terminated UTF-16 buffer for `const OLECHAR*` parameters."""
    data = text.encode("utf-16-le") + b"\0\0"
    return ctypes.create_string_buffer(data, len(data))


def new_bstr(text):
    data = text.encode("utf-16-le")
    buffer = ctypes.create_string_buffer(data, len(data) + 2)
    b = SysAllocStringLen(buffer, len(data) // 2)
    if not b:
        raise MemoryError("cannot allocate a string of %d characters" % len(text))
    return b


def bstr_text(b):
    if not b:
        return ""
    return ctypes.string_at(b, SysStringLen(b) * 2).decode("utf-16-le", errors="replace")


_prototypes = {}


def vcall(obj, slot, restype, argtypes, *args):
    """Calls slot `slot` of the object at address `obj` (slot 0: QueryInterface)."""
    key = (restype, tuple(argtypes))
    proto = _prototypes.get(key)
    if proto is None:
        proto = _prototypes[key] = ctypes.CFUNCTYPE(restype, c_void_p, *argtypes)
    table = ctypes.cast(c_void_p(obj), POINTER(POINTER(c_void_p)))[0]
    return proto(table[slot])(obj, *args)


def query_interface(obj, iid):
    out = c_void_p()
    hr = vcall(obj, 0, HRESULT, [POINTER(GUID), POINTER(c_void_p)], byref(iid), byref(out))
    return hr, out.value


def add_ref(obj):
    return vcall(obj, 1, c_uint32, [])


def release(obj):
    return vcall(obj, 2, c_uint32, [])


def take_error_info():
    """The calling thread's error information, as (description, source), or None."""
    info = c_void_p()
    if GetErrorInfo(0, byref(info)) != S_OK or not info.value:
        return None
    source, description = c_void_p(), c_void_p()
    vcall(info.value, 4, HRESULT, [POINTER(c_void_p)], byref(source))
    vcall(info.value, 5, HRESULT, [POINTER(c_void_p)], byref(description))
    result = (bstr_text(description.value), bstr_text(source.value))
    SysFreeString(description.value)
    SysFreeString(source.value)
    release(info.value)
    return result


def set_variant(v, value, wrap_object):
    """Fills `v` (empty) from a Python value. Strings become new BSTRs and objects
    gain a reference: VariantClear frees them."""
    if value is None:
        v.vt = VT_EMPTY
    elif isinstance(value, bool):
        v.vt = VT_BOOL
        v.value.boolVal = -1 if value else 0
    elif isinstance(value, int):
        if -2 ** 31 <= value < 2 ** 31:
            v.vt = VT_I4
            v.value.lVal = value
        elif -2 ** 63 <= value < 2 ** 63:
            v.vt = VT_I8
            v.value.llVal = value
        else:
            raise OverflowError("%d does not fit in 64 bits" % value)
    elif isinstance(value, float):
        v.vt = VT_R8
        v.value.dblVal = value
    elif isinstance(value, str):
        v.vt = VT_BSTR
        v.value.pointer = new_bstr(value)
    else:
        pointer = wrap_object(value)
        if pointer is None:
            raise TypeError("cannot pass a %s to an automation object" % type(value).__name__)
        add_ref(pointer)
        v.vt = VT_DISPATCH
        v.value.pointer = pointer


def get_variant(v, wrap_pointer):
    """The Python value of a VARIANT (by-reference ones read through)."""
    vt = v.vt
    if vt & VT_BYREF:
        base = vt & ~VT_BYREF
        if base == VT_VARIANT:
            return get_variant(ctypes.cast(v.value.pointer, POINTER(VARIANT))[0], wrap_pointer)
        pointer = v.value.pointer
        if not pointer:
            raise TypeError("a by-reference variant without a reference")
        if base == VT_BOOL:
            return ctypes.cast(pointer, POINTER(c_int16))[0] != 0
        if base == VT_BSTR:
            return bstr_text(ctypes.cast(pointer, POINTER(c_void_p))[0])
        if base in (VT_DISPATCH, VT_UNKNOWN):
            target = ctypes.cast(pointer, POINTER(c_void_p))[0]
            return wrap_pointer(target) if target else None
        ctype = {VT_I2: c_int16, VT_I4: c_int32, VT_INT: c_int32, VT_UI4: c_uint32, VT_UINT: c_uint32,
                 VT_R8: c_double, VT_R4: c_float, VT_UI1: c_uint8, VT_UI2: c_uint16, VT_I8: c_int64}.get(base)
        if ctype is None:
            raise TypeError("unsupported variant type 0x%04X" % vt)
        return ctypes.cast(pointer, POINTER(ctype))[0]
    if vt in (VT_EMPTY, VT_NULL):
        return None
    if vt == VT_BOOL:
        return v.value.boolVal != 0
    if vt == VT_I2:
        return v.value.iVal
    if vt in (VT_I4, VT_INT):
        return v.value.lVal
    if vt in (VT_UI4, VT_UINT):
        return v.value.lVal & 0xFFFFFFFF
    if vt == VT_UI2:
        return v.value.iVal & 0xFFFF
    if vt == VT_UI1:
        return v.value.bVal
    if vt == VT_I8:
        return v.value.llVal
    if vt == VT_R8:
        return v.value.dblVal
    if vt == VT_R4:
        return v.value.fltVal
    if vt == VT_BSTR:
        return bstr_text(v.value.pointer)
    if vt == VT_ERROR:
        return v.value.scode
    if vt in (VT_DISPATCH, VT_UNKNOWN):
        return wrap_pointer(v.value.pointer) if v.value.pointer else None
    raise TypeError("unsupported variant type 0x%04X" % vt)
