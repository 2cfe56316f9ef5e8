/*
 * The automation platform's binary interface (liborautomation.so): result codes,
 * BSTR and VARIANT, GUIDs, dispatch structures, error information, the class
 * registry and object creation, in the layout of the platform these objects
 * were designed for, on 64-bit Linux. The types and functions compile as C; the
 * interfaces are C++ abstract classes whose vtables follow declaration order (a C
 * caller sees `struct { const void** lpVtbl; }` and calls slot n).
 */
#ifndef ORVANE_AUTOMATION_H
#define ORVANE_AUTOMATION_H

#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#endif

#if defined(__GNUC__)
#define ORA_API __attribute__((visibility("default")))
#else
#define ORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t DISPID;
typedef uint32_t LCID;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
#ifdef __cplusplus
typedef char16_t OLECHAR;
#else
typedef uint16_t OLECHAR;
#endif
typedef OLECHAR* BSTR;

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID CLSID;
typedef GUID IID;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

/* Result codes (negative = failure). */
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define REGDB_E_READREGDB ((HRESULT)0x80040150)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define CO_E_DLLNOTFOUND ((HRESULT)0x8007007E)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* Dispatch ids and flags. */
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

/* Variant types. */
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_INT = 22,
    VT_UINT = 23,
    VT_BYREF = 0x4000
};

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
struct IPropertyBag;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct IPropertyBag IPropertyBag;
#endif

/* 24 bytes: the type, three reserved words, then an 8-byte-aligned 16-byte union. */
typedef struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        int64_t llVal;
        int32_t lVal;
        uint8_t bVal;
        int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        int16_t* piVal;
        int32_t* plVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        struct VARIANT* pvarVal;
        IDispatch** ppdispVal;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
} VARIANT;
typedef VARIANT VARIANTARG;

typedef struct DISPPARAMS {
    VARIANT* rgvarg; /* arguments in reverse order: the last parameter first */
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(struct EXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

/* Interface identifiers. */
extern ORA_API const IID IID_IUnknown;
extern ORA_API const IID IID_IDispatch;
extern ORA_API const IID IID_IClassFactory;
extern ORA_API const IID IID_IErrorInfo;
extern ORA_API const IID IID_ICreateErrorInfo;
extern ORA_API const IID IID_ISupportErrorInfo;
extern ORA_API const IID IID_IConnectionPointContainer;
extern ORA_API const IID IID_IConnectionPoint;
extern ORA_API const IID IID_IPropertyBag;
extern ORA_API const IID IID_IPersistPropertyBag;
/* This platform's own: the member tables of an object's interfaces (for
 * scripting clients, in place of a type library). */
extern ORA_API const IID IID_IMemberDirectory;

#ifdef __cplusplus
typedef struct IErrorInfo IErrorInfo;
typedef struct ICreateErrorInfo ICreateErrorInfo;
#else
typedef struct IErrorInfo IErrorInfo;
typedef struct ICreateErrorInfo ICreateErrorInfo;
#endif

/* Strings: UTF-16 with a 32-bit byte length before the first character; a null
 * BSTR is the empty string. */
ORA_API BSTR SysAllocString(const OLECHAR* text);
ORA_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
ORA_API void SysFreeString(BSTR text);
ORA_API UINT SysStringLen(BSTR text);
ORA_API UINT SysStringByteLen(BSTR text);

/* Variants. */
ORA_API void VariantInit(VARIANT* v);
ORA_API HRESULT VariantClear(VARIANT* v);
ORA_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
/* Converts between the integer, boolean, double and string types (and from a
 * by-reference source); text that is no number is DISP_E_TYPEMISMATCH, a value
 * out of the target's range DISP_E_OVERFLOW. Numbers in text use the "C" format. */
ORA_API HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE vt);

/* Error information, per thread. GetErrorInfo takes it (and clears it); S_FALSE
 * and null when none is set. */
ORA_API HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
ORA_API HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
ORA_API HRESULT CreateErrorInfo(ICreateErrorInfo** info);

/* Threads. */
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
ORA_API HRESULT CoInitializeEx(void* reserved, DWORD model);
ORA_API void CoUninitialize(void);

/* GUIDs and classes. */
#define CLSCTX_INPROC_SERVER 0x1
ORA_API int StringFromGUID2(const GUID* guid, OLECHAR* text, int size);
ORA_API HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid);
ORA_API HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid);
ORA_API HRESULT CoCreateInstance(const CLSID* clsid, IUnknown* outer, DWORD context, const IID* iid, void** object);

/* The registry file in use: $ORVANE_AUTOMATION_REGISTRY, else
 * ~/.local/share/orvane/automation-registry. Copies at most size - 1 bytes and a
 * NUL; returns the full length. */
ORA_API size_t OrvaneRegistryPath(char* path, size_t size);

/* An empty property bag (names to values, in the order first written), for
 * hosts that keep a control's properties. */
ORA_API HRESULT OrvaneCreatePropertyBag(IPropertyBag** bag);

#ifdef __cplusplus
}  /* extern "C" */

/* The interfaces: pure virtual, no data, no virtual destructor, so the vtable
 * slots follow declaration order. */
struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* file) = 0;
    virtual HRESULT GetHelpContext(DWORD* context) = 0;
};

struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(const GUID& guid) = 0;
    virtual HRESULT SetSource(const OLECHAR* source) = 0;
    virtual HRESULT SetDescription(const OLECHAR* description) = 0;
    virtual HRESULT SetHelpFile(const OLECHAR* file) = 0;
    virtual HRESULT SetHelpContext(DWORD context) = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;
};

struct IConnectionPoint;

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(void** points) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(void** connections) = 0;
};

struct IPropertyBag : IUnknown {
    virtual HRESULT Read(const OLECHAR* name, VARIANT* value, void* errorLog) = 0;
    virtual HRESULT Write(const OLECHAR* name, VARIANT* value) = 0;
};

struct IPersistPropertyBag : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, void* errorLog) = 0;
    virtual HRESULT Save(IPropertyBag* bag, int32_t clearDirty, int32_t saveAll) = 0;
};

/* The member tables of an object's dispatch interfaces: its default interface
 * (iid null) or its event interface (EventInterface). Kinds: 1 method, 2 property
 * get, 4 property put. Parameters as text, one per line: "in|out|retval VT name",
 * VT a number (VARENUM). */
struct IMemberDirectory : IUnknown {
    virtual HRESULT EventInterface(IID* iid) = 0;
    virtual HRESULT MemberCount(const IID* iid, UINT* count) = 0;
    virtual HRESULT Member(const IID* iid, UINT index, BSTR* name, DISPID* id, UINT* kind, BSTR* parameters,
                           BSTR* help) = 0;
};

inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#endif

#endif /* ORVANE_AUTOMATION_H */
