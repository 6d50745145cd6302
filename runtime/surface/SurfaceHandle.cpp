/*
 * Passes drawing, pixel, palette and display calls from a handle on to the one implementation
 * behind it. Create and CloneFrom put an implementation in place and ReleaseImplementation takes
 * it away; in between, the shared error surface fills the slot, so calls go through the pointer
 * without a null check. Where a call takes handle coordinates, X and Y subtract the origin on the
 * way, using the destination's own origin for a destination point. The Direct pixel calls index
 * the buffer themselves instead. Creation and palette setters leave the reason for a failure in
 * lastError.
 */
#include "runtime/surface/SurfaceHandle.h"

#include <algorithm>
#include <new>

#include "runtime/core/ErrorCodes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/Memory.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/surface/AlphaBufferSurface.h"
#include "runtime/surface/ErrorSurface.h"

using korvex::ErrNoMemory;
using korvex::ErrPaletteDepth;

namespace {

// Both pointers stay null until SetPrototypeLookup runs. Create tests each one before calling it,
// and without dibSectionPrototype it keeps the implementation of the prototype it was given.
PrototypeLookup prototype_lookup = {nullptr, nullptr};

// Clamps instead of wrapping: x = INT32_MIN with originX = 1 gives -2147483649, which becomes
// -2147483648. A wrapped result would be +2147483647, moving a point from far left to far right.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Packs red into the lowest byte: 0x11, 0x22, 0x33 gives 0x332211. Each channel is masked first,
// so a red of 0x1FF counts as 0xFF and does not spill into green. The top byte is always 0.
uint32_t ColourOf(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

// Prototype type number of a GetType code.
int32_t KindOfType(int32_t type) {
  // The driver types come in two runs, 9 to 12 and 13 to 16, that share the same kinds. Types 9
  // and 13 both give 4, so it takes DriverKindOfType as well to tell them apart.
  switch (type) {
    case 3: case 5: return 1;
    case 4: return 2;
    case 9: case 13: return 4;
    case 10: case 14: return 5;
    case 11: case 15: return 6;
    case 12: case 16: return 7;
    default: return 0;
  }
}

// Returns 5 or 6, the same numbers that Create passes to driverTypeFivePrototype, and 0 for a type
// outside both driver runs.
int32_t DriverKindOfType(int32_t type) {
  if (type >= 9 && type <= 12) return 5;
  if (type >= 13 && type <= 16) return 6;
  return 0;
}

// A heap handle on an implementation; null (the implementation untouched) when short of memory.
cSurfaceHandle* NewHandleOn(cSurfaceImplementation* implementation) {
  cSurfaceHandle* handle = NewSurface();
  // The new handle starts on the shared error surface, which is never deleted, so its pointer can
  // be overwritten without a release.
  if (handle) handle->implementation = implementation;
  return handle;
}

}  // namespace

void SetPrototypeLookup(const PrototypeLookup& lookup) { prototype_lookup = lookup; }

cSurfaceHandle::cSurfaceHandle() : implementation(SharedErrorSurface()), originX(0), originY(0), lastError(0) {}

cSurfaceHandle::~cSurfaceHandle() { Destroy(); }

void cSurfaceHandle::Destroy() {
  // The notice must come before the release: afterwards the pointer is already on the error
  // surface, and the implementation being let go would not hear of it. A second Destroy only
  // notifies the error surface and deletes nothing.
  implementation->OnDetach(0, this, nullptr);
  ReleaseImplementation();
}

cSurfaceHandle& cSurfaceHandle::operator=(const cSurfaceHandle& other) {
  // The returned reference cannot report a failed copy. The caller sees it in IsValid, and in
  // lastError when memory ran out. Assigning a handle to itself is allowed and leaves it on a
  // fresh copy of its own surface.
  CloneFrom(const_cast<cSurfaceHandle*>(&other), -1, -1);
  return *this;
}

void cSurfaceHandle::ReleaseImplementation() {
  // The error surface is shared between handles, so it must not be deleted here. Resetting the
  // pointer afterwards keeps it from dangling and makes a repeated release harmless.
  if (implementation != SharedErrorSurface()) implementation->Delete();
  implementation = SharedErrorSurface();
}

// The subtraction is done in 64 bits because the difference of two 32-bit values may not fit in
// 32. With originX = 10, handle position 15 becomes 5 and position 0 becomes -10.
int32_t cSurfaceHandle::X(int32_t x) const { return Saturate(int64_t(x) - originX); }
int32_t cSurfaceHandle::Y(int32_t y) const { return Saturate(int64_t(y) - originY); }

cSurfaceImplementation* cSurfaceHandle::Create(int32_t width, int32_t height, cSurfaceHandle* prototype) {
  // The old surface goes first, so a failed Create leaves the handle on the error surface and not
  // on its former pixels.
  ReleaseImplementation();
  // Zero and negative sizes are raised to 1, so a request for 0 x -5 makes a 1 x 1 surface. It
  // also counts as tiny in the test below.
  width = std::max(width, 1);
  height = std::max(height, 1);
  cSurfaceImplementation* maker = prototype->implementation;
  if (width <= 8 && height <= 8) {
    // Tiny driver surfaces are made as DIB sections, except from the module's
    // own registered type-5 prototype record.
    const int32_t type = maker->GetType();
    // Types 9 and 13 switch to a DIB section whichever record the prototype is. Types 10 and 14
    // need the lookup, because the registered record has to be known before it can be exempted.
    bool use_dib = type == 9 || type == 13;
    // Type 10 belongs to driver kind 5 and type 14 to kind 6, matching DriverKindOfType. The
    // comparison is by handle address, so another handle of the same type still gets the DIB
    // section.
    if ((type == 10 || type == 14) && prototype_lookup.driverTypeFivePrototype)
      use_dib = prototype != prototype_lookup.driverTypeFivePrototype(type == 10 ? 5 : 6);
    if (use_dib && prototype_lookup.dibSectionPrototype) {
      // The replacement is looked up by the depth class of the original maker, so the small
      // surface keeps that class. When there is no such record, the original maker is used after
      // all.
      cSurfaceHandle* dib = prototype_lookup.dibSectionPrototype(maker->depthClass);
      if (dib) maker = dib->implementation;
    }
  }
  cSurfaceImplementation* made = maker->Create(width, height);
  // A successful Create clears an earlier error. CloneFrom does not, so after a clone its return
  // value tells success, not lastError.
  lastError = 0;
  if (!made) {
    lastError = ErrNoMemory;
    return nullptr;
  }
  implementation = made;
  return made;
}

cSurfaceImplementation* cSurfaceHandle::CloneFrom(cSurfaceHandle* other, int32_t width, int32_t height) {
  cSurfaceImplementation* source = other->implementation;
  // Cloning an empty handle empties this one too. It returns null without touching lastError,
  // since nothing ran out.
  if (source == SharedErrorSurface()) {
    ReleaseImplementation();
    return nullptr;
  }
  // Both sizes must be given for a stretch. A -1 in either one drops the other as well: (-1, 50)
  // on a 32 x 32 source makes a plain 32 x 32 copy.
  const bool stretch = width != -1 && height != -1;
  if (!stretch) {
    width = source->width;
    height = source->height;
  }
  // The copy is made and filled while this handle still holds its old implementation. When other
  // is this handle, releasing earlier would delete the source before its pixels were read.
  cSurfaceImplementation* made = source->Create(width, height);
  if (!made) {
    lastError = ErrNoMemory;
  } else if (stretch) {
    source->Stretch(made, 0, 0, made->width, made->height, 0, 0, source->width, source->height, 0, 0, 0, 4);
  } else {
    source->Blit(made, 0, 0, 0, 0, made->width, made->height, 0, 0, 0, 2);
  }
  // The old implementation goes whether or not the copy was made, so a failed clone ends on the
  // error surface with ErrNoMemory recorded.
  ReleaseImplementation();
  if (made) implementation = made;
  return made;
}

// Sends no OnDetach, unlike Destroy, and leaves lastError as it was, unlike Reset.
void cSurfaceHandle::Delete() { ReleaseImplementation(); }

int32_t cSurfaceHandle::Reset() {
  ReleaseImplementation();
  lastError = 0;
  return 0;
}

void cSurfaceHandle::DeleteHandle(cSurfaceHandle* other) {
  // A handle passed to itself is ignored, because DeleteSurface would free the memory of the
  // object this method is running on.
  if (other && other != this) DeleteSurface(other);
}

int32_t cSurfaceHandle::IsValid() const { return implementation != SharedErrorSurface() ? 1 : 0; }

cSurfaceHandle* cSurfaceHandle::GetRealHandle() {
  cSurfaceImplementation* real = implementation->GetRealSurface();
  // The result is either this very handle or a new heap handle, so a caller must compare it with
  // the handle it called on before deleting it. Null means that memory for a new handle was short.
  if (real == implementation) return this;
  return NewHandleOn(real);
}

void cSurfaceHandle::NotifyAttach(uintptr_t a, cSurfaceHandle* other) { implementation->OnAttach(a, this, other); }

void cSurfaceHandle::NotifyDetach(uintptr_t a, uintptr_t b) {
  // The other handle arrives as an integer in b and is turned back into a pointer unchecked, so b
  // must hold a handle address or 0.
  implementation->OnDetach(a, this, reinterpret_cast<cSurfaceHandle*>(b));
}

int32_t cSurfaceHandle::GetKind() { return KindOfType(implementation->GetType()); }
int32_t cSurfaceHandle::GetDriverKind() { return DriverKindOfType(implementation->GetType()); }

int32_t cSurfaceHandle::GetWidth() { return implementation->width; }
int32_t cSurfaceHandle::GetHeight() { return implementation->height; }
int32_t cSurfaceHandle::GetDepth() { return implementation->depth; }

int32_t cSurfaceHandle::GetInfo(int32_t* width, int32_t* height, int32_t* depth) {
  // The outputs are filled even for an empty handle, with whatever the error surface reports. The
  // return value tells whether they describe a real surface.
  implementation->GetInfo(width, height, depth);
  return IsValid();
}

int32_t cSurfaceHandle::GetPitch() { return implementation->pitch; }
int32_t cSurfaceHandle::IsIndexed() { return implementation->depth <= 8 ? 1 : 0; }
int32_t cSurfaceHandle::HasAlpha() { return implementation->HasAlphaPlane(); }
uint8_t* cSurfaceHandle::GetAlphaBuffer() { return implementation->GetAlphaRow0(); }
int32_t cSurfaceHandle::GetAlphaPitch() { return implementation->alphaPitch; }

// The alpha-plane members change the implementation's state directly; the
// shared error surface must stay as it is.
void cSurfaceHandle::SetAlphaBuffer(uint8_t* plane, int32_t pitch) {
  if (IsValid()) implementation->SetAlphaBuffer(plane, pitch);
}

uint8_t* cSurfaceHandle::CreateAlphaBuffer() { return IsValid() ? implementation->CreateAlphaBuffer() : nullptr; }

uint8_t* cSurfaceHandle::DetachAlphaBuffer(int32_t* pitch) {
  return IsValid() ? implementation->DetachAlphaBuffer(pitch) : nullptr;
}

int32_t cSurfaceHandle::CopyAlphaBuffer(const uint8_t* source, int32_t source_pitch) {
  return IsValid() ? implementation->CopyAlphaValues(source, source_pitch) : 0;
}

cSurfaceHandle* cSurfaceHandle::GetAlphaSurface() {
  cSurfaceImplementation* s = implementation;
  if (!IsValid() || !s->alphaRow0) return nullptr;
  // The plane's signed row step: a bottom-up plane is read upward from row 0.
  auto* view = new (std::nothrow) cAlphaBufferSurface(s->alphaRow0, s->width, s->height, s->alphaRowStep);
  if (!view) return nullptr;
  cSurfaceHandle* handle = NewHandleOn(view);
  // Until a handle takes the view, nothing else owns it. NewHandleOn leaves it untouched on
  // failure, so it has to be deleted here or it would leak.
  if (!handle) view->Delete();
  return handle;
}

void cSurfaceHandle::GetOrigin(int32_t* x, int32_t* y) {
  if (x) *x = originX;
  if (y) *y = originY;
}

void cSurfaceHandle::GetOriginPoint(platform::POINT* point) {
  if (point) *point = {originX, originY};
}

void cSurfaceHandle::SetOrigin(int32_t x, int32_t y) {
  // Some implementations keep an origin on their device as well. It must be set together with
  // originX and originY, or drawing through the device context would be placed differently from
  // drawing through the handle.
  if (implementation->HasDeviceOrigin()) implementation->SetDeviceOrigin(x, y);
  originX = x;
  originY = y;
}

void cSurfaceHandle::SetOriginPoint(platform::POINT point) { SetOrigin(point.x, point.y); }

void cSurfaceHandle::OffsetOrigin(int32_t dx, int32_t dy) {
  // The sum is formed unsigned because signed overflow is undefined in C++. It wraps where X and Y
  // would clamp: 2147483647 + 1 becomes -2147483648.
  originX = int32_t(uint32_t(originX) + uint32_t(dx));
  originY = int32_t(uint32_t(originY) + uint32_t(dy));
  if (implementation->HasDeviceOrigin()) implementation->SetDeviceOrigin(originX, originY);
}

void cSurfaceHandle::GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  implementation->GetClipRect(x, y, w, h);
  // The reverse of SetClipRect: the implementation keeps the rectangle without the origin, so it
  // is added back here. With originX = 10, setting x = 15 stores 5 and reads back as 15. Width and
  // height need no change.
  if (x) *x = int32_t(uint32_t(*x) + uint32_t(originX));
  if (y) *y = int32_t(uint32_t(*y) + uint32_t(originY));
}

