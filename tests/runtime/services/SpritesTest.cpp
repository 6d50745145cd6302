// Sprite order, overlap lists, redraw propagation, deletion and layers on a
// window record with its own pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/services/AppWindow.h"
#include "runtime/services/Playfield.h"
#include "runtime/services/SpriteAttributes.h"
#include "runtime/services/Sprites.h"

namespace {

using namespace korvex;

// A window record with no real window behind it: the fields start zeroed and only the pool is
// made. The destructor keeps an order. Sprites live inside the pool's blocks, so they are deleted
// first, then the layer table is dropped with a count of 0, and only then is the pool freed.
struct PoolWindow {
  AppWindow w{};
  explicit PoolWindow(int32_t blocks) { w.sprite_pool = MakeSpritePool(blocks); }
  ~PoolWindow() {
    DeleteAllSprites(&w);
    SetLayerCount(&w, 0);
    FreeSpritePool(w.sprite_pool);
  }
  // Walks the used blocks from first_sprite, so the result is the window's sprite order from back
  // to front. The cast relies on a block's header lying at the very start of its sprite.
  std::vector<Sprite*> List() {
    std::vector<Sprite*> list;
    for (auto* b = w.sprite_pool->first_sprite; b; b = b->next) list.push_back(reinterpret_cast<Sprite*>(b));
    return list;
  }
  // Owner-drawn with a null callback, so the given rectangle alone sets the sprite's size. Returns
  // null once the pool is full, which the tests below use as a stop condition.
  Sprite* Box(int32_t l, int32_t t, int32_t r, int32_t b, int32_t layer = 0, int32_t z = 0, uint32_t flags = 0) {
    return CreateOwnerDrawnSprite(&w, l, t, r, b, layer, z, 0, flags, 0, nullptr);
  }
};

TEST(Sprites, OrderIsLayerKeyThenZOrderThenCreation) {
  PoolWindow pw(200);
  Sprite* a = CreateSprite(&pw.w, 0, 0, 1, 3, 5, 0, 0, 11);
  Sprite* b = CreateSprite(&pw.w, 0, 0, 1, 3, 5, 0, 0, 12);
  Sprite* back = CreateSprite(&pw.w, 0, 0, 1, 3, 9, 0, kSpriteBackgroundKind, 0);
  Sprite* two = CreateSprite(&pw.w, 0, 0, 1, 2, 100, 0, 0, 0);
  // The z-order counts only within one layer key: two comes first with 100 because layer 2 lies
  // below layer 3. The background kind sorts before ordinary sprites of its own layer, so back
  // precedes a and b although 9 is above 5.
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{two, back, a, b}));
  EXPECT_EQ(GetSpriteUserValue(&pw.w, b), 12u);
  EXPECT_EQ(GetSpriteLayer(&pw.w, back), 3);
  EXPECT_FALSE(IsSpriteBelow(&pw.w, a, b));  // equal keys and z-orders: neither is below
  EXPECT_TRUE(IsSpriteBelow(&pw.w, two, a));
  EXPECT_TRUE(IsSpriteAbove(&pw.w, a, back));
  EXPECT_EQ(a->shown_rect.right - a->shown_rect.left, 1);  // no image: 1 x 1
  EXPECT_EQ(GetSpriteFlags(&pw.w, a) & kSpriteChanged, kSpriteChanged);

  SetSpriteLayer(&pw.w, two, 3);  // last of layer 3, one above the last z-order
  EXPECT_EQ(pw.List().back(), two);
  EXPECT_EQ(two->z_order, 6);
  SetSpriteLayer(&pw.w, a, 7);  // an empty layer
  // With no last sprite to follow, the z-order starts at 1 and the old value 5 is dropped.
  EXPECT_EQ(a->z_order, 1);
  SetSpriteLayer(&pw.w, a, 0);
  EXPECT_EQ(pw.List().front(), a);

  // Seeded creations sort like a stable sort on (key, z-order).
  PoolWindow seeded(200);
  // A fixed seed keeps the run repeatable. Four layers, two kinds and z-orders from -3 to 3 give
  // at most 56 different pairs, so 150 sprites are bound to hold ties and the creation order gets
  // tested too.
  std::mt19937 rng(4);
  std::vector<Sprite*> made;
  for (int i = 0; i < 150; ++i)
    made.push_back(CreateSprite(&seeded.w, 0, 0, 1, int32_t(rng() % 4), int32_t(rng() % 7) - 3, 0,
                                rng() % 3 ? 0 : kSpriteBackgroundKind, uintptr_t(i)));
  // made is still in creation order here, and a stable sort keeps that order among equals. A plain
  // sort could shuffle the ties and fail without cause.
  std::stable_sort(made.begin(), made.end(), [](Sprite* x, Sprite* y) {
    return x->layer_key != y->layer_key ? x->layer_key < y->layer_key : x->z_order < y->z_order;
  });
  EXPECT_EQ(seeded.List(), made);
}

