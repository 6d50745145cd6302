// Blits between surfaces: clipping, effect decoding, locking, and the hand-off
// to the source's routine row; blits across depths through the converters;
// the callback blit and the overlap-safe copy within one surface.
#include "runtime/surface/SurfaceBlits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/core/SharedPalette.h"
#include "runtime/surface/AlphaBufferSurface.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace {

// Copies rectangles of pixels from one surface to another through the routine row of the source. A
// blit is clipped first, then its effect word is decoded, then both surfaces are locked, source
// before destination, and mode and effect choose the routine. Surfaces of different depth take a
// detour that converts the pixels and, when a mode, an effect or smoothing is wanted, blits again
// at equal depth. Edge smoothing runs last, as a neighbourhood callback over what was just drawn.
constexpr int32_t kEffectMask = 0xFFF;
constexpr int32_t kEffectAlphaBit = 0x1000;
constexpr int32_t kEffectObject = 13;
constexpr uint32_t kBlitSmoothEdges = 1;
constexpr uint32_t kBlitCopyAlpha = 2;

// Clips by the source's bounds, then by the destination's clip rectangle, in
// 64 bits so coordinates near the int limits cannot wrap. False: nothing left.
bool ClipBlit(const SurfaceState& src, const SurfaceState& dst, int32_t& dx, int32_t& dy, int32_t& sx, int32_t& sy,
              int32_t& w, int32_t& h) {
  // Whatever is cut off the left or top moves the other surface's corner by the same amount, so
  // the pixels that stay keep their pairing. With sx = -3, dx = 10 and w = 8 the source starts at
  // 0, the destination at 13, and 5 columns remain.
  int64_t x = dx, y = dy, u = sx, v = sy, cw = w, ch = h;
  if (u < 0) {
    x -= u;
    cw += u;
    u = 0;
  }
  cw = std::min(cw, src.width - u);
  if (v < 0) {
    y -= v;
    ch += v;
    v = 0;
  }
  ch = std::min(ch, src.height - v);
  if (x < dst.clipLeft) {
    cw -= dst.clipLeft - x;
    u += dst.clipLeft - x;
    x = dst.clipLeft;
  }
  cw = std::min(cw, dst.clipRight - x);
  if (y < dst.clipTop) {
    ch -= dst.clipTop - y;
    v += dst.clipTop - y;
    y = dst.clipTop;
  }
  ch = std::min(ch, dst.clipBottom - y);
  if (cw <= 0 || ch <= 0) return false;
  dx = int32_t(x);
  dy = int32_t(y);
  sx = int32_t(u);
  sy = int32_t(v);
  w = int32_t(cw);
  h = int32_t(ch);
  return true;
}

}  // namespace

DecodedEffect DecodeEffect(int32_t effect_word, uintptr_t parameter) {
  const int32_t number = effect_word & kEffectMask;
  const uint32_t p = uint32_t(parameter);
  // Turns an opacity of 1 to 255 into the blend parameter, which runs the other way: 255 gives 0,
  // 128 gives 63 and 1 gives 127. An alpha of 0 means there is nothing to draw.
  auto blend_by_alpha = [](uint32_t alpha) -> DecodedEffect {
    if (alpha == 0) return {false, 0, 0};
    return {true, kEffectBlend, (255 - alpha) >> 1};
  };
  switch (number) {
    case 0:
      if (effect_word & kEffectAlphaBit) return blend_by_alpha(p >> 24);
      return {true, 0, 0};
    case kEffectBlend:
      if (p == 0) return {true, 0, 0};
      // The two ends of the blend range need no routine: 0 is a plain blit, and 128 leaves the
      // destination as it is.
      if (p == 128) return {false, 0, 0};
      return {true, kEffectBlend, p};
    case 7:  // no routines: a plain blit
      return {true, 0, 0};
    case kEffectObject:
      // Effect objects are not built yet: their blits draw plainly.
      return {true, 0, 0};
    default:
      return {true, number, p};
  }
}

