#include "runtime/services/Sprites.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/ImageBank.h"
#include "runtime/core/Memory.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/SpriteBlocks.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace korvex {
namespace {

constexpr uint32_t kRedrawBlockers = kSpriteChanged | kSpriteHidden | kSpriteFrozen | kSpriteOverlapRedraw;

Sprite* Prev(Sprite* s) { return reinterpret_cast<Sprite*>(s->header.prev); }
Sprite* Next(Sprite* s) { return reinterpret_cast<Sprite*>(s->header.next); }
Sprite* First(AppWindow* w) {
  return w && w->sprite_pool ? reinterpret_cast<Sprite*>(w->sprite_pool->first_sprite) : nullptr;
}

uint16_t LayerKey(int32_t layer, uint32_t flags) {
  return uint16_t(layer * 2 + (flags & kSpriteBackgroundKind ? 0 : 1));
}

// Swaps `s` with the sprite after it in the list.
void SwapWithNext(SpritePool* pool, Sprite* s) {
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

bool Meets(const SpriteRect& a, const SpriteRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void RemoveFrom(PtrArray& list, Sprite* s) {
  for (int32_t i = 0; i < list.count; ++i)
    if (list.Get(i) == s) {
      list.SetAt(i, list.Get(list.count - 1));
      list.RemoveRange(list.count - 1, 1);
      return;
    }
}

void UpdateOverlaps(AppWindow* w, Sprite* s) {
  const SpriteRect u{std::min(s->shown_rect.left, s->current_rect.left), std::min(s->shown_rect.top, s->current_rect.top),
                     std::max(s->shown_rect.right, s->current_rect.right),
                     std::max(s->shown_rect.bottom, s->current_rect.bottom)};
  for (int32_t i = 0; i < s->overlaps.count; ++i) static_cast<Sprite*>(s->overlaps.Get(i))->flags |= kSpriteTag;
  for (Sprite* q = First(w); q; q = Next(q)) {
    if (q == s || !(Meets(q->shown_rect, u) || Meets(q->current_rect, u))) continue;
    if (q->flags & kSpriteTag) {
      q->flags &= ~kSpriteTag;
    } else if (s->overlaps.Add(q) >= 0) {
      // Recorded on both sprites or on neither.
      if (q->overlaps.Add(s) < 0) s->overlaps.RemoveRange(s->overlaps.count - 1, 1);
    }
  }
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
  s->saved_rect.left = s->saved_rect.top = -1;
  s->user_value = user_value;
  // The palette index of a fill colour is left to the drawing side; RGB here.
  s->erase_colour = flags & 0x400 ? erase_colour : 0;
  return s;
}

void Finish(AppWindow* w, Sprite* s) {
  SpriteGeometry& g = s->shown;
  s->shown_rect = SpriteRect{g.x - g.hot_x, g.y - g.hot_y, g.x - g.hot_x + g.width, g.y - g.hot_y + g.height};
  s->current = s->shown;
  s->current_rect = s->shown_rect;
  InsertOrdered(w->sprite_pool, s);
  if (w->mode_word & 0x10)
    s->flags |= kSpriteUntracked;
  else
    UpdateOverlaps(w, s);
  if (!(s->flags & (kSpriteHidden | kSpriteUntracked)) && (s->flags & kSpriteKept)) PropagateSpriteRedraw(s);
}

void FlagForRedraw(Sprite* s) {
  s->flags |= kSpriteChanged;
  if (!(s->flags & kSpriteUntracked)) PropagateSpriteRedraw(s);
}

}  // namespace

void PropagateSpriteRedraw(Sprite* sprite) {
  // A work list, not recursion: a large pool of overlapping sprites must not
  // exhaust the stack.
  PtrArray work;
  if (work.Add(sprite) < 0) return;
  while (work.count > 0) {
    auto* s = static_cast<Sprite*>(work.Get(work.count - 1));
    work.RemoveRange(work.count - 1, 1);
    for (int32_t i = 0; i < s->overlaps.count; ++i) {
      auto* q = static_cast<Sprite*>(s->overlaps.Get(i));
      if (!(q->flags & kSpriteKept) || (q->flags & kRedrawBlockers)) continue;
      q->flags |= kSpriteOverlapRedraw;
      if (work.Add(q) < 0) break;
    }
  }
  work.Free();
}

Sprite* CreateSprite(AppWindow* w, int32_t x, int32_t y, int32_t image, int32_t layer, int32_t z_order,
                     uint32_t erase_colour, uint32_t flags, uintptr_t user_value) {
  flags = (flags & ~uint32_t(0x2 | 0x20 | 0x1000 | 0x200000 | 0x2000 | 0x4000)) | kSpriteChanged;
  Sprite* s = Create(w, flags, layer, z_order, erase_colour, user_value);
  if (!s) return nullptr;
  SpriteGeometry& g = s->shown;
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
  flags = (flags & ~uint32_t(0x2 | 0x20 | 0x1000 | 0x200000)) | kSpriteChanged | kSpriteOwnerDrawn;
  Sprite* s = Create(w, flags, layer, z_order, erase_colour, user_value);
  if (!s) return nullptr;
  s->shown.x = left, s->shown.y = top;
  s->shown.width = int32_t(int64_t(right) - left), s->shown.height = int32_t(int64_t(bottom) - top);
  s->shown_image = reinterpret_cast<uintptr_t>(callback);
  Finish(w, s);
  return s;
}

void DeleteSprite(AppWindow* w, Sprite* s) {
  if (!w || !s) return;
  if ((s->flags & kSpriteOwnerDrawn) && s->shown_image)
    reinterpret_cast<SpriteCallback>(s->shown_image)(s, 3, 0);
  for (int32_t i = 0; i < s->overlaps.count; ++i) RemoveFrom(static_cast<Sprite*>(s->overlaps.Get(i))->overlaps, s);
  s->overlaps.Free();
  if (s->saved_background) s->saved_background->Delete();
  if (s->transformed_image) s->transformed_image->Delete();
  FreeSpriteBlock(w->sprite_pool, &s->header);
}

void DeleteAllSprites(AppWindow* window) {
  while (Sprite* s = First(window)) DeleteSprite(window, s);
}

void SetSpriteLayer(AppWindow* w, Sprite* s, int32_t layer) {
  if (!s) return;
  const uint16_t key = LayerKey(layer, s->flags);
  if (key == s->layer_key) return;
  const uint16_t old = s->layer_key;
  s->layer_key = key;
  if (!w) return;
  if (key > old) {
    while (Next(s) && Next(s)->layer_key <= key) SwapWithNext(w->sprite_pool, s);
  } else {
    while (Prev(s) && Prev(s)->layer_key > key) SwapWithNext(w->sprite_pool, Prev(s));
  }
  s->z_order = Prev(s) && Prev(s)->layer_key == key ? Prev(s)->z_order + 1 : 1;
  if (!(s->flags & kSpriteHidden)) FlagForRedraw(s);
}

int32_t IsSpriteBelow(AppWindow*, Sprite* a, Sprite* b) {
  if (!a || !b) return 0;
  return a->layer_key < b->layer_key || (a->layer_key == b->layer_key && a->z_order < b->z_order);
}
int32_t IsSpriteAbove(AppWindow* w, Sprite* a, Sprite* b) { return IsSpriteBelow(w, b, a); }
uint32_t GetSpriteFlags(AppWindow*, Sprite* s) { return s ? s->flags : 0; }
uintptr_t GetSpriteUserValue(AppWindow*, Sprite* s) { return s ? s->user_value : 0; }
int32_t GetSpriteLayer(AppWindow*, Sprite* s) { return s ? s->layer_key >> 1 : 0; }

void SetLayerCount(AppWindow* w, int32_t count) {
  if (!w) return;
  void* old = w->layers;
  FreeAndNull(&old);
  w->layers = nullptr;
  w->layer_count = 0;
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

}  // namespace korvex