TEST(Sprites, OverlapListsAreSymmetricAndSurviveDeletion) {
  PoolWindow pw(100);
  std::mt19937 rng(6);
  std::vector<Sprite*> live;
  for (int step = 0; step < 400; ++step) {
    // Below 20 live sprites each step creates one; from there on creating and deleting are equally
    // likely, so freed blocks are taken again while overlap lists still refer to their neighbours.
    if (live.size() < 20 || rng() % 2) {
      const int32_t x = int32_t(rng() % 100), y = int32_t(rng() % 100);
      // Widths and heights run from 1 to 30, so no box is empty. If the pool is full the result is
      // null and the step only repeats the checks.
      if (Sprite* s = pw.Box(x, y, x + 1 + int32_t(rng() % 30), y + 1 + int32_t(rng() % 30))) live.push_back(s);
    } else {
      const size_t i = rng() % live.size();
      DeleteSprite(&pw.w, live[i]);
      live.erase(live.begin() + long(i));
    }
    // The whole relation is checked after each step. Both (s, q) and (q, s) come up, so a link
    // entered on one side only fails.
    for (Sprite* s : live)
      for (Sprite* q : live) {
        if (s == q) continue;
        // Right and bottom edges are exclusive: boxes 0..10 and 10..20 only touch and must not be
        // listed.
        const bool meets = s->shown_rect.left < q->shown_rect.right && q->shown_rect.left < s->shown_rect.right &&
                           s->shown_rect.top < q->shown_rect.bottom && q->shown_rect.top < s->shown_rect.bottom;
        // Entries are counted, not just searched for, so that a neighbour listed twice fails as
        // well.
        int in_s = 0;
        for (int32_t i = 0; i < s->overlaps.count; ++i) in_s += s->overlaps.Get(i) == q;
        ASSERT_EQ(in_s, meets ? 1 : 0) << step;
      }
  }
  DeleteAllSprites(&pw.w);
  EXPECT_EQ(pw.w.sprite_pool->first_sprite, nullptr);
  EXPECT_EQ(pw.w.sprite_pool->first_free->next, nullptr);  // all merged back
}

TEST(Sprites, RedrawSpreadsThroughAChainOfKeptSprites) {
  constexpr int kCount = 20000;  // deep enough that recursion would overflow a small stack
  // One block of a pool never holds a sprite, hence the extra one for 20000 sprites.
  PoolWindow pw(kCount + 1);
  std::vector<Sprite*> chain;
  pw.w.mode_word = 0x10;  // untracked while building, so creation stays linear
  // Each box is two wide and starts one further right, so box i shares one column with box i + 1
  // and merely touches box i + 2. That makes a single chain without short cuts.
  for (int i = 0; i < kCount; ++i) chain.push_back(pw.Box(i, 0, i + 2, 2, 0, i));
  for (int i = 0; i < kCount; ++i) {
    // Assigning, not adding, drops whatever creation set, so a redraw mark seen later can only
    // come from the flood. The overlaps are then linked by hand in both directions.
    chain[i]->flags = kSpriteKept;
    if (i > 0) chain[i]->overlaps.Add(chain[i - 1]), chain[i - 1]->overlaps.Add(chain[i]);
  }
  chain[kCount / 2]->flags |= kSpriteFrozen;  // the flood stops there
  PropagateSpriteRedraw(chain[0]);
  // Sprites 1 to 9999 must be marked. The frozen one, 10000, is not, and nothing beyond it either,
  // since the chain offers no way round. The starting sprite is left out of the check.
  for (int i = 1; i < kCount; ++i)
    ASSERT_EQ((chain[i]->flags & kSpriteOverlapRedraw) != 0, i < kCount / 2) << i;
}