namespace {

// At 8 bits the routines that map colours need the palette's inverse table.
bool InverseTableReady(const SurfaceState& s) {
  // A surface of another depth class, or one without a palette, passes at once. BuildInverseTable
  // runs only for the rest, and a 0 from it makes the callers give up before they lock anything.
  return s.depthClass != 0 || !s.palette || korvex::BuildInverseTable(s.palette) != 0;
}

// The source's alpha plane over the same rectangle of the destination's,
// which is made when missing.
void CopyAlphaPlane(cSurfaceImplementation* src, cSurfaceImplementation* dst, int32_t dx, int32_t dy, int32_t sx,
                    int32_t sy, int32_t w, int32_t h) {
  // Without an alpha plane in the source the destination's own plane is left alone. A plane that
  // cannot be made is skipped, and the colour blit still counts as done.
  if (!src->alphaRow0) return;
  if (!dst->alphaRow0 && !dst->CreateAlphaBuffer()) return;
  cAlphaBufferSurface from(src->alphaRow0, src->width, src->height, src->alphaRowStep);
  cAlphaBufferSurface to(dst->alphaRow0, dst->width, dst->height, dst->alphaRowStep);
  from.Blit(&to, dx, dy, sx, sy, w, h, 0, 0, 0, 0);
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

uint32_t Smooth(const uint32_t* dst, const uint32_t* src, uint32_t key) {
  // Only a key pixel at a corner step of the shape is blended: at least one of the pixels above
  // and below, and at least one of those left and right, must differ from the key. Along a
  // straight edge the destination centre comes back as it is.
  if (src[4] != key || (src[1] == key && src[7] == key) || (src[3] == key && src[5] == key)) return dst[4];
  constexpr uint32_t kWeight[9] = {1, 2, 1, 2, 12, 2, 1, 2, 1};
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sum = 0;
    for (int i = 0; i < 9; ++i) {
      // A neighbour that is transparent in the source counts with the centre's colour, so only
      // drawn pixels pull the result. The weights add up to 24. With a centre of 0 and drawn
      // pixels of 240 above and to the left, a channel becomes (2 * 240 + 2 * 240) / 24 = 40.
      const uint32_t v = i != 4 && src[i] == key ? dst[4] : dst[i];
      sum += kWeight[i] * (v >> shift & 0xFF);
    }
    result |= sum / 24 << shift;
  }
  return result;
}

}  // namespace

uint32_t SmoothEdgeByKey(const uint32_t* dst, const uint32_t* src, uintptr_t key) {
  return Smooth(dst, src, uint32_t(key));
}

uint32_t SmoothEdgeByZero(const uint32_t* dst, const uint32_t* src, uintptr_t colour) {
  if (colour == 0) return Smooth(dst, src, 0);
  uint32_t replaced[9];
  for (int i = 0; i < 9; ++i) replaced[i] = dst[i] == 0 ? uint32_t(colour) : dst[i];
  return Smooth(replaced, src, 0);
}

int32_t cSurfaceImplementation::Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                     int32_t w, int32_t h, int32_t mode, int32_t effect, uintptr_t parameter,
                                     uint32_t flags) {
  if (mode >= 2 || (effect & kEffectMask) >= 14 || !dest || dest->IsWindowDC()) return 0;
  // Kept because clipping overwrites dx and dy, and the smoothing pass needs the position the
  // caller asked for.
  const int32_t dx_in = dx, dy_in = dy;
  if (!ClipBlit(*this, *dest, dx, dy, sx, sy, w, h)) return 0;
  if (dest->DriverHook89()) return dest->BlitHook(this, dx, dy, sx, sy, w, h, mode, effect, parameter, flags);
  const DecodedEffect decoded = DecodeEffect(effect, parameter);
  // A blit with no visible result is a success, unlike one that is clipped away, which returns 0.
  if (!decoded.draws) return 1;
  const int32_t unclipped_dx = dx_in, unclipped_dy = dy_in;
  if (depth != dest->depth)
    return BlitAcrossDepths(dest, dx, dy, sx, sy, w, h, mode, decoded.effect, decoded.parameter, flags);
  if ((decoded.effect != 0 || alphaRow0) && !InverseTableReady(*dest)) return 0;
  if (!Lock()) return 0;
  if (!dest->Lock()) {
    Unlock();
    return 0;
  }
  const RasterRow& row = *rasterRow;
  if (mode == 1) {
    if (decoded.effect)
      row.BlitTransparentFx(dest, dx, dy, this, sx, sy, w, h, decoded.effect, decoded.parameter);
    else
      row.BlitTransparent(dest, dx, dy, this, sx, sy, w, h);
  } else {
    if (decoded.effect)
      row.BlitOpaqueFx(dest, dx, dy, this, sx, sy, w, h, decoded.effect, decoded.parameter);
    else
      row.BlitOpaque(dest, dx, dy, this, sx, sy, w, h);
    if (flags & kBlitCopyAlpha) CopyAlphaPlane(this, dest, dx, dy, sx, sy, w, h);
  }
  if (flags & kBlitSmoothEdges) {
    // Over the whole source at the unclipped position; a pass that cannot run
    // leaves the blit as it is.
    const uint32_t colour = decoded.parameter & 0x00FFFFFF;
    const bool by_zero = decoded.effect == kEffectBlendOverBackground && colour != 0;
    const NeighbourhoodCallback smooth = by_zero ? SmoothEdgeByZero : SmoothEdgeByKey;
    const uintptr_t user = by_zero ? colour : transparentColor;
    cSurfaceImplementation* from = this;
    if (HasCustomPixels()) {
      // The copy is made with flags 0, so this inner Blit cannot come back to the smoothing step.
      from = Create(width, height);
      if (from) Blit(from, 0, 0, 0, 0, width, height, 0, 0, 0, 0);
    }
    if (from)
      from->BlitWithCallbackEx(dest, unclipped_dx, unclipped_dy, 0, 0, uintptr_t(from->width),
                               uintptr_t(from->height), 3, 3, 1, 1, 1, 1, reinterpret_cast<uintptr_t>(smooth), user);
    if (from && from != this) from->Delete();
  }
  dest->Unlock();
  Unlock();
  return 1;
}

