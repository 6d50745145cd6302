/*
 * Implements the ownership rules of BSTR and VARIANT values and a process-wide registry that turns
 * class identifiers into objects. The value functions keep no state of their own. The registered
 * classes, the initialisation depth and the forced failure share one Library behind one mutex.
 * CLSIDFromString turns a text into an identifier, and CoCreateInstance finds the factory for it
 * and calls it, provided an OleInitialize is still open.
 */
#include "platform/com/Com.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace platform {

BSTR SysAllocStringLen(const char16_t* text, UINT length) {
  // Byte length, the units, a terminator.
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + (size_t{length} + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  // The prefix counts bytes without the terminator: "abc" stores 6 in a block of 4 + 8 bytes.
  uint32_t bytes = length * 2u;
  std::memcpy(block, &bytes, sizeof bytes);
  auto* units = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  if (text) {
    std::memcpy(units, text, size_t{length} * sizeof(char16_t));
  } else {
    std::memset(units, 0, size_t{length} * sizeof(char16_t));
  }
  units[length] = 0;
  // The caller gets the address of the units, four bytes into the block, so the text must go back
  // through SysFreeString and not to free directly.
  return units;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t));
}

// Reads the prefix instead of searching for a NUL, so embedded NULs count. The text must be a
// BSTR: before an ordinary string there is no length to read.
UINT SysStringLen(const char16_t* text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / 2;
}

// All zero bits mean VT_EMPTY. Nothing is released, so a value that owns something needs
// VariantClear instead.
void VariantInit(VARIANT* v) { std::memset(v, 0, sizeof *v); }

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    // Both kinds can be released through punkVal, since IDispatch derives from IUnknown and shares
    // the union's storage. A VT_BYREF type matches none of these cases, so what it points at stays
    // untouched.
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination || !source) return E_INVALIDARG;
  // Without this test, clearing the destination would free the very value about to be copied.
  if (destination == source) return S_OK;
  // The destination must already be initialised, because its old tag decides what is released
  // here.
  VariantClear(destination);
  *destination = *source;
  // After the plain assignment both values hold the same pointer; this switch gives the
  // destination its own text or reference, so each can be cleared separately.
  switch (source->vt) {
    case VT_BSTR:
      if (source->bstrVal) {
        destination->bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!destination->bstrVal) {
          VariantInit(destination);
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (source->punkVal) source->punkVal->AddRef();
      break;
    default: break;
  }
  return S_OK;
}

namespace {

struct ClassEntry {
  ClassFactory factory;
  std::u16string progId;
};

struct Library {
  std::mutex mutex;
  std::map<std::string, ClassEntry> classes;  // keyed by the identifier's bytes
  // OleInitialize calls not yet matched by OleUninitialize.
  int depth = 0;
  HRESULT initFailure = S_OK;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// GUID is 16 bytes with no padding, so equal identifiers give equal keys and CLSIDFromString can
// copy a key straight back into one.
std::string Key(const GUID& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof g); }

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at text[pos].
bool ReadHex(const std::u16string& text, size_t pos, int digits, uint32_t* value) {
  if (pos + static_cast<size_t>(digits) > text.size()) return false;
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(text[pos + static_cast<size_t>(i)]);
    if (h < 0) return false;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  *value = v;
  return true;
}

// May leave the output partly written on failure; CLSIDFromString then overwrites it with a
// registered identifier or GUID_NULL.
bool ParseGuid(const std::u16string& t, GUID* g) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' ||
      t[24] != '-') {
    return false;
  }
  uint32_t v;
  if (!ReadHex(t, 1, 8, &g->Data1)) return false;
  if (!ReadHex(t, 10, 4, &v)) return false;
  g->Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(t, 15, 4, &v)) return false;
  g->Data3 = static_cast<uint16_t>(v);
  // Start of each byte's digit pair; the jump from 22 to 25 steps over the dash at 24.
  static const size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(t, kBytes[i], 2, &v)) return false;
    g->Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

}  // namespace

HRESULT OleInitialize(void*) {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  // A forced failure leaves the depth alone, so it must not be paired with an OleUninitialize.
  if (lib.initFailure != S_OK) return lib.initFailure;
  ++lib.depth;
  return lib.depth == 1 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  if (lib.depth > 0) --lib.depth;
}

void SetOleInitializeFailure(HRESULT failure) {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  lib.initFailure = failure;
}

int OleInitializeDepth() {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  return lib.depth;
}

ClassFactory RegisterComClass(const CLSID& clsid, const char16_t* progId, ClassFactory factory) {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  ClassEntry& entry = lib.classes[Key(clsid)];
  ClassFactory previous = std::move(entry.factory);
  entry.factory = std::move(factory);
  // A null progId keeps the name already registered, so a factory can be swapped without losing
  // it.
  if (progId) entry.progId = progId;
  return previous;
}

void UnregisterComClass(const CLSID& clsid) {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  lib.classes.erase(Key(clsid));
}

HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  std::u16string t(text);
  if (ParseGuid(t, clsid)) return S_OK;
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  for (const auto& [key, entry] : lib.classes) {
    // Classes registered without a ProgID hold an empty one and must not match an empty text. The
    // comparison is case-sensitive.
    if (!entry.progId.empty() && entry.progId == t) {
      std::memcpy(clsid, key.data(), sizeof *clsid);
      return S_OK;
    }
  }
  *clsid = GUID_NULL;
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The factory is copied under the lock and called after it is released, so it may use the
  // registry itself; the mutex is not recursive and would otherwise deadlock.
  ClassFactory factory;
  {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    if (lib.depth == 0) return CO_E_NOTINITIALIZED;
    auto it = lib.classes.find(Key(clsid));
    if (it == lib.classes.end() || !it->second.factory) return REGDB_E_CLASSNOTREG;
    factory = it->second.factory;
  }
  // Aggregation is not offered by any of our classes.
  if (outer) return MakeResult(0x80040110);  // CLASS_E_NOAGGREGATION
  return factory(iid, out);
}

HRESULT OleSetContainedObject(IUnknown* object, BOOL) { return object ? S_OK : E_INVALIDARG; }

}  // namespace platform