TEST(Sprites, FullPoolAndLayers) {
  PoolWindow pw(4);
  std::vector<Sprite*> made;
  while (Sprite* s = pw.Box(0, 0, 4, 4)) made.push_back(s);
  ASSERT_EQ(made.size(), 3u);
  // The gap lies between two used blocks. It takes exactly one new sprite, and the next creation
  // fails again.
  DeleteSprite(&pw.w, made[1]);
  EXPECT_NE(pw.Box(0, 0, 4, 4), nullptr);
  EXPECT_EQ(pw.Box(0, 0, 4, 4), nullptr);

  SetLayerCount(&pw.w, 3);
  ASSERT_EQ(pw.w.layer_count, 3);
  // This pointer leads into the layer table, so r may be read only until the next SetLayerCount.
  LayerRecord* r = GetLayerRecord(&pw.w, 2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->scale_a, 1.0f);
  EXPECT_EQ(r->effect, 0u);
  SetLayerEffect(&pw.w, 2, 9, 128, 1);
  SetLayerEffect(&pw.w, 3, 9, 128, 1);  // out of range: nothing
  EXPECT_EQ(r->effect, 9u);
  EXPECT_EQ(r->effect_parameter, 128u);
  EXPECT_EQ(GetLayerRecord(&pw.w, 3), nullptr);
  EXPECT_EQ(GetLayerRecord(&pw.w, -1), nullptr);
  SetLayerCount(&pw.w, INT32_MAX);  // too large: no table
  // A refused count does not keep the three old layers: the table is gone and even index 0 has no
  // record.
  EXPECT_EQ(pw.w.layer_count, 0);
  EXPECT_EQ(GetLayerRecord(&pw.w, 0), nullptr);
}