int32_t cSurfaceImplementation::BlitAcrossDepths(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx,
                                                 int32_t sy, int32_t w, int32_t h, int32_t mode, int32_t effect,
                                                 uint32_t parameter, uint32_t flags) {
  // Callable from outside: it clips for itself (a no-op on clipped input).
  if (!dest || !ClipBlit(*this, *dest, dx, dy, sx, sy, w, h)) return 0;
  if (effect < 0 || effect >= kEffectObject) effect = 0;
  if (HasCustomPixels()) {
    // The copy holds just the clipped rectangle, so the second call reads it from (0, 0).
    cSurfaceImplementation* copy = Create(w, h);
    if (!copy) return 0;
    Blit(copy, 0, 0, sx, sy, w, h, 0, 0, 0, kBlitCopyAlpha);
    copy->BlitAcrossDepths(dest, dx, dy, 0, 0, w, h, mode, effect, parameter, flags);
    copy->Delete();
    return 1;
  }
  if (mode != 0 || effect != 0 || (flags & kBlitSmoothEdges)) {
    // Convert into a surface of the destination's depth, then blit at equal depth.
    cSurfaceImplementation* converted = dest->Create(w, h);
    if (!converted) return 0;
    // The key has to be set before the final Blit, because smoothing compares source pixels with
    // it.
    converted->SetTransparentColor(GetTransparentColor());
    // Mode 0, effect 0 and no smoothing flag make this inner call pass over the present branch and
    // go on to ConvertTo.
    BlitAcrossDepths(converted, 0, 0, sx, sy, w, h, 0, 0, 0, kBlitCopyAlpha);
    converted->Blit(dest, dx, dy, 0, 0, w, h, mode, effect, parameter, flags);
    converted->Delete();
    return 1;
  }
  if (!InverseTableReady(*this) || !InverseTableReady(*dest)) return 0;
  if (!Lock()) return 0;
  const int32_t locked = dest->Lock();
  if (locked) {
    rasterRow->ConvertTo(dest, dx, dy, w * dest->bytesPerPixel, this, sx, sy, w, h);
    if (flags & kBlitCopyAlpha) CopyAlphaPlane(this, dest, dx, dy, sx, sy, w, h);
    dest->Unlock();
  }
  Unlock();
  return locked ? 1 : 0;
}

int32_t cSurfaceImplementation::BlitWithCallback(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx,
                                                 int32_t sy, int32_t w, int32_t h, int32_t mode,
                                                 BlitCallback callback, uintptr_t user_value) {
  if (HasCustomPixels()) {
    cSurfaceImplementation* copy = Create(w, h);
    if (!copy) return 0;
    Blit(copy, 0, 0, sx, sy, w, h, 0, 0, 0, 0);
    copy->BlitWithCallback(dest, dx, dy, 0, 0, w, h, mode, callback, user_value);
    copy->Delete();
    return 1;
  }
  if (!dest || !callback || dest->IsWindowDC() || depth != dest->depth || !InverseTableReady(*dest)) return 0;
  if (!ClipBlit(*this, *dest, dx, dy, sx, sy, w, h)) return 0;
  // A surface that cannot be locked drew nothing: that is a failure.
  if (!Lock()) return 0;
  const int32_t locked = dest->Lock();
  if (locked) {
    (mode == 1 ? rasterRow->BlitCallbackTransparent : rasterRow->BlitCallbackOpaque)(dest, dx, dy, this, sx, sy, w,
                                                                                     h, callback, user_value);
    dest->Unlock();
  }
  Unlock();
  return locked ? 1 : 0;
}

int32_t cSurfaceImplementation::CopyRect(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  // Nothing is clipped here: a rectangle that leaves the surface at either position refuses the
  // whole copy. The sums are in 64 bits, so a large w cannot wrap past the limit test.
  auto inside = [](int64_t from, int64_t to, int64_t size, int64_t limit) {
    return size >= 0 && from >= 0 && to >= 0 && from + size <= limit && to + size <= limit;
  };
  if (!inside(sx, dx, w, width) || !inside(sy, dy, h, height)) return 0;
  if (!Lock()) return 0;
  const size_t row_bytes = size_t(w) * size_t(bytesPerPixel);
  // Rows in the order that reads each source row before it is overwritten;
  // memmove takes care of overlap within a row.
  const bool backwards = sy < dy;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t j = backwards ? h - 1 - i : i;
    std::memmove(PixelAt(dx, dy + j), PixelAt(sx, sy + j), row_bytes);
  }
  Unlock();
  return 1;
}