void cSurfaceHandle::SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  implementation->SetClipRect(X(x), Y(y), w, h);
}

void cSurfaceHandle::ResetClipRect() { implementation->ResetClipRect(); }

void cSurfaceHandle::SetPixel(int32_t x, int32_t y, uint32_t native) { implementation->SetPixel(X(x), Y(y), native); }

void cSurfaceHandle::SetPixelColor(int32_t x, int32_t y, uint32_t colour) {
  implementation->SetPixelColor(X(x), Y(y), colour);
}

void cSurfaceHandle::SetPixelRGB(int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b) {
  SetPixelColor(x, y, ColourOf(r, g, b));
}

int32_t cSurfaceHandle::GetPixel(int32_t x, int32_t y, uint32_t* native) {
  return implementation->GetPixel(X(x), Y(y), native);
}

int32_t cSurfaceHandle::GetPixelColor(int32_t x, int32_t y, uint32_t* colour) {
  return implementation->GetPixelColor(X(x), Y(y), colour);
}

int32_t cSurfaceHandle::GetPixelRGB(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
  uint32_t colour = 0;
  // On a failed read the three outputs keep their old values. On success each is optional, and red
  // is taken from the lowest byte, the order ColourOf packs.
  if (!GetPixelColor(x, y, &colour)) return 0;
  if (r) *r = uint8_t(colour);
  if (g) *g = uint8_t(colour >> 8);
  if (b) *b = uint8_t(colour >> 16);
  return 1;
}