TEST(Sprites, AnglesScalesAndRectangles) {
  PoolWindow pw(20);
  Sprite* s = pw.Box(100, 50, 110, 56);
  // The first two fields are what is asked for, the last two what must be read back.
  struct Case {
    float angle;
    int32_t antialias;
    float stored;
    bool antialias_bit;
  };
  // Angles are brought into 0 up to 360: -90 + 360 = 270, and 725 - 720 = 5. The antialias bit is
  // kept only for a turned sprite, so 360 with antialias 1 stores angle 0 and reports 0.
  for (Case c : {Case{-90, 1, 270, true}, Case{360, 1, 0, false}, Case{725, 0, 5, false}, Case{-0.0f, 1, 0, false}}) {
    SetSpriteAngle(&pw.w, s, c.angle, c.antialias);
    // -1 is neither of the two valid answers, so a getter that leaves aa unwritten is noticed.
    int32_t aa = -1;
    EXPECT_EQ(GetSpriteAngle(&pw.w, s, &aa, true), c.stored) << c.angle;
    EXPECT_EQ(aa, c.antialias_bit) << c.angle;
    EXPECT_EQ(GetSpriteAngle(&pw.w, s, nullptr, false), 0.0f);  // displayed values wait for a commit
  }
  SetSpriteAngle(&pw.w, s, 0, 0);
  SetSpriteTransform(&pw.w, s, 100, 50, 0, 2.0f, -3.0f, 1, 0, 0);
  float sx = 0, sy = 0;
  int32_t resample = 0;
  GetSpriteScale(&pw.w, s, &sx, &sy, &resample, true);
  EXPECT_EQ(sx, 2.0f);
  EXPECT_EQ(sy, 0.0f);  // negative scales become 0
  EXPECT_EQ(resample, 1);
  // Without a sprite the getter still writes both scales, as the neutral 1; sx and sy hold 2 and 0
  // from before.
  GetSpriteScale(&pw.w, nullptr, &sx, &sy, nullptr, true);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sy, 1.0f);
  // The box is 10 x 6 with its top-left at (100, 50), which stays put: 10 * 2 = 20 gives right
  // 120, and 6 * 0.5 = 3 gives bottom 53.
  SetSpriteScale(&pw.w, s, 2.0f, 0.5f, 0);
  platform::RECT r{};
  GetSpriteRect(&pw.w, s, &r, true);
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{100, 50, 120, 53}));
  SetSpriteAngle(&pw.w, s, 90, 0);  // 20 x 3 turned: 3 wide, 20 high
  GetSpriteRect(&pw.w, s, &r, true);
  EXPECT_EQ(r.right - r.left, 3);
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_NE(GetSpriteFlags(&pw.w, s) & 0x2, 0u);
  // The sprite is turned and scaled at this point, yet the rectangle must come back exactly as
  // given.
  SetSpriteRect(&pw.w, s, 1, 2, 5, 9);
  GetSpriteRect(&pw.w, s, &r, true);
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{1, 2, 5, 9}));
  // Nothing in this test commits, so the displayed rectangle is still the one from creation.
  GetSpriteRect(&pw.w, s, &r, false);
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{100, 50, 110, 56}));
}

TEST(Sprites, VisibilityStatesAndRemoval) {
  PoolWindow pw(20);
  Sprite* fresh = pw.Box(0, 0, 5, 5);
  ShowSprite(&pw.w, fresh, 0);  // never drawn: hidden at once
  EXPECT_EQ(fresh->flags & (kSpriteHidden | kSpriteHidePending), kSpriteHidden);
  Sprite* drawn = pw.Box(0, 0, 5, 5);
  // A filled saved rectangle is what marks a sprite as drawn. Hiding is then only noted as
  // pending, and showing it again before that takes effect cancels the note.
  drawn->saved_rect = SpriteRect{0, 0, 5, 5};
  ShowSprite(&pw.w, drawn, 0);
  EXPECT_EQ(drawn->flags & (kSpriteHidden | kSpriteHidePending), kSpriteHidePending);
  ShowSprite(&pw.w, drawn, 1);
  EXPECT_EQ(drawn->flags & (kSpriteHidden | kSpriteHidePending), 0u);

  Sprite* back = pw.Box(0, 0, 5, 5, 0, 0, kSpriteBackgroundKind);
  // Creation leaves sprites marked as changed, so the marks are cleared to see which ones state 17
  // sets.
  for (Sprite* s : pw.List()) s->flags &= ~kSpriteChanged;
  SetSpriteState(&pw.w, nullptr, 17);
  EXPECT_EQ(fresh->flags & kSpriteChanged, 0u);  // hidden
  EXPECT_EQ(back->flags & kSpriteChanged, 0u);   // background kind
  EXPECT_NE(drawn->flags & kSpriteChanged, 0u);
  // With a null target, state 8 freezes all sprites, the hidden and the background one included;
  // state 4 then releases just the one given.
  SetSpriteState(&pw.w, nullptr, 8);
  for (Sprite* s : pw.List()) EXPECT_NE(s->flags & kSpriteFrozen, 0u);
  SetSpriteState(&pw.w, drawn, 4);
  EXPECT_EQ(drawn->flags & kSpriteFrozen, 0u);

  // A kept sprite inside a flagged rectangle is marked for redraw.
  drawn->flags = kSpriteKept;
  const platform::RECT area{6, 6, 2, 2};  // given inverted
  // State 32 reads the second argument as a rectangle and not as a sprite. Put in order it is (2,
  // 2, 6, 6), which meets the sprite's (0, 0, 5, 5).
  SetSpriteState(&pw.w, const_cast<platform::RECT*>(&area), 32);
  EXPECT_NE(drawn->flags & kSpriteOverlapRedraw, 0u);

  drawn->flags = kSpriteKept | kSpriteCollides;
  // The sprite is only marked for deletion here and stays in the list, so its flags can still be
  // read.
  RemoveSprite(&pw.w, drawn);
  EXPECT_EQ(drawn->flags & (kSpriteKept | kSpriteCollides | kSpriteDeletePending | kSpriteChanged),
            kSpriteDeletePending | kSpriteChanged);
  // The previous setting is returned: 0 on the first call, 1 on the second.
  EXPECT_EQ(SetSpriteCollides(&pw.w, back, 1), 0u);
  EXPECT_EQ(SetSpriteCollides(&pw.w, back, 0), 1u);
}

