// The component-object core: identifiers, IUnknown-rooted interfaces, result
// codes, BSTR texts, VARIANT values of the kinds our callers use, dispatch
// calls, and a class registry behind CoCreateInstance.
//
// Identifiers are our own; an interface is found by its IID_ constant. The
// registry is process-wide and thread-safe: the browser engine registers its
// control there, and tests register stand-ins (failing, recording) over it.
#pragma once

#include <functional>

#include "platform/base/Types.h"

namespace platform {

using ULONG = uint32_t;
using LCID = uint32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;  // days since 30 December 1899
using BSTR = char16_t*;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

// Our identifiers: one family, numbered.
constexpr GUID PlatformGuid(uint32_t number) {
  return GUID{0x504C0000u + number, 0x6B76, 0x0001, {'p', 'l', 'a', 't', 'f', 'o', 'r', 'm'}};
}

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT MakeResult(uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeResult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeResult(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeResult(0x80020009);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeResult(0x8002000E);
inline constexpr HRESULT SCRIPT_E_REPORTED = MakeResult(0x80020101);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeResult(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeResult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeResult(0x800401F3);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeResult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeResult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeResult(0x80040202);
inline constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = MakeResult(0x80040100);
inline constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = MakeResult(0x80040104);

struct IUnknown {
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = PlatformGuid(0x000);

// BSTR: UTF-16 units after a 32-bit byte length, always terminated. Null is
// the empty text for every reader. SysAllocString* answer null when out of memory.
BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(const char16_t* text);

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_UI4 = 19,
  VT_BYREF = 0x4000,
};
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct IDispatch;

// A tagged value. Owns its BSTR and interface pointer (VariantClear frees them);
// VT_BYREF values point at storage they do not own.
struct VARIANT {
  VARTYPE vt;
  uint16_t reserved1, reserved2, reserved3;
  union {
    int16_t iVal;
    int32_t lVal;
    uint32_t ulVal;
    float fltVal;
    double dblVal;
    DATE date;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    VARIANT_BOOL* pboolVal;
    VARIANT* pvarVal;
  };
};
static_assert(sizeof(VARIANT) == 16);

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
// A deep copy: the BSTR is copied, the interface gets a reference.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  HRESULT scode;
};

// rgvarg holds the arguments last-first.
struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DWORD fdexNameCaseSensitive = 1;
inline constexpr DWORD fdexNameEnsure = 2;
inline constexpr DWORD fdexNameCaseInsensitive = 8;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, void** info) = 0;
  virtual HRESULT GetIDsOfNames(const IID& iid, char16_t** names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const IID& iid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;

 protected:
  ~IDispatch() = default;
};
inline constexpr IID IID_IDispatch = PlatformGuid(0x001);

struct IServiceProvider : IUnknown {
  virtual HRESULT QueryService(const GUID& service, const IID& iid, void** out) = 0;

 protected:
  ~IServiceProvider() = default;
};
inline constexpr IID IID_IServiceProvider = PlatformGuid(0x002);

struct IDispatchEx : IDispatch {
  virtual HRESULT GetDispID(BSTR name, DWORD flags, DISPID* id) = 0;
  virtual HRESULT InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, IServiceProvider* caller) = 0;

 protected:
  ~IDispatchEx() = default;
};
inline constexpr IID IID_IDispatchEx = PlatformGuid(0x003);

// The COM library of the process. OleInitialize calls nest; CoCreateInstance
// answers CO_E_NOTINITIALIZED outside them.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
// Test seam: the next OleInitialize calls answer `failure` while it is set (0 clears).
void SetOleInitializeFailure(HRESULT failure);
int OleInitializeDepth();

inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;

// Makes an object of the class and queries `iid` on it.
using ClassFactory = std::function<HRESULT(const IID& iid, void** out)>;
// Registers (or replaces) a class under its identifier and, when given, a
// ProgID. Answers the factory it replaced (empty when none).
ClassFactory RegisterComClass(const CLSID& clsid, const char16_t* progId, ClassFactory factory);
void UnregisterComClass(const CLSID& clsid);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" or a registered ProgID.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out);

// The object does nothing with the containment flag; answers S_OK for an object.
HRESULT OleSetContainedObject(IUnknown* object, BOOL contained);

}  // namespace platform