uint32_t cSurfaceHandle::GetPixelIndexDirect(int32_t x, int32_t y) {
  const cSurfaceImplementation* s = implementation;
  // Only 8-bit surfaces with a buffer qualify, since one byte must be one index. A 0 from a
  // refused read looks the same as a pixel of index 0.
  if (s->depth != 8 || !s->buffer || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0;
  return *s->PixelAt(x, y);
}

void cSurfaceHandle::SetPixelIndexDirect(int32_t x, int32_t y, uint32_t index) {
  const cSurfaceImplementation* s = implementation;
  if (s->depth != 8 || !s->buffer || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
  *s->PixelAt(x, y) = uint8_t(index);
}

uint32_t cSurfaceHandle::GetPixelDirect(int32_t x, int32_t y) {
  cSurfaceImplementation* s = implementation;
  // Without a pixel buffer there is nothing to index, so the implementation is asked for the
  // colour. A failed read gives 0, which is also black.
  if (!s->buffer) {
    uint32_t colour = 0;
    return GetPixelColor(x, y, &colour) ? colour : 0;
  }
  if (x < 0 || y < 0 || x >= s->width || y >= s->height) return 0;
  const uint8_t* p = s->PixelAt(x, y);
  switch (s->depth) {
    case 8:
      return s->GetPaletteEntryColor(*p);
    case 15: {
      const uint32_t v = p[0] | uint32_t(p[1]) << 8;
      // Five bits per channel, red on top. Shifting left by 3 leaves the low bits 0, so full red
      // 0x7C00 reads as 248 and not 255.
      return ColourOf((v >> 10 & 0x1F) << 3, (v >> 5 & 0x1F) << 3, (v & 0x1F) << 3);
    }
    case 16: {
      const uint32_t v = p[0] | uint32_t(p[1]) << 8;
      // Green has six bits here, so it is shifted by 2 where red and blue are shifted by 3: white,
      // 0xFFFF, reads as red 248, green 252, blue 248.
      return ColourOf((v >> 11) << 3, (v >> 5 & 0x3F) << 2, (v & 0x1F) << 3);
    }
    case 24:
    case 32:
      // The bytes lie in memory as blue, green, red, while ColourOf wants red first. The fourth
      // byte of a 32-bit pixel is left out.
      return ColourOf(p[2], p[1], p[0]);
    default:
      return 0;
  }
}

void cSurfaceHandle::SetPixelDirect(int32_t x, int32_t y, uint32_t colour) {
  cSurfaceImplementation* s = implementation;
  if (!s->buffer || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
  uint8_t* p = s->PixelAt(x, y);
  const uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  uint32_t word = 0;
  switch (s->depth) {
    case 8:
      *p = uint8_t(s->GetNearestIndex(colour));
      return;
    case 15:
      // Low bits are cut off, not rounded: a red of 255 becomes 31 and lands as 0x7C00, while a
      // red of 7 becomes 0.
      word = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      break;
    case 16:
      word = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
      break;
    case 24:
    case 32:
      // Only three bytes are written at either depth, so the fourth byte of a 32-bit pixel keeps
      // its value.
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      return;
    default:
      return;
  }
  // Written byte by byte, low byte first, to match the reads in GetPixelDirect. Pure red at 16
  // bits, 0xF800, is stored as 00 F8.
  p[0] = uint8_t(word);
  p[1] = uint8_t(word >> 8);
}

uint8_t* cSurfaceHandle::Lock() {
  // The buffer pointer is read after the lock and not before, so that a Lock which changes it is
  // taken into account.
  implementation->Lock();
  return implementation->buffer;
}

void cSurfaceHandle::Unlock() { implementation->Unlock(); }
platform::HDC cSurfaceHandle::GetDC() { return implementation->GetDC(); }
void cSurfaceHandle::ReleaseDC(platform::HDC dc) { implementation->ReleaseDC(dc); }

int32_t cSurfaceHandle::Blit(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                             int32_t h, int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) {
  // Each point loses the origin of its own handle: with dest's originX at 10 and this handle's at
  // 3, dx = 15 and sx = 5 go out as 5 and 2.
  return implementation->Blit(dest->implementation, dest->X(dx), dest->Y(dy), X(sx), Y(sy), w, h, mode, effect,
                              parameter, flags);
}

int32_t cSurfaceHandle::BlitAll(cSurfaceHandle* dest, int32_t x, int32_t y, int32_t mode, int32_t effect,
                                uintptr_t parameter, uint32_t flags) {
  return implementation->Blit(dest->implementation, dest->X(x), dest->Y(y), X(0), Y(0), implementation->width,
                              implementation->height, mode, effect, parameter, flags);
}

int32_t cSurfaceHandle::BlitEx(cSurfaceHandle* dest, float fx, float fy, float f3, float f4, int32_t sx,
                               int32_t sy, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                               uintptr_t f, uintptr_t g, uintptr_t h) {
  // The destination is fractional, so its origin is subtracted in float and not through X and Y.
  // The source position stays whole and is clamped as usual.
  return implementation->BlitEx(dest->implementation, fx - float(dest->originX), fy - float(dest->originY), f3, f4,
                                X(sx), Y(sy), a, b, c, d, e, f, g, h);
}

int32_t cSurfaceHandle::CopyTo(cSurfaceHandle* dest) {
  const int32_t kind = dest->GetKind();
  // Kinds 6 and 7 are types 11, 12, 15 and 16. For these the destination fetches the pixels
  // itself; for other kinds the source blits into it.
  if (kind == 6 || kind == 7) return dest->implementation->CopyFromSurface(implementation);
  return implementation->Blit(dest->implementation, dest->X(0), dest->Y(0), X(0), Y(0), implementation->width,
                              implementation->height, 0, 0, 0, 2);
}

int32_t cSurfaceHandle::CopyRect(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  return implementation->CopyRect(dx, dy, sx, sy, w, h);
}

int32_t cSurfaceHandle::BlitWithCallback(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                         int32_t w, int32_t h, int32_t mode, BlitCallback callback,
                                         uintptr_t user_value) {
  return implementation->BlitWithCallback(dest->implementation, dest->X(dx), dest->Y(dy), X(sx), Y(sy), w, h,
                                          mode, callback, user_value);
}

int32_t cSurfaceHandle::BlitAllWithCallback(cSurfaceHandle* dest, BlitCallback callback, uintptr_t user_value,
                                            int32_t mode) {
  return implementation->BlitWithCallback(dest->implementation, 0, 0, 0, 0, implementation->width,
                                          implementation->height, mode, callback, user_value);
}

int32_t cSurfaceHandle::BlitWithCallbackEx(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                           uintptr_t e, uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t l,
                                           uintptr_t m, uintptr_t o, uintptr_t r) {
  // The pair (l, m) goes out twice.
  return implementation->BlitWithCallbackEx(dest->implementation, dest->X(dx), dest->Y(dy), X(sx), Y(sy), e, f, g,
                                            h, l, m, l, m, o, r);
}

int32_t cSurfaceHandle::Stretch(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c,
                                uint32_t d) {
  return implementation->Stretch(dest->implementation, dest->X(dx), dest->Y(dy), dw, dh, X(sx), Y(sy), sw, sh, a,
                                 b, c, d);
}

int32_t cSurfaceHandle::StretchAll(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                                   uintptr_t a, uintptr_t b, uintptr_t c, uint32_t d) {
  return implementation->Stretch(dest->implementation, dest->X(dx), dest->Y(dy), dw, dh, X(0), Y(0),
                                 implementation->width, implementation->height, a, b, c, d);
}

int32_t cSurfaceHandle::StretchTo(cSurfaceHandle* dest, uint32_t flags) {
  // The target size is the destination's full size, so the whole source is scaled to it and the
  // proportions may change.
  return implementation->Stretch(dest->implementation, dest->X(0), dest->Y(0), dest->implementation->width,
                                 dest->implementation->height, X(0), Y(0), implementation->width,
                                 implementation->height, 0, 0, 0, flags);
}

int32_t cSurfaceHandle::MirrorX(int32_t x, int32_t y, int32_t w, int32_t h) {
  return implementation->MirrorX(X(x), Y(y), w, h);
}
int32_t cSurfaceHandle::MirrorXAll() {
  return implementation->MirrorX(X(0), Y(0), implementation->width, implementation->height);
}
int32_t cSurfaceHandle::MirrorY(int32_t x, int32_t y, int32_t w, int32_t h) {
  return implementation->MirrorY(X(x), Y(y), w, h);
}
int32_t cSurfaceHandle::MirrorYAll() {
  return implementation->MirrorY(X(0), Y(0), implementation->width, implementation->height);
}

int32_t cSurfaceHandle::Rotate90(cSurfaceHandle* dest, int32_t quarter_turns) {
  return implementation->Rotate90(dest->implementation, quarter_turns);
}

int32_t cSurfaceHandle::Fill(uint32_t native) {
  // Starts at the implementation's own (0, 0) and not at X(0), so the whole surface is covered
  // whatever the origin is.
  return implementation->FillRect(0, 0, implementation->width, implementation->height, native);
}
int32_t cSurfaceHandle::FillRGB(uint32_t r, uint32_t g, uint32_t b) { return FillColor(ColourOf(r, g, b)); }
int32_t cSurfaceHandle::FillColor(uint32_t colour) {
  return implementation->FillRectColor(0, 0, implementation->width, implementation->height, colour);
}
int32_t cSurfaceHandle::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t native) {
  return implementation->FillRect(X(x), Y(y), w, h, native);
}
int32_t cSurfaceHandle::FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  return implementation->FillRectColor(X(x), Y(y), w, h, colour);
}
int32_t cSurfaceHandle::FillRectRGB(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t r, uint32_t g,
                                    uint32_t b) {
  return FillRectColor(x, y, w, h, ColourOf(r, g, b));
}
int32_t cSurfaceHandle::GradientFillHook(int32_t x, int32_t y, int32_t w, int32_t h, uintptr_t p, uintptr_t e) {
  return implementation->GradientFillHook(X(x), Y(y), w, h, p, e);
}

korvex::SharedPalette* cSurfaceHandle::GetPalette() { return implementation->GetPalette(); }
int32_t cSurfaceHandle::GetPaletteEntries(platform::PALETTEENTRY* out, int32_t first, int32_t count) {
  return implementation->GetPaletteEntries(out, first, count);
}
uint32_t cSurfaceHandle::GetPaletteEntryColor(int32_t index) { return implementation->GetPaletteEntryColor(index); }
int32_t cSurfaceHandle::GetNearestIndex(uint32_t colour) { return implementation->GetNearestIndex(colour); }
int32_t cSurfaceHandle::GetBlackSubstitute() { return implementation->GetBlackSubstitute(); }

int32_t cSurfaceHandle::SetPalette(korvex::SharedPalette* palette, int32_t remap) {
  // The depth test comes first, so a deeper surface never sees the palette. A refusal by the
  // implementation itself is recorded as ErrPaletteDepth too. Success leaves lastError alone.
  if (implementation->depth <= 8 && implementation->SetPalette(palette, remap)) return 1;
  lastError = ErrPaletteDepth;
  return 0;
}

int32_t cSurfaceHandle::SetPaletteEntries(const platform::LOGPALETTE* entries, int32_t remap) {
  if (implementation->depth <= 8 && implementation->SetPaletteEntries(entries, remap)) return 1;
  lastError = ErrPaletteDepth;
  return 0;
}

int32_t cSurfaceHandle::SetPaletteFromSurface(cSurfaceHandle* other, int32_t remap) {
  return SetPalette(other->implementation->GetPalette(), remap);
}

int32_t cSurfaceHandle::SetPaletteFromHPALETTE(platform::HPALETTE palette, int32_t remap) {
  // SetPaletteEntries would refuse a deep surface as well; testing here spares the allocation and
  // the palette read.
  if (implementation->depth > 8) {
    lastError = ErrPaletteDepth;
    return 0;
  }
  void* block = nullptr;
  // Zeroed memory matters for short palettes: if the palette object has 16 entries, the other 240
  // stay black instead of holding stray bytes, while palNumEntries still says 256.
  if (!korvex::MemAllocZeroed(sizeof(korvex::LogPalette256), &block)) {
    lastError = ErrNoMemory;
    return 0;
  }
  auto* log = static_cast<korvex::LogPalette256*>(block);
  log->palVersion = platform::kPaletteVersion;
  log->palNumEntries = 256;
  platform::GetPaletteEntries(palette, 0, 256, log->palPalEntry);
  // The result is kept in a local so that the block is freed whether or not the palette was
  // accepted.
  const int32_t result = SetPaletteEntries(reinterpret_cast<const platform::LOGPALETTE*>(log), remap);
  korvex::FreeAndNull(&block);
  return result;
}

int32_t cSurfaceHandle::ReplaceIndex(uint32_t new_colour, uint32_t old_colour) {
  return implementation->ReplaceIndex(new_colour, old_colour);
}

void cSurfaceHandle::RemapPixels(const uint8_t* table) {
  if (implementation->depth <= 8) implementation->RemapPixels(table);
}

void cSurfaceHandle::RemapToSurfacePalette(cSurfaceHandle* other) {
  // Both surfaces must be indexed and have a palette, since the table translates one index into
  // another. Otherwise the pixels stay as they are.
  if (implementation->depth > 8 || other->implementation->depth > 8) return;
  korvex::SharedPalette* own = implementation->GetPalette();
  korvex::SharedPalette* theirs = other->implementation->GetPalette();
  if (!own || !theirs) return;
  uint8_t table[256];
  // The local table is used only when BuildRemapTable reports success. This handle's palette is
  // not replaced here, just its pixels remapped.
  if (BuildRemapTable(table, own, theirs, 1)) implementation->RemapPixels(table);
}

void cSurfaceHandle::SetTransparentColor(uint32_t colour) {
  if (!IsValid()) return;  // the shared error surface keeps its state
  // This value cannot clash with a colour packed by ColourOf, whose top byte is always 0.
  if (colour == 0xFFFFFFFF) {
    implementation->SetNoTransparency(1);
    return;
  }
  // Transparency may have been switched off by an earlier 0xFFFFFFFF, so that setting is withdrawn
  // before the new colour is stored.
  implementation->SetNoTransparency(0);
  implementation->SetTransparentColor(colour);
}

uint32_t cSurfaceHandle::GetTransparentColor() { return implementation->GetTransparentColor(); }
uint32_t cSurfaceHandle::GetTransparentNative() { return implementation->GetTransparentNative(); }
int32_t cSurfaceHandle::IsFullyTransparent() { return implementation->IsFullyTransparent(); }
int32_t cSurfaceHandle::GetOpaqueRect(platform::RECT* rect) { return implementation->GetOpaqueRect(rect); }
int32_t cSurfaceHandle::CreateMask(CollisionMask* mask, uint32_t flags) {
  return implementation->CreateMask(mask, flags);
}

int32_t cSurfaceHandle::TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                                 uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) {
  return implementation->TextOutA(a, b, c, d, e, f, g, h, i, j, k, l);
}
int32_t cSurfaceHandle::TextOutW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                                 uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) {
  return implementation->TextOutW(a, b, c, d, e, f, g, h, i, j, k, l);
}
int32_t cSurfaceHandle::DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                                  uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l,
                                  uintptr_t m) {
  return implementation->DrawTextA(a, b, c, d, e, f, g, h, i, j, k, l, m);
}
int32_t cSurfaceHandle::DrawTextW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                                  uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l,
                                  uintptr_t m) {
  return implementation->DrawTextW(a, b, c, d, e, f, g, h, i, j, k, l, m);
}

