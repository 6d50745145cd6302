// The component-object core: BSTR texts, variants, and the class registry
// behind CoCreateInstance with stand-in classes.

#include <gtest/gtest.h>

#include "platform/com/Com.h"

using namespace platform;

namespace {

TEST(Bstr, KeepsItsLengthAndTerminator) {
  // The explicit count of 3 carries the text past its embedded NUL, where a scan for the
  // terminator would stop at 1. Index 3 lies past the counted characters and holds the added
  // terminator.
  BSTR text = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(text[1], 0);
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);
  BSTR empty = SysAllocString(u"");
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

// A stand-in object that counts its references.
struct Counted : IDispatch {
  // Starts at 1 for the test's own hold on the object.
  int refs = 1;
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = this;
      // A granted interface is a counted reference, so each successful creation through the
      // registry below raises the count by one.
      ++refs;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  // Reaching zero deletes nothing: the instances are locals of the tests, which read the count
  // afterwards.
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, char16_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

TEST(Variant, CopiesOwnTheirTextAndReference) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(u"text");
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  // Different pointers mean that b has its own text, so clearing a cannot take it away.
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(std::u16string(b.bstrVal), u"text");
  VariantClear(&a);
  EXPECT_EQ(a.vt, VT_EMPTY);
  Counted object;
  a.vt = VT_DISPATCH;
  a.pdispVal = &object;
  // The variant's reference is counted by hand because VariantClear will release it. The count
  // goes 1, 2 here, 3 after the copy, and back to 1 after both clears.
  object.AddRef();
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);  // frees b's text first
  EXPECT_EQ(object.refs, 3);
  VariantClear(&a);
  VariantClear(&b);
  EXPECT_EQ(object.refs, 1);
}

TEST(Registry, CreatesRegisteredClassesByIdOrProgId) {
  const CLSID clsid = PlatformGuid(0x7001);
  Counted object;
  int made = 0;
  // The factory captures locals by reference, so the class has to be unregistered before this test
  // returns.
  ClassFactory previous = RegisterComClass(clsid, u"Test.Object.1", [&](const IID& iid, void** out) {
    ++made;
    return object.QueryInterface(iid, out);
  });
  EXPECT_FALSE(previous);
  CLSID found{};
  EXPECT_EQ(CLSIDFromString(u"Test.Object.1", &found), S_OK);
  EXPECT_EQ(found, clsid);
  // A braced id is read from its digits: the first group becomes Data1 and the last pair, 00,
  // becomes Data4[7].
  EXPECT_EQ(CLSIDFromString(u"{504C7001-6B76-0001-7061-74666F726D00}", &found), S_OK);
  EXPECT_EQ(found.Data1, 0x504C7001u);
  EXPECT_EQ(found.Data4[7], 0);
  EXPECT_EQ(CLSIDFromString(u"No.Such.Object", &found), CO_E_CLASSSTRING);

  void* out = nullptr;
  // Creation is refused until OleInitialize has run. The second initialisation answers S_FALSE but
  // still counts, hence the two OleUninitialize calls further down.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &out), CO_E_NOTINITIALIZED);
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &out), S_OK);
  EXPECT_EQ(out, &object);
  EXPECT_EQ(CoCreateInstance(PlatformGuid(0x7002), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &out),
            REGDB_E_CLASSNOTREG);
  // The pointer still held the object from the call before, so null here shows that a failed
  // creation clears it.
  EXPECT_EQ(out, nullptr);
  // A failing stand-in replaces the class until the old one is put back.
  ClassFactory original = RegisterComClass(clsid, nullptr, [](const IID&, void** o) {
    *o = nullptr;
    return E_OUTOFMEMORY;
  });
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &out), E_OUTOFMEMORY);
  RegisterComClass(clsid, nullptr, original);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &out), S_OK);
  // Only the two creations that returned S_OK reached this factory; the others failed before it or
  // ran the replacement.
  EXPECT_EQ(made, 2);
  object.refs = 1;
  UnregisterComClass(clsid);
  EXPECT_EQ(CLSIDFromString(u"Test.Object.1", &found), CO_E_CLASSSTRING);
  OleUninitialize();
  OleUninitialize();
  EXPECT_EQ(OleInitializeDepth(), 0);

  // A failed initialisation adds nothing to the depth, so no OleUninitialize is owed for it.
  SetOleInitializeFailure(E_OUTOFMEMORY);
  EXPECT_EQ(OleInitialize(nullptr), E_OUTOFMEMORY);
  SetOleInitializeFailure(S_OK);
  EXPECT_EQ(OleInitializeDepth(), 0);
}

}  // namespace