TEST(Sprites, ReorderingAndWalking) {
  PoolWindow pw(20);
  Sprite* a = pw.Box(0, 0, 1, 1, 1, 1);
  Sprite* b = pw.Box(0, 0, 1, 1, 1, 2);
  Sprite* c = pw.Box(0, 0, 1, 1, 1, 3);
  Sprite* d = pw.Box(0, 0, 1, 1, 1, 4);
  Sprite* g = pw.Box(0, 0, 1, 1, 1, 0, kSpriteBackgroundKind);
  Sprite* other = pw.Box(0, 0, 1, 1, 2, 0);
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, a, b, c, d, other}));
  SwapSprites(&pw.w, a, d);  // not adjacent: places and z-orders swap
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, d, b, c, a, other}));
  EXPECT_EQ(d->z_order, 1);
  EXPECT_EQ(a->z_order, 4);
  MoveSpriteToFront(&pw.w, d);  // stops at the next layer key
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, b, c, a, d, other}));
  MoveSpriteToBack(&pw.w, d);  // stops at the background-kind sprite
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, d, b, c, a, other}));
  MoveSpriteAfter(&pw.w, d, c);
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, b, c, d, a, other}));
  MoveSpriteBefore(&pw.w, a, b);
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, a, b, c, d, other}));
  MoveSpriteBefore(&pw.w, a, c);  // c lies after a: nothing
  MoveSpriteAfter(&pw.w, a, other);  // another layer: nothing
  EXPECT_EQ(pw.List(), (std::vector<Sprite*>{g, a, b, c, d, other}));
  // Moving must also renumber. Only indexes 1 to 4 are compared, because g and other have
  // different layer keys and their z-orders say nothing about these four.
  for (size_t i = 1; i < 4; ++i) EXPECT_LT(pw.List()[i]->z_order, pw.List()[i + 1]->z_order);

  // Layer -1 takes the end of the list whatever its kind, so g. With a real layer, 0 passes over
  // the background kind and 1 asks for it.
  EXPECT_EQ(GetFirstSprite(&pw.w, -1, 0), g);
  EXPECT_EQ(GetFirstSprite(&pw.w, 1, 0), a);
  EXPECT_EQ(GetFirstSprite(&pw.w, 1, 1), g);
  EXPECT_EQ(GetFirstSprite(&pw.w, 0, 0), nullptr);
  EXPECT_EQ(GetLastSprite(&pw.w, 1, 0), d);
  EXPECT_EQ(GetLastSprite(&pw.w, 3, 0), nullptr);
  EXPECT_EQ(GetLastSprite(&pw.w, -1, 0), other);
  EXPECT_EQ(GetNextSprite(&pw.w, g, 0), a);
  EXPECT_EQ(GetNextSprite(&pw.w, d, 0), other);
  EXPECT_EQ(GetNextSprite(&pw.w, d, 2), nullptr);  // the very next one is of another layer
  EXPECT_EQ(GetNextSprite(&pw.w, a, 2), b);
  EXPECT_EQ(GetPreviousSprite(&pw.w, a, 2), nullptr);  // kind differs
  // Mode 1 looks for the background kind: from other it passes d, c, b and a, crossing into layer
  // 1, and ends at g.
  EXPECT_EQ(GetPreviousSprite(&pw.w, other, 1), g);
}