int32_t cSurfaceImplementation::BlitWithCallbackEx(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx,
                                                   int32_t sy, uintptr_t w_arg, uintptr_t h_arg, uintptr_t kw_arg,
                                                   uintptr_t kh_arg, uintptr_t ox_arg, uintptr_t oy_arg,
                                                   uintptr_t ex_arg, uintptr_t ey_arg, uintptr_t callback_arg,
                                                   uintptr_t user_value) {
  int32_t w = int32_t(w_arg), h = int32_t(h_arg);
  // kw and kh are the kernel size, ox and oy the place of the treated pixel within it, and ex and
  // ey how far the pass reaches beyond the rectangle on each side.
  const int64_t kw = int32_t(kw_arg), kh = int32_t(kh_arg), ox = int32_t(ox_arg), oy = int32_t(oy_arg),
                ex = int32_t(ex_arg), ey = int32_t(ey_arg);
  const auto callback = reinterpret_cast<NeighbourhoodCallback>(callback_arg);
  if (!dest || !callback || dest->IsWindowDC() || depth != dest->depth || !InverseTableReady(*dest)) return 0;
  if (!ClipBlit(*this, *dest, dx, dy, sx, sy, w, h) || kw <= 0 || kh <= 0) return 0;
  // Refuse what leaves the snapshot empty or moves a read position out of range.
  const int64_t snap_w = kw + w + 2 * ex, snap_h = kh + h + 2 * ey;
  if (ex < 0 || ey < 0 || !FitsInt32(snap_w) || !FitsInt32(snap_h) || kw * kh > (int64_t(1) << 24)) return 0;
  // These are the outermost positions the loops can reach, so testing them once here covers the
  // narrowing casts below.
  for (int64_t v : {int64_t(dx) - ox - ex, int64_t(dy) - oy - ey, int64_t(sx) - ox - ex, int64_t(sy) - oy - ey,
                    int64_t(sx) + w + ex - ox + kw, int64_t(sy) + h + ey - oy + kh, int64_t(dx) + w + ex,
                    int64_t(dy) + h + ey})
    if (!FitsInt32(v)) return 0;
  if (!Lock()) return 0;
  if (!dest->Lock()) {
    Unlock();
    return 0;
  }
  int32_t result = 0;
  // The callback must see the destination as it was before the pass. Reading it live would feed
  // pixels already written into the neighbourhoods of later ones.
  cSurfaceImplementation* snapshot = dest->Create(int32_t(snap_w), int32_t(snap_h));
  // With nothrow a failed allocation gives null instead of an exception, so the function still
  // reaches the Unlock calls at its end.
  std::unique_ptr<uint32_t[]> dst_block(new (std::nothrow) uint32_t[size_t(kw * kh)]);
  std::unique_ptr<uint32_t[]> src_block(new (std::nothrow) uint32_t[size_t(kw * kh)]);
  if (snapshot && dst_block && src_block && snapshot->Lock()) {
    // Parts of the snapshot outside the destination read as black, never as
    // whatever the new surface held.
    snapshot->FillRectColor(0, 0, snapshot->width, snapshot->height, 0);
    // Blit cuts what lies outside the destination and shifts the rest to match. At dx = 0 with ox
    // = ex = 1, destination column 0 lands in snapshot column 2, and columns 0 and 1 stay black.
    dest->Blit(snapshot, 0, 0, int32_t(dx - ox - ex), int32_t(dy - oy - ey), snapshot->width, snapshot->height, 0,
               0, 0, 0);
    for (int64_t y = dy - ey; y < dy + h + ey; ++y)
      for (int64_t x = dx - ex; x < dx + w + ex; ++x) {
        snapshot->ReadColorBlock(int32_t(x - dx + ex), int32_t(y - dy + ey), int32_t(kw), int32_t(kh),
                                 dst_block.get());
        ReadColorRect(int32_t(sx + x - dx - ox), int32_t(sy + y - dy - oy), int32_t(kw), int32_t(kh),
                      src_block.get());
        dest->SetPixelColor(int32_t(x), int32_t(y), callback(dst_block.get(), src_block.get(), user_value));
      }
    snapshot->Unlock();
    result = 1;
  }
  if (snapshot) snapshot->Delete();
  dest->Unlock();
  Unlock();
  return result;
}
