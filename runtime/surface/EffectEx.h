// CEffectEx: a pixel effect with named, typed parameters for surfaces that
// run effects themselves (display-driver surfaces). The library keeps the
// parameter table, forwards attach, detach, bind and change events to the
// surface, and lends its colour's top byte as alpha to ink effect 13.
//
// Copies share the parameter table through a count kept just before it: the
// last owner frees it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/KorvexApi.h"

class cSurfaceHandle;
class cSurfaceImplementation;

// One parameter: its type and 32 bits of value (an integer, a float for
// kParamFloat, a texture handle for kParamTexture).
struct EffectParam {
  int32_t type;
  uint32_t value;
};
static_assert(sizeof(EffectParam) == 8);

// The fields right after the table pointer, in order.
struct EffectExState {
  uint32_t color = 0xFFFFFFFF;  // 0xAABBGGRR: alpha in the top byte
  uint32_t effectFlags = 0;     // caller bits 0-27, kHasTexture
  uint32_t initValue = 0;
  uint32_t binding = 0;         // nonzero once a surface accepted the effect (written by it)
  int16_t userWord = 0;
  int16_t paramCount = 0;
  const char* paramNames = nullptr;         // not owned
  EffectParam* params = nullptr;            // shared between copies; a count precedes it
  cSurfaceImplementation* surface = nullptr;  // attached surface or null
  uint32_t userValue = 0;
};
static_assert(offsetof(EffectExState, binding) == 12 && offsetof(EffectExState, userWord) == 16 &&
              offsetof(EffectExState, paramCount) == 18 && offsetof(EffectExState, paramNames) == 24 &&
              offsetof(EffectExState, params) == 32 && offsetof(EffectExState, surface) == 40 &&
              offsetof(EffectExState, userValue) == 48 && sizeof(EffectExState) == 56);

class KORVEX_CLASS_API CEffectEx : public EffectExState {
 public:
  enum ParamType : int32_t { kParamInt = 0, kParamFloat = 1, kParamInt2 = 2, kParamTexture = 3 };
  static constexpr uint32_t kHasTexture = 0x10000000;  // set by Init for a texture parameter
  static constexpr uint32_t kCallerFlags = 0x0FFFFFFF;

  CEffectEx();
  CEffectEx(const CEffectEx& other);
  CEffectEx& operator=(const CEffectEx& other);

  // Slot order from here on.
  virtual ~CEffectEx();
  // names: NUL-terminated names in parameter order ending with an empty one,
  // not owned; types: one byte per parameter or null. 0 (no table, count 0)
  // for a count outside 0-32767 or when memory runs out.
  virtual int32_t Init(uint32_t init_value, uint32_t user_value, uint32_t flags, int32_t count, const char* names,
                       const uint8_t* types);
  virtual int32_t Attach(cSurfaceHandle* handle);
  virtual uint32_t GetBinding();
  virtual void Detach(uintptr_t ignored);
  virtual int32_t BindTo(cSurfaceHandle* handle, uintptr_t a, uintptr_t b);
  virtual int32_t GetParamType(int32_t index);
  virtual int32_t GetParamIndex(const char* name);
  virtual uint32_t GetColor();
  virtual uint32_t GetFlags();
  virtual int32_t GetParamCount();
  virtual int32_t GetParamInt(int32_t index);
  virtual float GetParamFloat(int32_t index);
  virtual uint32_t GetParamTexture(int32_t index);
  virtual void SetColor(uint32_t value);
  // Replaces the low 28 bits; the bits that changed.
  virtual uint32_t SetFlags(uint32_t value);
  virtual void SetParamInt(int32_t index, int32_t value);
  virtual void SetParamFloat(int32_t index, float value);
  virtual void SetParamTexture(int32_t index, uint32_t value);
  virtual void SetUserWord(int32_t value);
  virtual int32_t GetUserWord();
  virtual uint32_t GetUserValue();

  // Exports 927 and 866: null when memory runs out; Delete(null) does nothing.
  static CEffectEx* New();
  static void Delete(CEffectEx* effect);

 private:
  EffectParam* Param(int32_t index) const;
  void Changed(int32_t index);
  void ReleaseParams();
};
static_assert(sizeof(CEffectEx) == 64);
