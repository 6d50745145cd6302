/*
 * Keeps a window's sprites in a doubly linked list sorted by layer key, then z-order, and works
 * out which of them need redrawing after a change. A sprite carries two geometries: the shown one,
 * and the current one that the geometry setters write. Such a setter updates the current
 * rectangle, stores it in the rectangle index, refreshes the overlap lists and then passes the
 * redraw along those lists. The order matters, since the lists are built from the index and the
 * redraw follows the lists. Nothing is drawn here; the outcome is flag bits on the sprites. The
 * layer table is separate from this path.
 */
#include "runtime/services/Sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/ImageBank.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/MaskBits.h"
#include "runtime/services/SpriteAttributes.h"
#include "runtime/services/SpriteBlocks.h"
#include "runtime/services/SpriteRectIndex.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/SurfaceImplementation.h"
#include "runtime/surface/SurfaceRotation.h"

namespace korvex {
namespace {

// A sprite with one of these bits is not flagged because of a neighbour. kSpriteOverlapRedraw is
// among them so that a sprite already reached is not reached again.
constexpr uint32_t kRedrawBlockers = kSpriteChanged | kSpriteHidden | kSpriteFrozen | kSpriteOverlapRedraw;

Sprite* Prev(Sprite* s) { return reinterpret_cast<Sprite*>(s->header.prev); }
Sprite* Next(Sprite* s) { return reinterpret_cast<Sprite*>(s->header.next); }
Sprite* First(AppWindow* w) {
  return w && w->sprite_pool ? reinterpret_cast<Sprite*>(w->sprite_pool->first_sprite) : nullptr;
}

// Background kind sorts just under the normal sprites of the same layer: layer 3 gives key 6 for
// background and 7 for normal. The key is cut to 16 bits.
uint16_t LayerKey(int32_t layer, uint32_t flags) {
  return uint16_t(layer * 2 + (flags & kSpriteBackgroundKind ? 0 : 1));
}

// Swaps `s` with the sprite after it in the list.
void SwapWithNext(SpritePool* pool, Sprite* s) {
  // Changes links only, z_order stays with its sprite. Outer neighbours are read before anything
  // is written, and where one is missing the pool's first or last pointer takes its place.
  SpriteBlockHeader* a = &s->header;
  SpriteBlockHeader* b = a->next;
  if (!b) return;
  SpriteBlockHeader* before = a->prev;
  SpriteBlockHeader* after = b->next;
  (before ? before->next : pool->first_sprite) = b;
  (after ? after->prev : pool->last_sprite) = a;
  b->prev = before, b->next = a;
  a->prev = b, a->next = after;
}

// Moves `s` towards the front only, so it must start behind its proper place. Equal key and
// z-order stop the walk, which leaves a newcomer after its equals: z 5 behind 3 and 7 passes 7 and
// stops at 3.
void InsertOrdered(SpritePool* pool, Sprite* s) {
  while (Sprite* p = Prev(s)) {
    if (p->layer_key > s->layer_key) {
      SwapWithNext(pool, p);
    } else if (p->layer_key == s->layer_key && p->z_order > s->z_order) {
      SwapWithNext(pool, p);
    } else {
      break;
    }
  }
}

// Edges are half open: 0..10 and 10..20 do not meet.
bool Meets(const SpriteRect& a, const SpriteRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The last entry fills the hole, so the order of the list is not kept and a caller looping by
// index must look at the same index again.
void RemoveFrom(PtrArray& list, Sprite* s) {
  for (int32_t i = 0; i < list.count; ++i)
    if (list.Get(i) == s) {
      list.SetAt(i, list.Get(list.count - 1));
      list.RemoveRange(list.count - 1, 1);
      return;
    }
}

// Brings the overlap list of `s` and those of its neighbours up to date by mark and sweep on
// kSpriteTag. Old neighbours are tagged, the index query clears the tag on those still met and
// adds new ones, and whatever is still tagged afterwards has moved out of reach. The tag must be
// clear on all sprites between calls.
void UpdateOverlaps(AppWindow* w, Sprite* s) {
  // The union of shown and current rectangles, so sprites under the old place stay neighbours and
  // get redrawn when `s` leaves it.
  const SpriteRect u{std::min(s->shown_rect.left, s->current_rect.left), std::min(s->shown_rect.top, s->current_rect.top),
                     std::max(s->shown_rect.right, s->current_rect.right),
                     std::max(s->shown_rect.bottom, s->current_rect.bottom)};
  SpriteRectIndex* index = SpriteRectIndex::Of(w->sprite_pool);
  if (!index) return;
  for (int32_t i = 0; i < s->overlaps.count; ++i) static_cast<Sprite*>(s->overlaps.block[i])->flags |= kSpriteTag;
  // Relies on the index passing a sprite once per query: a second visit would find the tag already
  // cleared and add a duplicate.
  index->ForEachMeeting(s, u, [s](Sprite* q) {
    if (q->flags & kSpriteTag) {
      q->flags &= ~kSpriteTag;
    } else if (s->overlaps.Add(q) >= 0) {
      // Recorded on both sprites or on neither.
      if (q->overlaps.Add(s) < 0) s->overlaps.RemoveRange(s->overlaps.count - 1, 1);
    }
  });
  // The index advances only when nothing was removed, because RemoveFrom puts the last entry into
  // the current slot.
  for (int32_t i = 0; i < s->overlaps.count;) {
    auto* q = static_cast<Sprite*>(s->overlaps.Get(i));
    if (q->flags & kSpriteTag) {
      q->flags &= ~kSpriteTag;
      RemoveFrom(q->overlaps, s);
      RemoveFrom(s->overlaps, q);
    } else {
      ++i;
    }
  }
}

// Fills in what both kinds of sprite share. Only the shown geometry gets its scale here; Finish
// copies it to the current one once the caller has set position and size.
Sprite* Create(AppWindow* w, uint32_t flags, int32_t layer, int32_t z_order, uint32_t erase_colour,
               uintptr_t user_value) {
  if (!w) return nullptr;
  auto* s = reinterpret_cast<Sprite*>(AllocSpriteBlock(w->sprite_pool));
  if (!s) return nullptr;
  s->flags = flags;
  s->layer_key = LayerKey(layer, flags);
  s->z_order = z_order;
  s->shown.scale_x = s->shown.scale_y = 1.0f;
  s->effect = 0x10000000;
  // Marks that no background is saved; ShowSprite tests for this pair.
  s->saved_rect.left = s->saved_rect.top = -1;
  s->user_value = user_value;
  s->erase_colour = 0;
  if (flags & 0x400) {
    // Palette modes fill with an index; RGB stays where the mode gives none.
    const int32_t index = w->context ? ColorToModeIndex(w->context, ContextMode(w->context), erase_colour) : -1;
    s->erase_colour = index >= 0 ? uint32_t(index) : erase_colour;
  }
  return s;
}

// Needs position, size and hot spot in `shown`. At x 100 with hot spot 8 and width 32 the
// rectangle runs from 92 to 124. Scale is 1 at creation, so no transform enters into it.
void Finish(AppWindow* w, Sprite* s) {
  SpriteGeometry& g = s->shown;
  s->shown_rect = SpriteRect{g.x - g.hot_x, g.y - g.hot_y, g.x - g.hot_x + g.width, g.y - g.hot_y + g.height};
  s->current = s->shown;
  s->current_rect = s->shown_rect;
  // Stored before UpdateOverlaps, which finds neighbours through the index.
  if (SpriteRectIndex* index = SpriteRectIndex::Of(w->sprite_pool)) index->Store(s);
  InsertOrdered(w->sprite_pool, s);
  // In this window mode the sprite gets no overlap list, and the setters skip both the overlap
  // update and the spreading of redraws for it.
  if (w->mode_word & 0x10)
    s->flags |= kSpriteUntracked;
  else
    UpdateOverlaps(w, s);
  if (!(s->flags & (kSpriteHidden | kSpriteUntracked)) && (s->flags & kSpriteKept)) PropagateSpriteRedraw(s);
}

// For changes that leave the rectangles alone: the existing overlap lists still hold, so they are
// followed without an update.
void FlagForRedraw(Sprite* s) {
  s->flags |= kSpriteChanged;
  if (!(s->flags & kSpriteUntracked)) PropagateSpriteRedraw(s);
}

}  // namespace

// Spreads through chains: if A overlaps B and B overlaps C, a change of A flags both B and C,
// provided they are kept and not blocked. A blocked sprite also ends the chain at that point.
void PropagateSpriteRedraw(Sprite* sprite) {
  const auto flaggable = [](const Sprite* q) { return (q->flags & kSpriteKept) && !(q->flags & kRedrawBlockers); };
  bool any = false;
  for (int32_t i = 0; i < sprite->overlaps.count && !any; ++i)
    any = flaggable(static_cast<Sprite*>(sprite->overlaps.block[i]));
  if (!any) return;  // the common case needs no work list
  // A work list, not recursion: a large pool of overlapping sprites must not
  // exhaust the stack.
  PtrArray work;
  if (work.Add(sprite) < 0) return;
  while (work.count > 0) {
    auto* s = static_cast<Sprite*>(work.Get(work.count - 1));
    work.RemoveRange(work.count - 1, 1);
    for (int32_t i = 0; i < s->overlaps.count; ++i) {
      auto* q = static_cast<Sprite*>(s->overlaps.block[i]);
      if (!flaggable(q)) continue;
      // Set before the sprite joins the work list. Overlaps are recorded on both sides, so without
      // this mark two neighbours would keep adding each other and the loop would not end.
      q->flags |= kSpriteOverlapRedraw;
      if (work.Add(q) < 0) break;
    }
  }
  work.Free();
}

Sprite* CreateSprite(AppWindow* w, int32_t x, int32_t y, int32_t image, int32_t layer, int32_t z_order,
                     uint32_t erase_colour, uint32_t flags, uintptr_t user_value) {
  // Drops state bits that a caller must not preset. Above all 0x2000, kSpriteOwnerDrawn: with it
  // DeleteSprite would call shown_image as a function, while here it holds an image number.
  flags = (flags & ~uint32_t(0x2 | 0x20 | 0x1000 | 0x200000 | 0x2000 | 0x4000)) | kSpriteChanged;
  Sprite* s = Create(w, flags, layer, z_order, erase_colour, user_value);
  if (!s) return nullptr;
  SpriteGeometry& g = s->shown;
  // 1 x 1 stays in force when the image cannot be found, so the sprite still has a rectangle.
  g.x = x, g.y = y, g.width = g.height = 1;
  ImageInfo info{};
  if (w->context && GetImageInfo(w->context, image, &info)) {
    g.width = info.width, g.height = info.height;
    if (!(flags & kSpriteNoHotSpot)) g.hot_x = info.hotX, g.hot_y = info.hotY;
  }
  s->shown_image = uintptr_t(image);
  s->current_image = image;
  Finish(w, s);
  return s;
}

Sprite* CreateOwnerDrawnSprite(AppWindow* w, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t layer,
                               int32_t z_order, uint32_t erase_colour, uint32_t flags, uintptr_t user_value,
                               SpriteCallback callback) {
  // Unlike CreateSprite this lets 0x4000, kSpriteOwnSave, through from the caller.
  flags = (flags & ~uint32_t(0x2 | 0x20 | 0x1000 | 0x200000)) | kSpriteChanged | kSpriteOwnerDrawn;
  Sprite* s = Create(w, flags, layer, z_order, erase_colour, user_value);
  if (!s) return nullptr;
  s->shown.x = left, s->shown.y = top;
  // Subtracted in 64 bits, since right - left can exceed int32 and signed overflow is undefined.
  s->shown.width = int32_t(int64_t(right) - left), s->shown.height = int32_t(int64_t(bottom) - top);
  s->shown_image = reinterpret_cast<uintptr_t>(callback);
  Finish(w, s);
  return s;
}

// Undoes every reference to the sprite before its block goes back to the pool. Neighbours are not
// flagged; RemoveSprite is the call that asks for a redraw.
void DeleteSprite(AppWindow* w, Sprite* s) {
  if (!w || !s) return;
  // Operation 3 comes first, while the record, its links and its surfaces are still intact for the
  // callback.
  if ((s->flags & kSpriteOwnerDrawn) && s->shown_image)
    reinterpret_cast<SpriteCallback>(s->shown_image)(s, 3, 0);
  // Overlaps are mutual, so the sprite's own list names all the lists that point back to it. An
  // entry left behind would point to a freed block.
  for (int32_t i = 0; i < s->overlaps.count; ++i) RemoveFrom(static_cast<Sprite*>(s->overlaps.Get(i))->overlaps, s);
  s->overlaps.Free();
  if (SpriteRectIndex* index = SpriteRectIndex::Of(w->sprite_pool)) index->Remove(s);
  if (s->saved_background) s->saved_background->Delete();
  if (s->transformed_image) s->transformed_image->Delete();
  FreeSpriteBlock(w->sprite_pool, &s->header);
}

void DeleteAllSprites(AppWindow* window) {
  while (Sprite* s = First(window)) DeleteSprite(window, s);
}

// Puts the sprite on top of its new layer, whichever way it travels. Without a window only the key
// changes, and the list is left as it is.
void SetSpriteLayer(AppWindow* w, Sprite* s, int32_t layer) {
  if (!s) return;
  const uint16_t key = LayerKey(layer, s->flags);
  if (key == s->layer_key) return;
  const uint16_t old = s->layer_key;
  s->layer_key = key;
  if (!w) return;
  // Going up, it passes sprites with an equal key too; going down, it stops at the first sprite
  // with an equal or lower key. Both ways end just after the last sprite of the target key.
  if (key > old) {
    while (Next(s) && Next(s)->layer_key <= key) SwapWithNext(w->sprite_pool, s);
  } else {
    while (Prev(s) && Prev(s)->layer_key > key) SwapWithNext(w->sprite_pool, Prev(s));
  }
  // One above the sprite now beneath it, or 1 when it is the first with this key, which keeps
  // z-order ascending within the key.
  s->z_order = Prev(s) && Prev(s)->layer_key == key ? Prev(s)->z_order + 1 : 1;
  if (!(s->flags & kSpriteHidden)) FlagForRedraw(s);
}

// The same order as the list, compared by value, so no walk is needed. Two sprites equal in both
// key and z-order are neither below nor above each other.
int32_t IsSpriteBelow(AppWindow*, Sprite* a, Sprite* b) {
  if (!a || !b) return 0;
  return a->layer_key < b->layer_key || (a->layer_key == b->layer_key && a->z_order < b->z_order);
}
int32_t IsSpriteAbove(AppWindow* w, Sprite* a, Sprite* b) { return IsSpriteBelow(w, b, a); }
uint32_t GetSpriteFlags(AppWindow*, Sprite* s) { return s ? s->flags : 0; }
uintptr_t GetSpriteUserValue(AppWindow*, Sprite* s) { return s ? s->user_value : 0; }
// The shift drops the kind bit: keys 6 and 7 both give layer 3.
int32_t GetSpriteLayer(AppWindow*, Sprite* s) { return s ? s->layer_key >> 1 : 0; }

// Replaces the table; old records are not carried over. The count is zero until the new table is
// filled, so GetLayerRecord returns null after a count of 0 or a failed allocation.
void SetLayerCount(AppWindow* w, int32_t count) {
  if (!w) return;
  void* old = w->layers;
  FreeAndNull(&old);
  w->layers = nullptr;
  w->layer_count = 0;
  // Checked in 64 bits because the allocator takes a 32-bit size. At 56 bytes a record the largest
  // count that passes is 76695844.
  if (count <= 0 || uint64_t(count) * sizeof(LayerRecord) > UINT32_MAX) return;
  void* block = nullptr;
  if (!MemAllocZeroed(uint32_t(count * sizeof(LayerRecord)), &block)) return;
  w->layers = static_cast<LayerRecord*>(block);
  for (int32_t i = 0; i < count; ++i) w->layers[i].scale_a = w->layers[i].scale_b = w->layers[i].scale_c = 1.0f;
  w->layer_count = count;
}

LayerRecord* GetLayerRecord(AppWindow* w, int32_t n) {
  return w && w->layers && n >= 0 && n < w->layer_count ? &w->layers[n] : nullptr;
}

void SetLayerEffect(AppWindow* w, int32_t n, uint32_t effect, uintptr_t parameter, uint32_t flags) {
  if (LayerRecord* r = GetLayerRecord(w, n)) r->effect = effect, r->effect_parameter = parameter, r->flags = flags;
}


namespace {

bool Tracked(const Sprite* s) { return !(s->flags & kSpriteUntracked); }

// Bank image size and hot spot into the current geometry (1 x 1 when missing).
void TakeImage(AppWindow* w, Sprite* s, int32_t image) {
  SpriteGeometry& g = s->current;
  s->current_image = image;
  g.hot_x = g.hot_y = 0, g.width = g.height = 1;
  ImageInfo info{};
  if (w && w->context && GetImageInfo(w->context, image, &info)) {
    g.width = info.width, g.height = info.height;
    if (!(s->flags & kSpriteNoHotSpot)) g.hot_x = info.hotX, g.hot_y = info.hotY;
  }
}

// The prepared image belongs to the sprite. The pointer is cleared so that DeleteSprite does not
// delete the surface a second time.
void DropTransformed(Sprite* s) {
  s->flags |= kSpriteTransformChanged;
  if (s->transformed_image) s->transformed_image->Delete();
  s->transformed_image = nullptr;
}

// Scale 1 returns the value untouched. The product is formed in double, which holds every int32
// exactly, where float would round large ones.
int32_t Scaled(int32_t v, float scale) { return scale != 1.0f ? TruncToInt(double(v) * scale) : v; }

// Scales and turns about the hot spot, which stays at x, y. With x 100, hot spot 10, width 40 and
// scale 2 the hot spot becomes 20 and the rectangle runs from 80 to 160.
void ComputeSpriteRect(Sprite* s) {
  const SpriteGeometry& g = s->current;
  const int32_t hx = Scaled(g.hot_x, g.scale_x), hy = Scaled(g.hot_y, g.scale_y);
  const int32_t w = Scaled(g.width, g.scale_x), h = Scaled(g.height, g.scale_y);
  int64_t left, top, width = w, height = h;
  if (g.angle == 0) {
    left = int64_t(g.x) - hx, top = int64_t(g.y) - hy;
  } else {
    platform::RECT r{0, 0, w, h};
    platform::POINT hot{hx, hy};
    // Replaces the rectangle by the bounding box of the turned one and moves the hot spot into
    // that box, so both must be read back.
    GetRotatedRect(&r, &hot, nullptr, g.angle);
    left = int64_t(g.x) - hot.x, top = int64_t(g.y) - hot.y, width = r.right, height = r.bottom;
  }
  // Sums are taken in 64 bits and clamped, so a sprite placed near the int32 limits does not wrap
  // round to the other side.
  auto c32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  s->current_rect = SpriteRect{c32(left), c32(top), c32(left + width), c32(top + height)};
}

// The end of every geometry change.
void Moved(AppWindow* w, Sprite* s, bool check_hidden) {
  ComputeSpriteRect(s);
  s->flags |= kSpriteChanged;
  if (!w) return;
  if (SpriteRectIndex* index = SpriteRectIndex::Of(w->sprite_pool)) index->Store(s);
  if (!Tracked(s)) return;
  UpdateOverlaps(w, s);
  if (!check_hidden || !(s->flags & kSpriteHidden)) PropagateSpriteRedraw(s);
}

// Brings an angle into 0 up to but not including 360: -90 gives 270 and 725 gives 5. fmod keeps
// the sign, hence the addition.
float NormalAngle(float angle) {
  float a = std::fmod(angle, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle such as -0.000001 rounds to exactly 360 in float when 360 is added, so
  // it is folded to 0. Infinity comes out of fmod as NaN and becomes 0 too.
  return std::isnan(a) || a >= 360.0f ? 0.0f : a;
}

constexpr uint32_t kResample = 0x100000;

// Both rectangles are tested, so a sprite that has moved is found at its old and its new place.
// Sprites flagged by an earlier spread are skipped, as their neighbours were handled then.
void FlagInRect(AppWindow* w, const SpriteRect& r) {
  for (Sprite* q = First(w); q; q = Next(q)) {
    if (!(q->flags & kSpriteKept) || (q->flags & kRedrawBlockers)) continue;
    if (!Meets(q->shown_rect, r) && !Meets(q->current_rect, r)) continue;
    q->flags |= kSpriteOverlapRedraw;
    PropagateSpriteRedraw(q);
  }
}

}  // namespace

Sprite* SetSpritePosition(AppWindow* w, Sprite* s, int32_t x, int32_t y, int32_t image) {
  if (!s) return nullptr;
  SpriteGeometry& g = s->current;
  // Nothing changed, so no redraw is caused.
  if (g.x == x && g.y == y && s->current_image == image) return s;
  if (s->current_image != image) {
    TakeImage(w, s, image);
    // Position alone does not affect the prepared image; a new picture does, but only where a
    // scale or angle applies.
    if (g.scale_x != 1 || g.scale_y != 1 || g.angle != 0) DropTransformed(s);
  }
  g.x = x, g.y = y;
  Moved(w, s, true);
  return s;
}

Sprite* SetSpriteTransform(AppWindow* w, Sprite* s, int32_t x, int32_t y, int32_t image, float sx, float sy,
                           int32_t resample, float angle, int32_t antialias) {
  if (!s) return nullptr;
  // Negative scales count as 0; there is no mirroring.
  sx = sx < 0 ? 0 : sx, sy = sy < 0 ? 0 : sy;
  angle = NormalAngle(angle);
  SpriteGeometry& g = s->current;
  // Antialiasing is compared only for a turned sprite, because the flag is not stored at angle 0.
  const bool same = g.scale_x == sx && g.scale_y == sy && bool(s->flags & kResample) == bool(resample) &&
                    g.angle == angle && (angle == 0 || bool(s->flags & kSpriteAntialias) == bool(antialias));
  // The prepared image can stay, so only position and image remain to be handled.
  if (same) return SetSpritePosition(w, s, x, y, image);
  DropTransformed(s);
  if (s->current_image != image) TakeImage(w, s, image);
  s->flags &= ~(kResample | kSpriteAntialias);
  g.x = x, g.y = y, g.scale_x = sx, g.scale_y = sy, g.angle = angle;
  if (resample && (sx != 1 || sy != 1)) s->flags |= kResample;
  if (antialias && angle != 0) s->flags |= kSpriteAntialias;
  Moved(w, s, true);
  return s;
}

// Scale and resample flag stay as they are; the rectangle changes, since the bounding box depends
// on the angle.
void SetSpriteAngle(AppWindow* w, Sprite* s, float angle, int32_t antialias) {
  if (!s) return;
  angle = NormalAngle(angle);
  if (s->current.angle == angle && bool(s->flags & kSpriteAntialias) == bool(antialias)) return;
  s->current.angle = angle;
  s->flags &= ~kSpriteAntialias;
  if (antialias && angle != 0) s->flags |= kSpriteAntialias;
  DropTransformed(s);
  Moved(w, s, true);
}

void SetSpriteScale(AppWindow* w, Sprite* s, float sx, float sy, int32_t resample) {
  if (!s) return;
  sx = sx < 0 ? 0 : sx, sy = sy < 0 ? 0 : sy;
  if (s->current.scale_x == sx && s->current.scale_y == sy && bool(s->flags & kResample) == bool(resample)) return;
  // Set before Moved, which derives the new rectangle from them.
  s->current.scale_x = sx, s->current.scale_y = sy;
  s->flags &= ~kResample;
  if (resample && (sx != 1 || sy != 1)) s->flags |= kResample;
  DropTransformed(s);
  Moved(w, s, true);
}

// Takes the rectangle as given, without hot spot, scale or angle. A later call that goes through
// Moved computes it afresh from the geometry stored here.
Sprite* SetSpriteRect(AppWindow* w, Sprite* s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!s) return nullptr;
  s->current_rect = SpriteRect{left, top, right, bottom};
  s->current.x = left, s->current.y = top;
  s->current.width = int32_t(int64_t(right) - left), s->current.height = int32_t(int64_t(bottom) - top);
  s->flags |= kSpriteChanged;
  if (!w) return s;
  if (SpriteRectIndex* index = SpriteRectIndex::Of(w->sprite_pool)) index->Store(s);
  if (Tracked(s)) {
    UpdateOverlaps(w, s);
    // A frozen sprite does not pass the redraw on here, whereas Moved looks only at kSpriteHidden.
    if (!(s->flags & (kSpriteHidden | kSpriteFrozen))) PropagateSpriteRedraw(s);
  }
  return s;
}

// The rectangle does not change, so index and overlap lists need no update.
Sprite* SetSpriteEffect(AppWindow*, Sprite* s, uint32_t effect, uintptr_t parameter) {
  if (!s) return nullptr;
  s->effect = effect, s->effect_parameter = parameter;
  s->flags |= kSpriteChanged;
  if (Tracked(s) && !(s->flags & (kSpriteHidden | kSpriteFrozen))) PropagateSpriteRedraw(s);
  return s;
}

void ShowSprite(AppWindow*, Sprite* s, int32_t show) {
  if (!s) return;
  if (show) {
    s->flags &= ~(kSpriteHidePending | kSpriteHidden);
  } else {
    if (s->flags & kSpriteHidden) return;
    // With no saved background the sprite can be hidden at once. Otherwise only kSpriteHidePending
    // is set and the sprite is flagged for redraw, leaving kSpriteHidden to a later step.
    if (s->saved_rect.left == -1 && s->saved_rect.top == -1) {
      s->flags |= kSpriteHidden;
      return;
    }
    s->flags |= kSpriteHidePending;
  }
  if (s->flags & kSpriteKept) FlagForRedraw(s);
}

void FlagSpritesInRect(AppWindow* w, const platform::RECT* rect) {
  if (!w || !rect) return;
  // The corners may come in either order; Meets needs left below right and top below bottom.
  FlagInRect(w, SpriteRect{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                           std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)});
}

// Type 32 reads the target as a rectangle, so it is dealt with before the cast to a sprite. For
// other types a null target means all sprites of the window.
void SetSpriteState(AppWindow* w, void* target, int32_t type) {
  if (type == 32) return FlagSpritesInRect(w, static_cast<const platform::RECT*>(target));
  if (auto* s = static_cast<Sprite*>(target)) {
    switch (type) {
      // Keeping a sprite also flags it for redraw, so this runs on into case 1.
      case 0: s->flags |= kSpriteKept; [[fallthrough]];
      case 1: FlagForRedraw(s); break;
      case 2: s->flags &= ~kSpriteKept; break;
      case 4: s->flags &= ~kSpriteFrozen; break;
      case 8: s->flags |= kSpriteFrozen; break;
      default: break;
    }
    return;
  }
  // Types 0 and 1 mark all visible sprites as changed, so no spreading along overlaps is needed.
  // Hidden ones are not marked.
  for (Sprite* q = First(w); q; q = Next(q)) {
    const bool hidden = q->flags & kSpriteHidden;
    switch (type) {
      case 0: q->flags |= kSpriteKept | (hidden ? 0 : kSpriteChanged); break;
      case 1: if (!hidden) q->flags |= kSpriteChanged; break;
      case 4: q->flags &= ~kSpriteFrozen; break;
      case 8: q->flags |= kSpriteFrozen; break;
      case 17: if (!hidden && !(q->flags & kSpriteBackgroundKind)) q->flags |= kSpriteChanged; break;
      // Covers type 2 and unlisted types as well, while for a single sprite an unlisted type does
      // nothing.
      default: q->flags &= ~kSpriteKept; break;
    }
  }
}

// Only marks the sprite: it stays in the list and the index, but no longer collides, and its
// visible neighbours are flagged to cover its place.
void RemoveSprite(AppWindow* w, Sprite* s) {
  if (!s) return;
  s->flags = (s->flags & ~kSpriteCollides) | kSpriteDeletePending | kSpriteChanged;
  if (w && (s->flags & kSpriteKept) && !(s->flags & kSpriteHidden)) {
    // Cleared before the spread, so the sprite being removed cannot be flagged as somebody's
    // neighbour.
    s->flags &= ~kSpriteKept;
    if (Tracked(s)) PropagateSpriteRedraw(s);
  }
}

uint32_t SetSpriteCollides(AppWindow*, Sprite* s, int32_t value) {
  if (!s) return 0;
  const uint32_t old = s->flags & kSpriteCollides;
  // Only the lowest bit counts: 3 sets the flag and 2 clears it.
  s->flags = (s->flags & ~kSpriteCollides) | (value & 1);
  return old;
}

// Replaces the whole word, state bits included. Layer key, overlap lists and redraw are not
// touched, so a caller wanting to change one bit should start from GetSpriteFlags.
uint32_t SetSpriteFlags(AppWindow*, Sprite* s, uint32_t flags) {
  if (!s) return 0;
  const uint32_t old = s->flags;
  s->flags = flags;
  return old;
}

void GetSpriteRect(AppWindow*, Sprite* s, platform::RECT* out, bool current) {
  if (!s || !out) return;
  const SpriteRect& r = current ? s->current_rect : s->shown_rect;
  *out = platform::RECT{r.left, r.top, r.right, r.bottom};
}

float GetSpriteAngle(AppWindow*, Sprite* s, int32_t* antialias, bool current) {
  if (!s) return 0;
  // There is one flag for both geometries, so this answer does not depend on `current`.
  if (antialias) *antialias = (s->flags & kSpriteAntialias) != 0;
  return current ? s->current.angle : s->shown.angle;
}

// Without a sprite the scales read as 1 and `resample` is left unwritten.
void GetSpriteScale(AppWindow*, Sprite* s, float* sx, float* sy, int32_t* resample, bool current) {
  const SpriteGeometry* g = s ? (current ? &s->current : &s->shown) : nullptr;
  if (sx) *sx = g ? g->scale_x : 1.0f;
  if (sy) *sy = g ? g->scale_y : 1.0f;
  if (resample && s) *resample = (s->flags & kResample) != 0;
}

// Works by neighbour swaps that trade z-orders as well, so the set of z values in the layer stays
// the same. With z 1, 4, 9 the last sprite ends with 1 and the other two get 4 and 9.
void MoveSpriteToBack(AppWindow* w, Sprite* s) {
  if (!w || !s) return;
  while (Prev(s) && Prev(s)->layer_key == s->layer_key) SwapSprites(w, Prev(s), s);
  if (!(s->flags & kSpriteHidden)) FlagForRedraw(s);
}

void MoveSpriteToFront(AppWindow* w, Sprite* s) {
  if (!w || !s) return;
  while (Next(s) && Next(s)->layer_key == s->layer_key) SwapSprites(w, s, Next(s));
  if (!(s->flags & kSpriteHidden)) FlagForRedraw(s);
}

void MoveSpriteBefore(AppWindow* w, Sprite* s, Sprite* other) {
  if (!w || !s || !other || s == other || s->layer_key != other->layer_key) return;
  // Looks for `other` towards the front. If it is not there, `s` already comes before it and
  // nothing is moved.
  Sprite* p = Prev(s);
  while (p && p != other) p = Prev(p);
  if (!p) return;
  while (Prev(s) != nullptr && Next(s) != other) SwapSprites(w, Prev(s), s);
  if (!(s->flags & kSpriteHidden)) FlagForRedraw(s);
}

void MoveSpriteAfter(AppWindow* w, Sprite* s, Sprite* other) {
  if (!w || !s || !other || s == other || s->layer_key != other->layer_key) return;
  // The mirror case: `other` must lie further on, otherwise `s` already comes after it.
  Sprite* n = Next(s);
  while (n && n != other) n = Next(n);
  if (!n) return;
  while (Next(s) != nullptr && Prev(s) != other) SwapSprites(w, s, Next(s));
  if (!(s->flags & kSpriteHidden)) FlagForRedraw(s);
}

// Trades the places and z-orders of two sprites, not their layer keys, so both must share a key
// for the list to stay sorted. The moving functions above see to that.
void SwapSprites(AppWindow* w, Sprite* a, Sprite* b) {
  if (!w || !a || !b || a == b || !w->sprite_pool) return;
  SpritePool* pool = w->sprite_pool;
  std::swap(a->z_order, b->z_order);
  SpriteBlockHeader* x = &a->header;
  SpriteBlockHeader* y = &b->header;
  // Adjacent sprites need their own path: plainly exchanging links would leave one of them
  // pointing to itself.
  if (x->next == y) return SwapWithNext(pool, a);
  if (y->next == x) return SwapWithNext(pool, b);
  std::swap(x->prev, y->prev);
  std::swap(x->next, y->next);
  // Runs after both pairs of links are exchanged, so that the neighbours, or the ends of the pool,
  // are pointed at the sprites' new places.
  for (SpriteBlockHeader* h : {x, y}) {
    (h->prev ? h->prev->next : pool->first_sprite) = h;
    (h->next ? h->next->prev : pool->last_sprite) = h;
  }
}

// Layer -1 gives the head of the list whatever its kind. Otherwise the sorted order lets the walk
// stop at the first higher key.
Sprite* GetFirstSprite(AppWindow* w, int32_t layer, int32_t background_kind) {
  Sprite* s = First(w);
  if (layer == -1) return s;
  const uint16_t key = uint16_t(layer * 2 + (background_kind ? 0 : 1));
  for (; s && s->layer_key <= key; s = Next(s))
    if (s->layer_key == key) return s;
  return nullptr;
}

Sprite* GetLastSprite(AppWindow* w, int32_t layer, int32_t background_kind) {
  Sprite* s = w && w->sprite_pool ? reinterpret_cast<Sprite*>(w->sprite_pool->last_sprite) : nullptr;
  if (layer == -1) return s;
  const uint16_t key = uint16_t(layer * 2 + (background_kind ? 0 : 1));
  for (; s && s->layer_key >= key; s = Prev(s))
    if (s->layer_key == key) return s;
  return nullptr;
}

namespace {
// Bit 0 of the filter chooses the kind, background when set; bit 1 confines the step to the same
// layer key.
Sprite* Step(Sprite* s, uint32_t filter, Sprite* (*step)(Sprite*)) {
  if (!s) return nullptr;
  const bool kind = filter & 1;
  if (filter & 2) {
    // One step is enough: the list is sorted by key, so if the neighbour has another key, no
    // sprite beyond it shares this one.
    Sprite* q = step(s);
    return q && bool(q->flags & kSpriteBackgroundKind) == kind && q->layer_key == s->layer_key ? q : nullptr;
  }
  for (Sprite* q = step(s); q; q = step(q))
    if (bool(q->flags & kSpriteBackgroundKind) == kind) return q;
  return nullptr;
}
}  // namespace

Sprite* GetNextSprite(AppWindow*, Sprite* s, uint32_t filter) { return Step(s, filter, Next); }
Sprite* GetPreviousSprite(AppWindow*, Sprite* s, uint32_t filter) { return Step(s, filter, Prev); }


// A null array counts as empty and gives -1.
int32_t PtrArrayFind(PtrArray* array, void* value) {
  for (int32_t i = 0; array && i < array->count; ++i)
    if (array->Get(i) == value) return i;
  return -1;
}

void* PtrArrayGetAt(PtrArray* array, int32_t index) { return array ? array->Get(index) : nullptr; }

}  // namespace korvex