// A 4 x 32 mask whose top half is solid, handed out by an owner-drawn sprite.
std::vector<uint8_t> g_mask;
// Only operation 4 is answered. The address is taken anew at each call, so the test may refill
// g_mask between calls.
uintptr_t MaskCallback(Sprite*, int32_t operation, uintptr_t) {
  return operation == 4 ? reinterpret_cast<uintptr_t>(g_mask.data()) : 0;
}

TEST(Sprites, SpriteAgainstThePlayfield) {
  PoolWindow pw(10);
  pw.w.area_width = 64, pw.w.area_height = 64;
  ASSERT_EQ(CreatePlayfieldMask(&pw.w, 0, 0, 1), 1);
  ASSERT_EQ(FillPlayfieldRect(&pw.w, 0, 20, 63, 20, 3), 1);  // one solid row at y = 20 (plane 1 aliases 0)
  ASSERT_EQ(TestPlayfieldRect(&pw.w, 0, 0, 64, 64, 0), 1);
  Sprite* s = CreateOwnerDrawnSprite(&pw.w, 10, 0, 14, 32, 0, 0, 0, 0, 0, MaskCallback);
  // A header of 44 bytes and 32 rows of 2 bytes each, 108 in all. The head below gives header
  // size, width, height and row bytes; 0x0F sets the four pixels of a row.
  g_mask.assign(44 + 2 * 32, 0);
  const int32_t head[6] = {44, 4, 32, 2, 0, 0};
  std::memcpy(g_mask.data(), head, sizeof head);
  for (int32_t y = 0; y < 16; ++y) g_mask[44 + 2 * y] = 0x0F;
  struct Case {
    uint16_t mode;
    int32_t y, rows;
    float angle, scale;
    int32_t expect;
  };
  // In the last two cases the half turn makes the sprite reach upwards from y. From 0 it never
  // gets to row 20; from 25 mask row 0 lands on 24 and row 4 on 20, which is solid.
  const Case cases[] = {
      {0, 0, 0, 0, 1, 1},    // the box reaches row 20
      {0, 0, 4, 0, 1, 0},    // only rows 28..31 count
      {0, -10, 4, 0, 1, 1},  // rows 18..21
      {1, 0, 0, 0, 1, 0},    // row 20 of the mask is clear
      {1, 10, 0, 0, 1, 1},   // mask row 10 is solid
      {1, 10, 4, 0, 1, 0},   // its lowest rows are clear
      {1, 0, 0, 0, 2, 1},    // doubled: mask row 10 lands on 20
      {1, 0, 0, 180, 1, 0},  // turned about the top-left: the mask goes up
      {1, 25, 0, 180, 1, 1},
  };
  for (const Case& c : cases) {
    // The mode belongs to the window and not to the call, so it is set anew for each case.
    SetCollisionMode(&pw.w, c.mode);
    EXPECT_EQ(TestSpriteWithPlayfield(&pw.w, s, 0, 10, c.y, c.angle, c.scale, c.scale, c.rows, 0), c.expect)
        << "mode " << c.mode << " y " << c.y << " rows " << c.rows << " angle " << c.angle << " scale " << c.scale;
  }
  g_mask[0] = 10;  // header too small: no mask, the rectangle stands in
  // Mode 1 is still set from the last case. With a usable mask this position gave 0, so the 1
  // shows that the whole rectangle was tested.
  EXPECT_EQ(TestSpriteWithPlayfield(&pw.w, s, 0, 10, 0, 0, 1, 1, 0, 0), 1);
  // PoolWindow's destructor knows nothing of the playfield mask, so it is freed here.
  FreePlayfieldMask(&pw.w);
}

}  // namespace
