/*
 * Holds an effect's parameters and tells the attached surface about changes. Init allocates a
 * table with an owner count in front; copies share it, so a value set through one copy is seen
 * through the others, while colour, flags and user word belong to each copy. Getters and setters
 * reach an entry through Param and convert by its stored type. Attach offers the effect to a
 * surface, which writes binding itself; Detach and parameter changes are forwarded only while
 * binding is nonzero.
 */
#include "runtime/surface/EffectEx.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "runtime/core/Memory.h"
#include "runtime/raster/FloatToInt.h"
#include "runtime/surface/SurfaceHandle.h"

// Export 518 reads the flags as the word at byte 12 (shared with CFilterImpl).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CEffectEx, effectFlags) == 12);
#pragma GCC diagnostic pop

namespace {

// The shared table: a count of owners, then the entries.
struct SharedParams {
  uint64_t owners;
  EffectParam entries[1];
};
// The entries start at byte 8, after the count, so three parameters take 8 + 3 * 8 = 32 bytes.
constexpr size_t kTableHead = offsetof(SharedParams, entries);

// Valid only for a non-null pointer that Init stored in params; it steps back to the start of the
// allocated block.
SharedParams* TableOf(EffectParam* params) {
  return reinterpret_cast<SharedParams*>(reinterpret_cast<uint8_t*>(params) - kTableHead);
}

// The count is a plain integer, so copying or destroying sharers from several threads needs
// outside locking.
void Share(EffectParam* params) {
  if (params) ++TableOf(params)->owners;
}

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

CEffectEx::CEffectEx() = default;

CEffectEx::CEffectEx(const CEffectEx& other) : EffectExState(other) { Share(params); }

CEffectEx& CEffectEx::operator=(const CEffectEx& other) {
  if (this == &other) return *this;
  // The new table is counted before the old one is given up. If two effects already share one
  // table, its count goes 2, 3, 2 and it survives.
  Share(other.params);
  ReleaseParams();
  EffectExState::operator=(other);
  return *this;
}

CEffectEx::~CEffectEx() {
  ReleaseParams();
  // Called even when binding is 0, unlike in Detach. The table has been released by now, so params
  // is null during this call.
  if (surface) surface->DetachEffect(this);
}

void CEffectEx::ReleaseParams() {
  if (params && --TableOf(params)->owners == 0) {
    void* block = TableOf(params);
    korvex::FreeAndNull(&block);
  }
  params = nullptr;
}

int32_t CEffectEx::Init(uint32_t init_value, uint32_t user_value, uint32_t flags, int32_t count, const char* names,
                        const uint8_t* types) {
  // Lets Init run again on a used effect. Flags, values and names are stored before the count is
  // checked, so they change even when Init returns 0.
  ReleaseParams();
  effectFlags = flags;
  initValue = init_value;
  userValue = user_value;
  paramNames = names;
  paramCount = 0;
  if (count < 0 || count > INT16_MAX) return 0;
  if (count > 0) {
    void* block = nullptr;
    if (!korvex::MemAllocZeroed(uint32_t(kTableHead + size_t(count) * sizeof(EffectParam)), &block)) return 0;
    auto* table = static_cast<SharedParams*>(block);
    table->owners = 1;
    params = table->entries;
    if (types) {
      for (int32_t i = 0; i < count; ++i) {
        // The block is zeroed, so without types each parameter stays kParamInt with value 0.
        params[i].type = types[i];
        if (types[i] == kParamTexture) effectFlags |= kHasTexture;
      }
    }
  }
  paramCount = int16_t(count);
  return 1;
}

int32_t CEffectEx::Attach(cSurfaceHandle* handle) {
  if (!binding && handle) {
    surface = handle->implementation;
    if (surface) surface->AttachEffect(this);
  }
  // Read after AttachEffect, so 1 means the surface accepted the effect. An effect that is already
  // bound keeps its surface and also returns 1.
  return binding ? 1 : 0;
}

uint32_t CEffectEx::GetBinding() { return binding; }

void CEffectEx::Detach(uintptr_t) {
  if (binding && surface) surface->DetachEffect(this);
}

int32_t CEffectEx::BindTo(cSurfaceHandle* handle, uintptr_t a, uintptr_t b) {
  if (!handle || !handle->implementation) return 0;
  return handle->implementation->BindEffect(reinterpret_cast<uintptr_t>(this), a, b);
}

EffectParam* CEffectEx::Param(int32_t index) const {
  if (!params || index < 0 || index >= paramCount) return nullptr;
  return &params[index];
}

int32_t CEffectEx::GetParamType(int32_t index) {
  const EffectParam* p = Param(index);
  return p ? p->type : 0;
}

int32_t CEffectEx::GetParamIndex(const char* name) {
  if (!paramNames || !name) return -1;
  const char* at = paramNames;
  // Steps over each name and its NUL: in "a", "bc", "" the names start at offsets 0 and 2, and the
  // empty one at 5 ends the search. Case is ignored and paramCount is not consulted.
  for (int32_t i = 0; *at; ++i, at += std::strlen(at) + 1)
    if (strcasecmp(at, name) == 0) return i;
  return -1;
}

uint32_t CEffectEx::GetColor() { return color; }
uint32_t CEffectEx::GetFlags() { return effectFlags; }
int32_t CEffectEx::GetParamCount() { return paramCount; }

int32_t CEffectEx::GetParamInt(int32_t index) {
  const EffectParam* p = Param(index);
  if (!p) return 0;
  switch (p->type) {
    case kParamInt:
    case kParamInt2: return int32_t(p->value);
    case kParamFloat: return TruncateToInt32(AsFloat(p->value));
    default: return 0;
  }
}

float CEffectEx::GetParamFloat(int32_t index) {
  const EffectParam* p = Param(index);
  if (!p) return 0.0f;
  switch (p->type) {
    case kParamInt:
    case kParamInt2: return float(int32_t(p->value));
    case kParamFloat: return AsFloat(p->value);
    default: return 0.0f;
  }
}

uint32_t CEffectEx::GetParamTexture(int32_t index) {
  const EffectParam* p = Param(index);
  return p && p->type == kParamTexture ? p->value : 0;
}

void CEffectEx::SetColor(uint32_t value) { color = value; }

uint32_t CEffectEx::SetFlags(uint32_t value) {
  const uint32_t old = effectFlags;
  // Bits 28-31 survive: old 0x10000003 with value 0xF0000005 gives 0x10000005, and the result is
  // 6.
  effectFlags = (old & ~kCallerFlags) | (value & kCallerFlags);
  return old ^ effectFlags;
}

void CEffectEx::Changed(int32_t index) {
  if (binding && surface) surface->OnEffectParamChanged(reinterpret_cast<uintptr_t>(this), uintptr_t(index));
}

void CEffectEx::SetParamInt(int32_t index, int32_t value) {
  EffectParam* p = Param(index);
  if (!p) return;
  if (p->type == kParamInt || p->type == kParamInt2) p->value = uint32_t(value);
  else if (p->type == kParamFloat) p->value = FloatBits(float(value));
  Changed(index);
}

void CEffectEx::SetParamFloat(int32_t index, float value) {
  EffectParam* p = Param(index);
  if (!p) return;
  if (p->type == kParamInt || p->type == kParamInt2) p->value = uint32_t(TruncateToInt32(value));
  else if (p->type == kParamFloat) p->value = FloatBits(value);
  Changed(index);
}

void CEffectEx::SetParamTexture(int32_t index, uint32_t value) {
  EffectParam* p = Param(index);
  if (p && p->type == kParamTexture) p->value = value;
}

// Only the low 16 bits are kept, so 65535 is read back as -1.
void CEffectEx::SetUserWord(int32_t value) { userWord = int16_t(value); }
int32_t CEffectEx::GetUserWord() { return userWord; }
uint32_t CEffectEx::GetUserValue() { return userValue; }

CEffectEx* CEffectEx::New() {
  void* block = nullptr;
  // The memory comes from the library's allocator, so the object must go back through Delete, not
  // a delete expression.
  if (!korvex::MemAlloc(sizeof(CEffectEx), &block)) return nullptr;
  return new (block) CEffectEx;
}

void CEffectEx::Delete(CEffectEx* effect) {
  if (!effect) return;
  effect->~CEffectEx();
  void* block = effect;
  korvex::FreeAndNull(&block);
}
