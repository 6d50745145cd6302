/*
 * Draws a window's sprite list in three steps that share the sprites' rectangles and flags.
 * Erasing puts back what lay under the displayed rectangles and carries out pending hides and
 * deletions; committing copies the current state over the displayed one and rebuilds scaled or
 * turned pictures; drawing saves backgrounds and blits. Erasing must come before committing,
 * because it still needs the old displayed rectangle. Surfaces of the driver types skip the
 * restoring and saving and instead draw every visible sprite again, composing layers with effects
 * on a separate surface. Saving an area and pasting a bank image work directly on the window
 * surface.
 */
#include "runtime/services/SpriteDrawing.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/Banks.h"
#include "runtime/core/ImageBank.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/MaskBits.h"
#include "runtime/services/SpriteRectIndex.h"
#include "runtime/services/Sprites.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/EffectEx.h"
#include "runtime/surface/ImageSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "runtime/surface/SurfaceRotation.h"

namespace korvex {
namespace {

// These two bits sit in the upper half of a sprite's effect word, next to the effect number in the
// low 16 bits that Effect extracts.
constexpr uint32_t kTransparentBlit = 0x10000000, kBorder = 0x20000000;
constexpr uint32_t kDrawUnsaved = 0x200, kEraseByFill = 0x400, kResample = 0x100000;
constexpr uint32_t kPlainImage = 0x40;  // image entry flag: run-length pixels
constexpr uint32_t kBlitCopyAlpha = 2;
constexpr uint32_t kDriverBlitFlag = 0x10;

Sprite* Next(Sprite* s) { return reinterpret_cast<Sprite*>(s->header.next); }
Sprite* First(AppWindow* w) { return w->sprite_pool ? reinterpret_cast<Sprite*>(w->sprite_pool->first_sprite) : nullptr; }

ImageEntry* Image(AppContext* context, int32_t number) {
  return context ? reinterpret_cast<ImageEntry*>(GetBankEntry(context, kBankImages, number)) : nullptr;
}

bool IsDriverSurface(cSurfaceImplementation* s) {
  const int32_t type = s->GetType();
  return type >= 9 && type <= 16;
}

// Such a sprite's pixels are still right on a memory surface, so erasing, saving and drawing must
// agree to pass it over; skipping it in only one of them would leave it missing or drawn twice.
bool KeptUnchanged(const Sprite* s) {
  return (s->flags & kSpriteKept) && !(s->flags & (kSpriteChanged | kSpriteOverlapRedraw));
}
// Kept sprites redrawn only because of a neighbour add no update rectangle.
bool AddsUpdate(const Sprite* s) { return !(s->flags & kSpriteKept) || (s->flags & kSpriteChanged); }

int32_t Mode(const Sprite* s) { return s->effect & kTransparentBlit ? 1 : 0; }
int32_t Effect(const Sprite* s) { return int32_t(s->effect & 0xFFFF); }
uint32_t BlitFlags(const Sprite* s) { return s->effect & kBorder ? 1 : 0; }

// Covers both where the sprite is on the surface now and where it will be after the next commit.
SpriteRect Union(const Sprite* s) {
  return SpriteRect{std::min(s->shown_rect.left, s->current_rect.left), std::min(s->shown_rect.top, s->current_rect.top),
                    std::max(s->shown_rect.right, s->current_rect.right),
                    std::max(s->shown_rect.bottom, s->current_rect.bottom)};
}

bool Empty(const SpriteRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Right and bottom are exclusive, so rectangles that only share an edge do not meet: 0 to 10 and
// 10 to 20 give false.
bool Meets(const SpriteRect& a, const SpriteRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The sum is formed in 64 bits and clamped, so INT32_MAX grown by 1 stays INT32_MAX instead of
// overflowing.
int32_t Grow(int32_t v, int32_t by) { return int32_t(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX)); }

// The erase area: the displayed rectangle, one pixel larger with the border.
void AddEraseUpdate(AppWindow* w, const Sprite* s) {
  const SpriteRect& r = s->shown_rect;
  if (s->effect & kBorder)
    AddUpdateRectXY(w, std::max(r.left - 1, 0), std::max(r.top - 1, 0), Grow(r.right, 1), Grow(r.bottom, 1));
  else
    AddUpdateRectXY(w, r.left, r.top, r.right, r.bottom);
}

// Reaches one pixel further right and down than the erase area: a sprite from 10 to 20 reports 10
// to 21, and with the border 9 to 22.
void AddDrawUpdate(AppWindow* w, const Sprite* s) {
  const SpriteRect& r = s->shown_rect;
  if (s->effect & kBorder)
    AddUpdateRectXY(w, std::max(r.left - 1, 0), std::max(r.top - 1, 0), Grow(r.right, 2), Grow(r.bottom, 2));
  else
    AddUpdateRectXY(w, r.left, r.top, Grow(r.right, 1), Grow(r.bottom, 1));
}

// For owner-drawn sprites shown_image holds a function pointer, not an image number. The
// callback's second argument tells it what to do: 0 draw, 1 restore, 2 save, 3 destroy.
SpriteCallback Callback(const Sprite* s) { return reinterpret_cast<SpriteCallback>(s->shown_image); }

void DeleteSurfaceOf(cSurfaceImplementation*& surface) {
  if (surface) surface->Delete();
  surface = nullptr;
}

// Kept sprites that a sprite redrawn every frame touches are redrawn with it.
void FlagKeptSpritesOverAnimated(AppWindow* w, int32_t width, int32_t height) {
  for (Sprite* s = First(w); s; s = Next(s)) {
    if (!(s->flags & kSpriteKept) ||
        (s->flags & (kSpriteChanged | kSpriteHidden | kSpriteFrozen | kSpriteOverlapRedraw)))
      continue;
    const SpriteRect u = Union(s);
    // A sprite wholly outside the surface has no pixels there that a neighbour could disturb.
    if (u.right <= 0 || u.bottom <= 0 || u.left >= width || u.top >= height) continue;
    for (int32_t i = 0; i < s->overlaps.count; ++i) {
      auto* q = static_cast<Sprite*>(s->overlaps.Get(i));
      if (q->flags & (kSpriteKept | kSpriteHidden)) continue;
      // Both rectangles of the neighbour count, since it is erased at the displayed one and then
      // drawn at the current one.
      if (Meets(q->shown_rect, u) || Meets(q->current_rect, u)) {
        s->flags |= kSpriteOverlapRedraw;
        PropagateSpriteRedraw(s);
        break;
      }
    }
  }
}

// Runs after Restore, which still needs the saved pixels and rectangle. Setting the corner to -1
// keeps later erase passes from restoring this area again.
void ApplyPendingHide(Sprite* s) {
  DeleteSurfaceOf(s->saved_background);
  s->flags = (s->flags & ~kSpriteHidePending) | kSpriteHidden;
  s->saved_rect.left = s->saved_rect.top = -1;
}

void DestroyPending(AppWindow* w, Sprite* s) {
  DeleteSurfaceOf(s->saved_background);
  if (s->flags & kSpriteOwnerDrawn) {
    // Cleared first so the destruction below does not call it again.
    const SpriteCallback callback = Callback(s);
    s->shown_image = 0;
    if (callback) callback(s, 3, 0);
  }
  DeleteSprite(w, s);
}

// Tries the sources of background in a fixed order: a fill colour, the sprite's own callback, the
// window's shared background, and last the sprite's private copy.
void Restore(AppWindow* w, Sprite* s) {
  cSurfaceImplementation* target = w->surface_implementation;
  const SpriteRect& saved = s->saved_rect;
  const int32_t sw = int32_t(int64_t(saved.right) - saved.left), sh = int32_t(int64_t(saved.bottom) - saved.top);
  if (s->flags & kEraseByFill) {
    // A fill covers the displayed rectangle, not the saved one, which also holds the border and is
    // cut to the clip area.
    const SpriteRect& r = s->shown_rect;
    const int32_t rw = int32_t(int64_t(r.right) - r.left), rh = int32_t(int64_t(r.bottom) - r.top);
    if (w->surface && w->surface->GetDepth() > 8)
      w->surface->FillRectColor(r.left, r.top, rw, rh, s->erase_colour);
    else if (w->surface)
      w->surface->FillRect(r.left, r.top, rw, rh, s->erase_colour & 0xFF);
  } else if (s->flags & kSpriteOwnSave) {
    // The callback restores the pixels itself, and no update rectangle is added for it here.
    if (SpriteCallback callback = Callback(s)) callback(s, 1, 0);
    return;
  } else if (w->background_implementation) {
    // The shared background uses window coordinates, so source and target positions match; a
    // private copy starts at 0, 0.
    w->background_implementation->Blit(target, saved.left, saved.top, saved.left, saved.top, sw, sh, 0, 0, 0, 0);
  } else if (s->saved_background) {
    s->saved_background->Blit(target, saved.left, saved.top, 0, 0, sw, sh, 0, 0, 0, 0);
  }
  if (AddsUpdate(s)) AddEraseUpdate(w, s);
}

// A plain copy of a run-length image, so it can be stretched and turned.
cSurfaceImplementation* PlainCopy(cImageSurface& view, uint32_t transparent) {
  cSurfaceImplementation* copy = view.Create(view.width, view.height);
  if (!copy) return nullptr;
  copy->SetTransparentColor(transparent);
  view.Blit(copy, 0, 0, 0, 0, view.width, view.height, 0, 0, 0, kBlitCopyAlpha);
  return copy;
}

// Turns source into the whole of target, which already has the turned size.
void Turn(cSurfaceImplementation* source, cSurfaceImplementation* target, const Sprite* s, uint32_t transparent) {
  // The turned picture need not cover the corners of its target, so these are filled with the
  // transparent colour first.
  target->FillRectColor(0, 0, target->width, target->height, transparent);
  const float angle = s->current.angle;
  // A quarter turn moves pixels without checking sizes: only into the exact turned size.
  const bool exact = target->width == source->height && target->height == source->width;
  if (angle == 90.0f && exact)
    source->Rotate90(target, 0);
  else if (angle == 270.0f && exact)
    source->Rotate90(target, 1);
  else
    source->Rotate(target, angle, (s->flags & kSpriteAntialias) ? 1 : 0, transparent, 1);
}

// Builds the picture from the current geometry into transformed_image, which the draw passes
// prefer over the bank image. Each exit that deletes the surface leaves the pointer null, and
// drawing then falls back to the bank image.
void BuildSpriteTransform(AppWindow* w, Sprite* s) {
  if (s->flags & (kSpriteOwnerDrawn | kSpriteUntracked)) return;
  const SpriteGeometry& g = s->current;
  if (g.angle == 0 && g.scale_x == 1 && g.scale_y == 1) return DeleteSurfaceOf(s->transformed_image);
  ImageEntry* entry = Image(w->context, s->current_image);
  const int64_t tw = int64_t(s->current_rect.right) - s->current_rect.left;
  const int64_t th = int64_t(s->current_rect.bottom) - s->current_rect.top;
  // The back buffer serves as the prototype for the new surface, so without one no picture can be
  // made. The sizes are computed in 64 bits because a rectangle's extent may exceed the int32_t
  // range.
  if (!entry || tw <= 0 || th <= 0 || tw > INT32_MAX || th > INT32_MAX || !w->context->back_buffer)
    return DeleteSurfaceOf(s->transformed_image);
  cImageSurface view(w->context, entry);
  const uint32_t transparent = view.GetTransparentColor();
  cSurfaceImplementation* copy = (entry->flags & kPlainImage) ? PlainCopy(view, transparent) : nullptr;
  if ((entry->flags & kPlainImage) && !copy) return DeleteSurfaceOf(s->transformed_image);
  cSurfaceImplementation* source = copy ? copy : &view;

  cSurfaceImplementation*& target = s->transformed_image;
  // An existing surface is kept when its size still fits exactly, and reallocated otherwise, as
  // the turn and the blit work with the surface's full width and height.
  if (!target) {
    target = w->context->back_buffer->Create(int32_t(tw), int32_t(th));
    if (target) target->SetTransparentColor(transparent);
  } else if (target->width != tw || target->height != th) {
    if (!target->AllocPixels(int32_t(tw), int32_t(th))) DeleteSurfaceOf(target);
  }
  if (target) {
    // The conditional binds loosest here: resampling with transparency gives 7, resampling alone 4
    // | 1 = 5, and neither gives 4.
    const uint32_t stretch = (s->flags & kResample) && (s->effect & kTransparentBlit) ? 7 : 4 | ((s->flags & kResample) ? 1 : 0);
    if (g.angle == 0) {
      source->Stretch(target, 0, 0, int32_t(tw), int32_t(th), 0, 0, source->width, source->height, 0, 0, 0, stretch);
    } else if (g.scale_x == 1 && g.scale_y == 1) {
      Turn(source, target, s, transparent);
    } else {
      // Scaling comes before turning. A 40 by 20 image at scale 0.5 becomes 20 by 10; turned by 90
      // degrees into a 10 by 20 target it meets the exact-size test in Turn and takes the
      // quarter-turn path.
      const int32_t sw = TruncToInt(double(entry->width) * g.scale_x), sh = TruncToInt(double(entry->height) * g.scale_y);
      cSurfaceImplementation* scaled = sw > 0 && sh > 0 ? target->Create(sw, sh) : nullptr;
      if (scaled) {
        scaled->SetTransparentColor(transparent);
        source->Stretch(scaled, 0, 0, sw, sh, 0, 0, source->width, source->height, 0, 0, 0, stretch);
        Turn(scaled, target, s, transparent);
        scaled->Delete();
      } else {
        // With no scaled picture to turn, the target is made fully transparent so that no old
        // pixels show.
        target->FillRectColor(0, 0, target->width, target->height, transparent);
      }
    }
  }
  // Only the run-length copy was allocated here; otherwise source points at the local view, which
  // must not be deleted.
  if (copy) copy->Delete();
}

// True does not promise a shared background: with window flag 0x10 and none present it stays
// absent, and sprites then keep private copies. False means creation failed, and no backgrounds
// are saved in this pass.
bool MakeSharedBackground(AppWindow* w) {
  if (w->background || (w->window_flags & 0x10)) return true;
  cSurfaceHandle* made = NewSurface();
  if (!made) return false;
  if (!made->Create(w->surface->GetWidth(), w->surface->GetHeight(), w->surface) || !made->IsValid()) {
    DeleteSurface(made);
    return false;
  }
  w->background = made;
  w->background_implementation = made->implementation;
  return true;
}

// Makes sure the sprite's own copy holds at least w x h pixels.
cSurfaceImplementation* SavedSurface(cSurfaceImplementation* window_surface, Sprite* s, int32_t w, int32_t h) {
  cSurfaceImplementation*& saved = s->saved_background;
  // The copy grows in each direction separately and does not shrink: a 50 by 10 surface asked for
  // 20 by 30 becomes 50 by 30. That spares a new allocation when a sprite's size varies from frame
  // to frame.
  if (saved && (saved->width < w || saved->height < h)) {
    if (!saved->AllocPixels(std::max(w, saved->width), std::max(h, saved->height))) DeleteSurfaceOf(saved);
  }
  if (!saved) saved = window_surface->Create(w, h);
  return saved;
}

// Goes through the whole list before anything is drawn, so no saved background contains a sprite
// painted later in the same DrawSprites call.
void SaveSpriteBackgrounds(AppWindow* w) {
  cSurfaceImplementation* target = w->surface_implementation;
  if (!First(w) || !w->surface || !target || IsDriverSurface(target)) return;
  if (!MakeSharedBackground(w)) return;
  int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  target->GetClipRect(&cx, &cy, &cw, &ch);
  const int64_t clip_right = int64_t(cx) + cw, clip_bottom = int64_t(cy) + ch;
  for (Sprite* s = First(w); s; s = Next(s)) {
    if ((s->flags & (kSpriteFrozen | kSpriteHidden)) || KeptUnchanged(s)) continue;
    if ((s->flags & kDrawUnsaved) && !(s->flags & kEraseByFill)) continue;
    const SpriteRect& r = s->shown_rect;
    // The -1 corner marks that nothing was saved. The draw pass then skips the sprite unless it is
    // drawn unsaved, and the next erase leaves it alone.
    if (Empty(r) || r.left >= clip_right || r.right <= cx || r.top >= clip_bottom || r.bottom <= cy ||
        (Effect(s) == 1 && s->effect_parameter == 128)) {
      s->saved_rect.left = s->saved_rect.top = -1;
      continue;
    }
    const int32_t by = s->effect & kBorder ? 1 : 0;
    SpriteRect& saved = s->saved_rect;
    // The border widens the area by one pixel before it is cut: a sprite from 0 to 32 with a clip
    // from 0 to 640 saves 0 to 33, as the left edge -1 is raised to 0.
    saved.left = int32_t(std::max<int64_t>(std::max(int64_t(r.left) - by, int64_t(0)), cx));
    saved.top = int32_t(std::max<int64_t>(std::max(int64_t(r.top) - by, int64_t(0)), cy));
    saved.right = int32_t(std::min<int64_t>(int64_t(r.right) + by, clip_right));
    saved.bottom = int32_t(std::min<int64_t>(int64_t(r.bottom) + by, clip_bottom));
    const int32_t sw = saved.right - saved.left, sh = saved.bottom - saved.top;
    // A filled erase needs no pixels, but the rectangle must be set all the same, since
    // EraseSprites calls Restore only when its corner is not -1.
    if (s->flags & kEraseByFill) continue;
    if (s->flags & kSpriteOwnSave) {
      if (SpriteCallback callback = Callback(s)) callback(s, 2, 0);
    } else if (w->background_implementation) {
      target->Blit(w->background_implementation, saved.left, saved.top, saved.left, saved.top, sw, sh, 0, 0, 0, 0);
    } else if (cSurfaceImplementation* copy = SavedSurface(target, s, sw, sh)) {
      target->Blit(copy, 0, 0, saved.left, saved.top, sw, sh, 0, 0, 0, 0);
    }
  }
}

// Paints in list order, so later sprites cover earlier ones. The surface stays locked across
// neighbouring image sprites rather than being locked for each one.
void DrawSpriteListMemory(AppWindow* w) {
  cSurfaceImplementation* target = w->surface_implementation;
  bool locked = false;
  for (Sprite* s = First(w); s; s = Next(s)) {
    if ((s->flags & (kSpriteFrozen | kSpriteHidden)) || KeptUnchanged(s)) continue;
    if (!(s->flags & kDrawUnsaved) && s->saved_rect.left == -1 && s->saved_rect.top == -1) continue;
    // A sprite scaled to nothing has no picture: its bank image must not show.
    if (Empty(s->shown_rect) && !(s->flags & kSpriteOwnerDrawn)) {
      s->flags &= ~(kSpriteChanged | kSpriteOverlapRedraw);
      continue;
    }
    if (s->flags & kSpriteOwnerDrawn) {
      // The callback does its own drawing, so the lock is given up first; the next image sprite
      // takes it again.
      if (locked) target->Unlock(), locked = false;
      if (SpriteCallback callback = Callback(s)) callback(s, 0, 0);
    } else {
      // If locking fails the sprite is passed over with its redraw flags intact, so it stays due
      // for the next pass. A missing bank image below is handled the same way.
      if (!locked && !(locked = target->Lock() != 0)) continue;
      const SpriteRect& r = s->shown_rect;
      if (s->transformed_image) {
        cSurfaceImplementation* t = s->transformed_image;
        t->Blit(target, r.left, r.top, 0, 0, t->width, t->height, Mode(s), Effect(s), s->effect_parameter,
                BlitFlags(s));
      } else {
        ImageEntry* entry = Image(w->context, int32_t(s->shown_image));
        if (!entry) continue;
        cImageSurface view(w->context, entry);
        view.Blit(target, r.left, r.top, 0, 0, view.width, view.height, Mode(s), Effect(s), s->effect_parameter,
                  BlitFlags(s));
      }
      if (AddsUpdate(s)) AddDrawUpdate(w, s);
    }
    s->flags &= ~(kSpriteChanged | kSpriteOverlapRedraw);
  }
  if (locked) target->Unlock();
}

// The layer alpha of a record: -1 (opaque) unless an effect object or the
// blend effect gives one.
uint32_t LayerAlpha(const LayerRecord* r) {
  // A value in the upper half of the effect word means that the parameter is an effect object's
  // address. Callers read the alpha from the top byte of the result.
  if (r->effect >> 16) {
    auto* effect = reinterpret_cast<CEffectEx*>(r->effect_parameter);
    return effect ? effect->GetColor() : 0xFFFFFFFFu;
  }
  return r->effect & 0x1000 ? uint32_t(r->effect_parameter) : 0xFFFFFFFFu;
}

cSurfaceHandle* LayerSurface(AppWindow* w) {
  // The handle is stored even when the driver or its prototype could not be had, so the attempt is
  // not repeated for each layer; callers must therefore check IsValid.
  if (w->layer_surface) return w->layer_surface;
  const int32_t module = w->context && (w->context->mode_word & 0x80) ? surface_prototypes::kDirect3D8
                                                                     : surface_prototypes::kDirect3D9;
  cSurfaceHandle* made = NewSurface();
  if (!made) return nullptr;
  if (surface_prototypes::LoadDisplayDriver(module)) {
    cSurfaceHandle* prototype = surface_prototypes::DriverPrototype(module, 5);
    if (prototype && prototype->IsValid())
      made->Create(w->surface->GetWidth(), w->surface->GetHeight(), prototype);
  }
  w->layer_surface = made;
  return made;
}

void DrawDriverSprite(AppWindow* w, Sprite* s, cSurfaceImplementation* target) {
  if (s->flags & kSpriteOwnerDrawn) {
    if (SpriteCallback callback = Callback(s)) callback(s, 0, 0);
    return;
  }
  // This path adds no update rectangles and relies on the clip test in DrawSpriteListDriver to
  // leave out sprites that cannot be seen.
  const uint32_t flags = BlitFlags(s) | kDriverBlitFlag;
  const SpriteRect& r = s->shown_rect;
  if (cSurfaceImplementation* t = s->transformed_image) {
    t->Blit(target, r.left, r.top, 0, 0, t->width, t->height, Mode(s), Effect(s), s->effect_parameter, flags);
    return;
  }
  cSurfaceImplementation* image = image_surfaces::GetImageSurface(w->context, int32_t(s->shown_image));
  if (!image) return;
  const SpriteGeometry& g = s->shown;
  // Without scale or angle a plain blit at the rectangle's corner is enough. Otherwise the surface
  // scales and turns while drawing, and is given the sprite's position and hot spot instead of the
  // corner.
  if (g.angle == 0 && g.scale_x == 1 && g.scale_y == 1) {
    image->Blit(target, r.left, r.top, 0, 0, image->width, image->height, Mode(s), Effect(s), s->effect_parameter,
                flags);
    return;
  }
  platform::POINT hot{g.hot_x, g.hot_y};
  uint32_t angle_bits = 0;
  // BlitEx takes the angle as an integer argument, so the float's bit pattern is copied unchanged:
  // 90.0f travels as 0x42B40000, not as 90.
  std::memcpy(&angle_bits, &g.angle, sizeof angle_bits);
  const uintptr_t quality = s->flags & (kResample | kSpriteAntialias) ? 1 : 0;
  image->BlitEx(target, float(g.x), float(g.y), g.scale_x, g.scale_y, 0, 0, uintptr_t(image->width),
                uintptr_t(image->height), reinterpret_cast<uintptr_t>(&hot), angle_bits, uintptr_t(Mode(s)),
                uintptr_t(Effect(s)), s->effect_parameter, quality);
}

// Handles sprites in runs of equal layer number, opening and closing compositions where the number
// changes. This depends on the list keeping a layer's sprites together.
void DrawSpriteListDriver(AppWindow* w) {
  cSurfaceImplementation* target = w->surface_implementation;
  int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  target->GetClipRect(&cx, &cy, &cw, &ch);
  const int64_t clip_right = int64_t(cx) + cw, clip_bottom = int64_t(cy) + ch;
  int32_t layer = -1;
  bool skipped = false;
  const LayerRecord* composing = nullptr;  // the record whose layer goes through the layer surface
  // Finishes the layer surface and blends it onto the window with the layer's effect. Clearing
  // composing makes a second call harmless.
  const auto end_composition = [&] {
    if (!composing) return;
    w->layer_surface->CallDriverHook77();
    w->layer_surface->Blit(w->surface, 0, 0, 0, 0, w->surface->GetWidth(), w->surface->GetHeight(), 1,
                           int32_t(composing->effect), composing->effect_parameter, 0);
    composing = nullptr;
  };
  for (Sprite* s = First(w); s; s = Next(s)) {
    const SpriteRect& r = s->shown_rect;
    if ((s->flags & kSpriteHidden) || r.left >= clip_right || r.right <= cx || r.top >= clip_bottom ||
        r.bottom <= cy)
      continue;
    cSurfaceImplementation* into = target;
    // The lowest bit of the key is not part of the layer number: keys 6 and 7 both belong to layer
    // 3.
    const int32_t n = s->layer_key >> 1;
    if (n != layer) {
      layer = n;
      skipped = false;
      const LayerRecord* record = GetLayerRecord(w, n);
      if (record && (record->flags & 1)) {
        // Drawn straight onto the window surface; an open composition stays open.
      } else {
        // The previous layer must reach the window before this one starts, or layers would overlap
        // in the wrong order.
        end_composition();
        if (record) {
          const uint32_t alpha = LayerAlpha(record);
          const uint32_t effect = record->effect;
          // A top byte of zero, as in 0x00FFFFFF, makes the layer fully transparent, so its
          // sprites are skipped instead of being composed for nothing.
          if ((effect == 1 && record->effect_parameter == 128) || (alpha >> 24) == 0) {
            // Stays in force until the layer number changes.
            skipped = true;
          } else if (!(effect == 0 || (effect == 0x1000 && alpha == 0xFFFFFFFFu))) {
            // Reached only when an effect has to be applied to the layer as a whole; no effect, or
            // a blend at 0xFFFFFFFF, draws directly. If the layer surface is not valid, composing
            // stays null and the sprites go straight to the window.
            cSurfaceHandle* layer_surface = LayerSurface(w);
            if (layer_surface && layer_surface->IsValid()) {
              composing = record;
              layer_surface->CallDriverHook76(1, 0);
            }
          }
        }
      }
    }
    if (skipped) {
      s->flags &= ~(kSpriteChanged | kSpriteOverlapRedraw);
      continue;
    }
    // The record is looked at again because a direct layer may lie inside an open composition, and
    // its sprites must still go to the window.
    if (composing && !(GetLayerRecord(w, n) && (GetLayerRecord(w, n)->flags & 1)))
      into = w->layer_surface->implementation;
    DrawDriverSprite(w, s, into);
    s->flags &= ~(kSpriteChanged | kSpriteOverlapRedraw);
  }
  // The last composed layer has no following layer to close it.
  end_composition();
}

bool HasSurface(const AppWindow* w) { return w && w->surface_implementation; }

}  // namespace

void EraseSprites(AppWindow* w) {
  if (!w) return;
  cSurfaceImplementation* target = w->surface_implementation;
  const bool memory = target && !IsDriverSurface(target);
  // Flagging comes first, because it turns affected kept sprites into ones that the loop below
  // erases along with their neighbours.
  if (memory) FlagKeptSpritesOverAnimated(w, target->width, target->height);
  for (Sprite* s = First(w), *next = nullptr; s; s = next) {
    // Read before the sprite is handled, as DestroyPending may remove it from the list.
    next = Next(s);
    if (memory && !KeptUnchanged(s) && !(s->flags & kSpriteFrozen) && s->saved_rect.left != -1 &&
        s->saved_rect.top != -1)
      Restore(w, s);
    // Pending hides and deletions are carried out on driver surfaces and without a surface too,
    // though nothing is restored there.
    if (s->flags & kSpriteHidePending) ApplyPendingHide(s);
    if (s->flags & kSpriteDeletePending) DestroyPending(w, s);
  }
}

// kSpriteChanged stays set here: the save and draw passes still need it to pick out kept sprites,
// and drawing clears it.
void CommitSprites(AppWindow* w) {
  if (!w) return;
  SpriteRectIndex* index = SpriteRectIndex::Of(w->sprite_pool);
  for (Sprite* s = First(w); s; s = Next(s)) {
    const uint32_t flags = s->flags;
    if (flags & kSpriteChanged) {
      s->shown = s->current;
      s->shown_rect = s->current_rect;
      // Stored only after shown_rect has its new value, so that the index can take up the
      // displayed position.
      if (index) index->Store(s);
      // An owner-drawn sprite keeps its callback in this field, and an image number would
      // overwrite it.
      if (!(flags & kSpriteOwnerDrawn)) s->shown_image = uintptr_t(s->current_image);
    }
    if (flags & kSpriteTransformChanged) {
      // Cleared before building, so a picture that cannot be made is not tried again until the
      // transform changes once more.
      s->flags &= ~kSpriteTransformChanged;
      BuildSpriteTransform(w, s);
    }
  }
}

void DrawSprites(AppWindow* w) {
  if (!HasSurface(w) || !First(w)) return;
  if (IsDriverSurface(w->surface_implementation)) {
    if (w->surface) DrawSpriteListDriver(w);
    return;
  }
  SaveSpriteBackgrounds(w);
  DrawSpriteListMemory(w);
}

// Takes right and bottom as inclusive but stores them as exclusive: 10 to 19 inside the clip area
// gives r = 20 and a width of 10. Returns 0 on success and -1 when nothing was saved.
int32_t SaveArea(AppWindow* w, AreaSave* save, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!HasSurface(w) || !save) return -1;
  cSurfaceImplementation* target = w->surface_implementation;
  int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  target->GetClipRect(&cx, &cy, &cw, &ch);
  const int64_t l = std::max<int64_t>(left, cx), t = std::max<int64_t>(top, cy);
  const int64_t r = std::min<int64_t>(int64_t(right) + 1, int64_t(cx) + cw);
  const int64_t b = std::min<int64_t>(int64_t(bottom) + 1, int64_t(cy) + ch);
  if (l >= r || t >= b) {
    // Dropping the old surface makes a following RestoreArea do nothing instead of bringing back
    // an earlier area.
    FreeAreaSave(&save->surface);
    return -1;
  }
  const int32_t width = int32_t(r - l), height = int32_t(b - t);
  // Compared with the area last recorded, not with the surface's own size, so saving a small area
  // and then a larger one allocates anew.
  if (save->surface &&
      (int64_t(save->right) - save->left < width || int64_t(save->bottom) - save->top < height))
    FreeAreaSave(&save->surface);
  if (!save->surface) {
    cSurfaceHandle* prototype = nullptr;
    GetSurfacePrototype(&prototype, target->depth, 0, 0);
    if (prototype && prototype->IsValid()) save->surface = prototype->implementation->Create(width, height);
    if (!save->surface) return -1;
  }
  target->Blit(save->surface, 0, 0, int32_t(l), int32_t(t), width, height, 0, 0, 0, 0);
  save->left = int32_t(l), save->top = int32_t(t), save->right = int32_t(r), save->bottom = int32_t(b);
  return 0;
}

// The surface is kept, so the same area can be restored repeatedly until FreeAreaSave releases it.
void RestoreArea(AppWindow* w, AreaSave* save) {
  if (!HasSurface(w) || !save || !save->surface) return;
  AddUpdateRectXY(w, save->left, save->top, save->right, save->bottom);
  save->surface->Blit(w->surface_implementation, save->left, save->top, 0, 0,
                      int32_t(int64_t(save->right) - save->left), int32_t(int64_t(save->bottom) - save->top), 0, 0,
                      0, 0);
}

void FreeAreaSave(cSurfaceImplementation** surface) {
  if (surface) DeleteSurfaceOf(*surface);
}

void PasteImageEx(AppWindow* w, int32_t image, int32_t x, int32_t y, uint32_t flags, uint32_t effect,
                  uintptr_t parameter) {
  if (!HasSurface(w) || !w->context) return;
  ImageEntry* entry = Image(w->context, image);
  if (!entry) return;
  int64_t px = x, py = y;
  // With flag 1 the position names the hot spot: x 100 with a hot spot of 5 and a surface origin
  // of 20 ends at 75.
  if (flags & 1) px -= entry->hotX, py -= entry->hotY;
  if (w->surface) {
    int32_t ox = 0, oy = 0;
    w->surface->GetOrigin(&ox, &oy);
    px -= ox, py -= oy;
  }
  // Clamping to half the range leaves room to add the image's size and border below without
  // overflowing.
  const int32_t dx = int32_t(std::clamp<int64_t>(px, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t dy = int32_t(std::clamp<int64_t>(py, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t mode = effect & kTransparentBlit ? 1 : 0;
  const uint32_t blit_flags = effect & kBorder ? 1 : 0;
  cSurfaceImplementation* target = w->surface_implementation;
  // Driver surfaces draw from the cached image surface and get no update rectangle.
  if (IsDriverSurface(target)) {
    if (cSurfaceImplementation* cached = image_surfaces::GetImageSurface(w->context, image))
      cached->Blit(target, dx, dy, 0, 0, cached->width, cached->height, mode, int32_t(effect & 0xFFFF), parameter,
                   blit_flags);
    return;
  }
  cImageSurface view(w->context, entry);
  view.Blit(target, dx, dy, 0, 0, view.width, view.height, mode, int32_t(effect & 0xFFFF), parameter, blit_flags);
  if (effect & kBorder)
    AddUpdateRectXY(w, std::max(dx - 1, 0), std::max(dy - 1, 0), dx + view.width + 1, dy + view.height + 1);
  else
    AddUpdateRectXY(w, dx, dy, dx + view.width, dy + view.height);
}

void PasteImage(AppWindow* w, int32_t image, int32_t x, int32_t y, uint32_t flags) {
  // Flag 2 asks for an opaque copy by leaving out the transparent bit; flag 1 passes through and
  // still selects the hot spot.
  PasteImageEx(w, image, x, y, flags, flags & 2 ? 0 : kTransparentBlit, 0);
}

cSurfaceImplementation* GetWindowSurfaceImplementation(AppWindow* w) { return w ? w->surface_implementation : nullptr; }
cSurfaceImplementation* SetWindowSurfaceImplementation(AppWindow* w, cSurfaceImplementation* implementation) {
  if (!w) return nullptr;
  // Only the pointer is exchanged: the former implementation is not deleted here, and the new one
  // is returned.
  return w->surface_implementation = implementation;
}
uint16_t GetWindowModeWord(AppWindow* w) { return w ? w->mode_word : 0; }
int32_t GetPlayfieldXOffset(AppWindow* w) { return w ? w->mask_x_offset : 0; }

}  // namespace korvex
