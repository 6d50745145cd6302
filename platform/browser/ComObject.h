#pragma once
// Internal to the browser engine: reference counting shared by its objects.
// The most derived class answers QueryInterface.

#include <atomic>
#include <initializer_list>

#include "platform/com/Com.h"

namespace platform::browser {

template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

  // Answers `object` for the interface with one reference more.
  template <class I>
  HRESULT Give(I* object, void** out) {
    object->AddRef();
    *out = object;
    return S_OK;
  }

  // QueryInterface over the interfaces the object offers.
  struct Offer {
    IID iid;
    IUnknown* object;
  };
  HRESULT Answer(const IID& iid, void** out, std::initializer_list<Offer> offers) {
    if (!out) return E_POINTER;
    for (const Offer& offer : offers) {
      if (offer.iid == iid) return Give(offer.object, out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace platform::browser