void cSurfaceHandle::EnumDisplayModes(uintptr_t a, uintptr_t b) { implementation->EnumDisplayModes(a, b); }
int32_t cSurfaceHandle::EnterFullScreen(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
  return implementation->EnterFullScreen(a, b, c, d);
}
void cSurfaceHandle::RestoreDisplayMode(uintptr_t a) { implementation->RestoreDisplayMode(a); }

void cSurfaceHandle::CopyDisplaySettingsFrom(cSurfaceHandle* other) {
  // Both numbers must match, because the kind alone does not separate the drivers: types 9 and 13
  // are both kind 4 but have driver kinds 5 and 6, so nothing is copied between them.
  if (GetKind() == other->GetKind() && GetDriverKind() == other->GetDriverKind())
    implementation->CopyDisplaySettings(other->implementation);
}

int32_t cSurfaceHandle::WaitForSync() { return implementation->WaitForSync(); }
int32_t cSurfaceHandle::PresentFrame() { return implementation->PresentFrame(); }
int32_t cSurfaceHandle::AttachWindow(platform::HWND window) { return implementation->AttachWindow(window); }
int32_t cSurfaceHandle::CallDriverHook4() { return implementation->DriverHook4(); }
int32_t cSurfaceHandle::CallDriverHook11(uintptr_t a) { return implementation->DriverHook11(a); }
int32_t cSurfaceHandle::CallDriverHook16(uintptr_t a) { return implementation->DriverHook16(a); }
void cSurfaceHandle::CallDriverHook75() { implementation->DriverHook75(); }
int32_t cSurfaceHandle::CallDriverHook76(uintptr_t a, uintptr_t b) { return implementation->DriverHook76(a, b); }
int32_t cSurfaceHandle::CallDriverHook77() { return implementation->DriverHook77(); }
void cSurfaceHandle::CallDriverHook83() { implementation->DriverHook83(); }
void cSurfaceHandle::CallDriverHook85(uintptr_t a) { implementation->DriverHook85(a); }
void cSurfaceHandle::CallDriverHook86(uintptr_t a) { implementation->DriverHook86(a); }

cSurfaceHandle* NewSurface() {
  void* block = nullptr;
  if (!korvex::MemAlloc(sizeof(cSurfaceHandle), &block)) return nullptr;
  // The object is built in a block from MemAlloc, so it must be given back through DeleteSurface;
  // a plain delete would use the wrong allocator.
  return new (block) cSurfaceHandle;
}

void DeleteSurface(cSurfaceHandle* handle) {
  if (!handle) return;
  // The destructor runs by hand before the memory goes, since it still needs the implementation
  // pointer stored in the block. FreeAndNull takes the address of a pointer, hence the local copy.
  handle->~cSurfaceHandle();
  void* block = handle;
  korvex::FreeAndNull(&block);
}

// The handle keeps ownership: the pointer is good only until the handle is released, recreated or
// cloned into. The handle must not be null.
cSurfaceImplementation* GetImplementation(cSurfaceHandle* handle) { return handle->implementation; }
