// Sprite searches: points and rectangles on the edges of sprites, turned
// boxes, masks with holes, the moving shape's bottom rows, lists read in
// place, a scaled candidate against a turned shape, and the sprite masks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/CollisionMask.h"
#include "runtime/services/Playfield.h"
#include "runtime/services/SpriteAttributes.h"
#include "runtime/services/SpriteDrawing.h"
#include "runtime/services/SpriteSearch.h"
#include "runtime/services/Sprites.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/SurfaceLayer.h"
#include "ServicesFixture.h"

using namespace korvex;

namespace {

constexpr uint32_t kKey = 0x00FF00FF, kInk = 0x00102030;

// A hand-built mask record: rows of '#' (solid) and '.'.
struct MaskRecord {
  // The whole record in one block: the header, then the rows of bits, as GetSpriteMask's callers
  // expect it from an owner's callback.
  std::vector<uint8_t> bytes;
  // The width comes from the first row, and the loop reads that many characters from each, so
  // every row has to be as long as the first.
  MaskRecord(const std::vector<const char*>& rows, int32_t hot_x, int32_t hot_y) {
    const int32_t w = int32_t(std::strlen(rows[0])), h = int32_t(rows.size());
    const int32_t row_bytes = int32_t(MaskRowBytes(w));
    bytes.assign(kMaskHeaderBytes + size_t(row_bytes) * h, 0);
    // The header fields in order: offset of the bits, width, height, bytes per row, hot spot x and
    // y.
    const int32_t head[6] = {kMaskHeaderBytes, w, h, row_bytes, hot_x, hot_y};
    std::memcpy(bytes.data(), head, sizeof head);
    // The lowest bit of a byte is its leftmost pixel: column 10 goes to byte 1 of its row, bit 2.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (rows[size_t(y)][x] == '#') bytes[kMaskHeaderBytes + size_t(y) * row_bytes + size_t(x) / 8] |= 1 << (x & 7);
  }
  // Points into bytes, so the record has to outlive any use of the address.
  uintptr_t Address() const { return reinterpret_cast<uintptr_t>(bytes.data()); }
};

std::vector<std::pair<int32_t, uintptr_t>> g_asked;  // (operation, argument)
const MaskRecord* g_owner_mask = nullptr;
// Logs each call, whatever the operation, so a test can check the exact arguments and that nothing
// else was asked. Operation 4 requests the mask; 0 means the sprite has none.
uintptr_t OwnerMask(Sprite*, int32_t operation, uintptr_t argument) {
  g_asked.push_back({operation, argument});
  return operation == 4 && g_owner_mask ? g_owner_mask->Address() : 0;
}

// No surface is attached and nothing is drawn: the searches work on the sprites' rectangles and
// masks. Picture and Solid make bank images from text, while OwnerMask supplies hand-built masks
// for owner-drawn sprites.
class SpriteSearch : public ServicesTest {
 protected:
  void SetUp() override {
    InitSurfaceThread();
    ServicesTest::SetUp();
    SetAppDisplayMode(context_, 8);
    window_ = MakeClient(64, 64, -64, -64);
    ASSERT_TRUE(IsRecord(window_));
    ASSERT_NE(window_->sprite_pool, nullptr);
    // The log and the mask pointer are globals that outlive a test, so each test starts by
    // resetting them.
    g_asked.clear();
    g_owner_mask = nullptr;
  }
  void TearDown() override {
    ServicesTest::TearDown();
    ExitSurfaceThread();
  }
  // '#' ink, '.' transparent.
  int32_t Picture(const std::vector<const char*>& rows, int32_t hot_x, int32_t hot_y) {
    // As in MaskRecord, the first row sets the width for all of them.
    const int32_t w = int32_t(std::strlen(rows[0])), h = int32_t(rows.size());
    std::vector<uint32_t> pixels;
    for (const char* row : rows)
      for (int32_t x = 0; x < w; ++x) pixels.push_back(row[x] == '#' ? kInk : kKey);
    return AddImage(context_, w, h, hot_x, hot_y, 0, 0, kKey, 0, pixels.data(), nullptr);
  }
  // flags replaces the default rather than adding to it, so a caller that passes its own has to
  // include kSpriteCollides if the sprite is to be found by normal searches.
  Sprite* Solid(int32_t x, int32_t y, int32_t w, int32_t h, int32_t layer = 0, uint32_t flags = kSpriteCollides) {
    const std::string line(size_t(w), '#');
    // All rows point to the text of one string, which lives until Picture has copied it into
    // pixels.
    const std::vector<const char*> rows(size_t(h), line.c_str());
    return CreateSprite(window_, x, y, Picture(rows, 0, 0), layer, 0, 0, flags, 0);
  }
  AppWindow* window_ = nullptr;
};

TEST_F(SpriteSearch, PointsAndRectanglesOnTheEdges) {
  Sprite* s = Solid(10, 10, 10, 5);  // 10..20 x 10..15
  struct Case {
    int32_t x, y, w, h;
    bool point, rect;
  } cases[] = {
      {10, 10, 1, 1, true, true},  {19, 14, 1, 1, true, true},   {20, 14, 1, 1, false, true},  // right edge touches
      {19, 15, 1, 1, false, true}, {9, 12, 1, 1, false, false},  {21, 12, 1, 1, false, false},
      {5, 12, 5, 1, false, false},  // ends where the sprite starts
      {5, 12, 6, 1, false, true},   {12, 5, 1, 6, false, true},   {12, 16, 1, 1, false, false},
      {12, 5, 1, 5, false, false},  // ends where the sprite starts, above it
  };
  // Points follow the half-open box: 19, 14 is inside and 20, 14 is not. Rectangles are looser on
  // the right and bottom, where one starting at 20 or at 15 still hits, but not on the left and
  // top, where one ending at 10 misses.
  for (const Case& c : cases) {
    EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, c.x, c.y, 0) != nullptr, c.point) << c.x << "," << c.y;
    EXPECT_EQ(FindSpriteInRect(window_, nullptr, -1, c.x, c.y, c.w, c.h, 0) != nullptr, c.rect) << c.x << "," << c.y;
  }
  // A sprite that does not collide is passed over unless the search asks for all of them.
  SetSpriteCollides(window_, s, 0);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 12, 12, 0), nullptr);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 12, 12, kSearchAll), s);
  EXPECT_EQ(FindSpriteInRect(window_, nullptr, -1, 12, 12, 1, 1, kSearchAll), s);
}

// Plain sprites (no masks: rectangles only, or drawn by their owner without
// a mask) collide by their boxes alone: boxes that share an edge or lie a
// pixel apart do not meet; one pixel of overlap does. A 4 x 4 mover around a
// 10 x 10 candidate at 20..30, on each side.
TEST_F(SpriteSearch, PlainSpritesTouchingOnAnEdgeDoNotCollide) {
  struct Case {
    const char* side;
    int32_t x, y;
    bool hit;
  } cases[] = {
      {"left, apart", 15, 22, false},   {"left, touching", 16, 22, false},   {"left, overlap", 17, 22, true},
      {"right, apart", 31, 22, false},  {"right, touching", 30, 22, false},  {"right, overlap", 29, 22, true},
      {"top, apart", 22, 15, false},    {"top, touching", 22, 16, false},    {"top, overlap", 22, 17, true},
      {"bottom, apart", 22, 31, false}, {"bottom, touching", 22, 30, false}, {"bottom, overlap", 22, 29, true},
  };
  const std::string line(4, '#');
  const int32_t block = Picture(std::vector<const char*>(4, line.c_str()), 0, 0);
  Sprite* mover = CreateSprite(window_, 0, 0, block, 0, 0, 0, kSpriteCollides | 0x100, 0);
  Sprite* boxed = Solid(20, 20, 10, 10, 0, kSpriteCollides | 0x100);  // rectangles only
  // Lies exactly over boxed, but on layer 1. Each mover searches its own layer, so the two
  // candidates do not get in each other's way.
  Sprite* owned = CreateOwnerDrawnSprite(window_, 20, 20, 30, 30, 1, 0, 0, kSpriteCollides, 0, nullptr);
  Sprite* owned_mover = CreateOwnerDrawnSprite(window_, 0, 0, 4, 4, 1, 0, 0, kSpriteCollides, 0, nullptr);
  ASSERT_EQ(GetSpriteMask(window_, owned, 0, 0), nullptr);
  // Neither pair has masks to compare, so mode 1 must give the same answers as mode 0.
  for (uint16_t mode : {0, 1}) {
    SetCollisionMode(window_, mode);
    for (const Case& c : cases) {
      EXPECT_EQ(FindSpriteCollision(window_, mover, block, c.x, c.y, 0, 1, 1, 0, 0) == boxed, c.hit)
          << c.side << ", mode " << mode;
      EXPECT_EQ(FindSpriteCollision(window_, owned_mover, 0, c.x, c.y, 0, 1, 1, 0, 0) == owned, c.hit)
          << c.side << ", owner drawn, mode " << mode;
    }
  }
}

TEST_F(SpriteSearch, LayersKindsAndStartSprites) {
  // All five sprites cover the same place, so the results depend on layer, kind and list order
  // alone.
  Sprite* a = Solid(0, 0, 8, 8, 0);
  Sprite* b = Solid(0, 0, 8, 8, 1);
  Sprite* c = Solid(0, 0, 8, 8, 1);
  Sprite* back = Solid(0, 0, 8, 8, 1, kSpriteCollides | kSpriteBackgroundKind);
  Sprite* second = Solid(0, 0, 8, 8, 1, kSpriteCollides | kSpriteBackgroundKind | 0x20000);
  // Layer -1 accepts any layer, and the walk starts at the lowest. A start sprite is itself left
  // out: the search goes on behind it.
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 1, 1, 0), a);
  EXPECT_EQ(FindSpriteAtPoint(window_, a, -1, 1, 1, 0), b);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, 1, 1, 1, 0), b);
  EXPECT_EQ(FindSpriteAtPoint(window_, b, 1, 1, 1, 0), c);
  // The background sprites also lie on layer 1, but a search without kSearchBackground does not
  // see them.
  EXPECT_EQ(FindSpriteAtPoint(window_, c, 1, 1, 1, 0), nullptr);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, 2, 1, 1, 0), nullptr);
  // With this flag the normal sprites drop out instead: b and c come earlier on the same layer and
  // are not returned.
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, 1, 1, 1, kSearchBackground), back);
  EXPECT_EQ(FindSpriteAtPoint(window_, back, 1, 1, 1, kSearchBackground), second);
  EXPECT_EQ(FindSpriteAtPoint(window_, back, 1, 1, 1, kSearchBackground | kSearchSkipSecondKind), nullptr);
  // a was the sole sprite on layer 0, and even kSearchAll does not bring back one waiting for
  // deletion.
  RemoveSprite(window_, a);  // delete pending: no longer found
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, 0, 1, 1, kSearchAll), nullptr);
}

TEST_F(SpriteSearch, TurnedBoxesInRectangleModeAndHolesInMaskMode) {
  Sprite* s = Solid(30, 30, 20, 4);
  SetSpriteTransform(window_, s, 30, 30, int32_t(s->current_image), 1, 1, 0, 45, 0);
  // The search uses what is shown, so the turn has to be committed before shown_rect can be read.
  CommitSprites(window_);
  const SpriteRect r = s->shown_rect;
  // The displayed rectangle bounds the turned box; its corners lie outside it.
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, r.left, r.top, 0), nullptr);
  EXPECT_EQ(FindSpriteInRect(window_, nullptr, -1, r.left, r.top, 2, 2, 0), nullptr);
  // The 20 x 4 box turned by 45 degrees spans about 14 + 3 = 17 pixels each way and runs from
  // lower left to upper right. A 2 x 2 square in the upper left corner misses it, while a 10 x 10
  // one reaches its edge.
  EXPECT_EQ(FindSpriteInRect(window_, nullptr, -1, r.left, r.top, 10, 10, 0), s);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 30, 30, 0), s);  // the hot spot, a corner of the box
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 36, 27, 0), s);  // along the turned edge

  // At 4, 4 the picture covers 4..8 x 4..7 and its hole is the two pixels 5, 5 and 6, 5.
  const int32_t ring = Picture({"####", "#..#", "####"}, 0, 0);
  Sprite* m = CreateSprite(window_, 4, 4, ring, 0, 0, 0, kSpriteCollides, 0);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 5, 5, 0), m);  // collision mode 0: rectangles
  SetCollisionMode(window_, 1);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 5, 5, 0), nullptr);
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 4, 5, 0), m);
  // The 2 x 1 rectangle fits the hole exactly; one row more reaches the solid bottom row at y = 6.
  EXPECT_EQ(FindSpriteInRect(window_, nullptr, -1, 5, 5, 2, 1, 0), nullptr);
  EXPECT_EQ(FindSpriteInRect(window_, nullptr, -1, 5, 5, 2, 2, 0), m);
  // The sprite's own flag outweighs the window's mask mode, so the hole counts as solid again.
  SetSpriteFlags(window_, m, m->flags | 0x100);  // rectangles only
  EXPECT_EQ(FindSpriteAtPoint(window_, nullptr, -1, 5, 5, 0), m);
}

TEST_F(SpriteSearch, BottomRowsCompareTheShapesLowestRows) {
  SetCollisionMode(window_, 1);
  // 20 rows: solid on top (rows 0-3) in column 0, at the bottom (16-19) in column 3.
  std::vector<const char*> rows(20, "....");
  for (int i = 0; i < 4; ++i) rows[size_t(i)] = "#...", rows[size_t(16 + i)] = "...#";
  const int32_t tall = Picture(rows, 0, 0);
  Sprite* mover = CreateSprite(window_, 0, 0, tall, 0, 0, 0, kSpriteCollides, 0);
  Sprite* high = Solid(20, 20, 1, 4);  // under the mover's top rows at x = 20
  Sprite* low = Solid(23, 36, 1, 4);   // under its bottom rows at x = 23
  // With 0 rows the whole shape is compared. Both candidates meet it, and high comes first in the
  // list.
  EXPECT_EQ(FindSpriteCollision(window_, mover, tall, 20, 20, 0, 1, 1, 0, 0), high);
  // Just the lowest 4 rows of the 20 count, here y = 36..39, where the shape is solid at x = 23
  // alone.
  EXPECT_EQ(FindSpriteCollision(window_, mover, tall, 20, 20, 0, 1, 1, 4, 0), low);
  SetSpriteCollides(window_, low, 0);
  // Shows that high was truly ruled out by the bottom rows, and not just found later than low.
  EXPECT_EQ(FindSpriteCollision(window_, mover, tall, 20, 20, 0, 1, 1, 4, 0), nullptr);
  SetSpriteCollides(window_, low, 1);
  // 72 with flag 0x10 keeps 6 rows: still only the low candidate.
  std::vector<uintptr_t> list(8, 99);
  EXPECT_EQ(FindSpriteCollisions(window_, mover, list.data(), tall, 20, 20, 0, 1, 1, kSearchBottomRows), 1);
  EXPECT_EQ(list[0], reinterpret_cast<uintptr_t>(low));
  // Results are pairs of sprite and user value, closed by a zero entry, so one hit puts the end
  // mark at index 2.
  EXPECT_EQ(list[2], 0u);
  // Two hits and the end mark fit into the 8 entries.
  EXPECT_EQ(FindSpriteCollisions(window_, mover, list.data(), tall, 20, 20, 0, 1, 1, 0), 2);
  // A scale of 0 finds nothing and writes nothing.
  list.assign(8, 99);
  EXPECT_EQ(FindSpriteCollisions(window_, mover, list.data(), tall, 20, 20, 0, 0, 1, 0), 0);
  EXPECT_EQ(list[0], 99u);
  // A mover that does not collide finds nothing, unless background sprites are searched.
  SetSpriteCollides(window_, mover, 0);
  // The mover's own collision state counts too, not just that of the candidates.
  EXPECT_EQ(FindSpriteCollision(window_, mover, tall, 20, 20, 0, 1, 1, 0, 0), nullptr);
  Sprite* ground = Solid(20, 20, 1, 1, 0, kSpriteCollides | kSpriteBackgroundKind);
  EXPECT_EQ(FindSpriteCollision(window_, mover, tall, 20, 20, 0, 1, 1, 0, kSearchBackground), ground);
}

TEST_F(SpriteSearch, ListsAreReadInPlaceUpToAGreaterLayer) {
  Sprite* a = Solid(0, 0, 4, 4);
  Sprite* b = Solid(10, 0, 4, 4);
  Sprite* far = Solid(40, 40, 4, 4);
  Sprite* upper = Solid(0, 0, 4, 4, 2);
  Sprite* mover = Solid(50, 50, 30, 30);
  // Gives each sprite a value of its own that differs from the 7s in the list, so the check below
  // can tell that the value written comes from the sprite.
  for (Sprite* s : {a, b, far, upper}) s->user_value = reinterpret_cast<uintptr_t>(s) + 1;
  // The third entry's layer is greater than the mover's: the walk stops there.
  std::vector<uintptr_t> list = {reinterpret_cast<uintptr_t>(far), 7, reinterpret_cast<uintptr_t>(b), 7,
                                 reinterpret_cast<uintptr_t>(upper), 7, reinterpret_cast<uintptr_t>(a), 7, 0, 0};
  // Placed at 0, 0 the mover covers 0..30. far is missed, b hits, and upper, on layer 2, ends the
  // walk before a is reached although a would hit too. The result is written from the front, over
  // entries already read.
  EXPECT_EQ(FindSpriteCollisions(window_, mover, list.data(), 0, 0, 0, 0, 1, 1, kSearchFromList), 1);
  EXPECT_EQ(list[0], reinterpret_cast<uintptr_t>(b));
  EXPECT_EQ(list[1], b->user_value);
  EXPECT_EQ(list[2], 0u);
  EXPECT_EQ(list[3], 0u);
  // Without an output list the hits are just counted. This walk goes through the window's own
  // sprites, so a is reached as well.
  EXPECT_EQ(FindSpriteCollisions(window_, mover, nullptr, 0, 0, 0, 0, 1, 1, 0), 2);  // a and b
}

TEST_F(SpriteSearch, AScaledCandidateMeetsATurnedShapeInItsOwnPixels) {
  SetCollisionMode(window_, 1);
  // The candidate's mask: one solid pixel, `offset` pixels left of its hot spot (8, 4).
  for (const auto& [offset, hit] : {std::pair{5, true}, std::pair{8, false}, std::pair{0, false}}) {
    std::string row(16, '.');
    row[size_t(8 - offset)] = '#';
    MaskRecord candidate_mask({"................", "................", "................", "................",
                               row.c_str(), "................"},
                              8, 4);
    // The record lives for one pass of the loop, so the sprite whose callback hands it out is
    // deleted before the pass ends.
    g_owner_mask = &candidate_mask;
    Sprite* s = CreateOwnerDrawnSprite(window_, 0, 0, 16, 6, 0, 0, 0, kSpriteCollides, 0, OwnerMask);
    // The shown state is written directly instead of through a transform and a commit. The
    // rectangle must agree with it: left 40 - 8 * 2 = 24, top 30 - 4 * 2 = 22, and 32 x 12 pixels
    // from there.
    s->shown.x = 40, s->shown.y = 30, s->shown.hot_x = 8, s->shown.hot_y = 4;
    s->shown.scale_x = s->shown.scale_y = 2;
    s->shown_rect = SpriteRect{24, 22, 56, 34};
    const int32_t dot_image = Picture({"#"}, 0, 0);
    Sprite* mover = CreateSprite(window_, 0, 0, dot_image, 0, 0, 0, kSpriteCollides, 0);
    // The mover's hot spot 10 pixels left of the candidate's, scaled by 2 and turned by 30 degrees.
    EXPECT_EQ(FindSpriteCollision(window_, mover, dot_image, 30, 30, 30, 2, 2, 0, 0) == s, hit) << offset;
    // Both go, so that the next pass searches a window without leftovers.
    DeleteSprite(window_, mover);
    DeleteSprite(window_, s);
  }
}

TEST_F(SpriteSearch, SpriteMasksComeFromTheBankOrTheCallback) {
  const int32_t one = Picture({"#.", ".#"}, 0, 0), two = Picture({"##", "##"}, 0, 0);
  Sprite* s = CreateSprite(window_, 0, 0, one, 0, 0, 0, 0, 0);
  // An image number of 0 stands for the sprite's own shown image; the last argument selects
  // between two different masks of it.
  EXPECT_EQ(GetSpriteMask(window_, s, 0, 0), GetImageMask(context_, one, 0));
  EXPECT_EQ(GetSpriteMask(window_, s, 0, 1), GetImageMask(context_, one, 1));
  EXPECT_NE(GetSpriteMask(window_, s, 0, 0), GetSpriteMask(window_, s, 0, 1));
  EXPECT_EQ(GetSpriteMask(window_, s, two, 0), GetImageMask(context_, two, 0));
  // Until a commit the sprite has two images: GetSpriteNewMask looks at the requested one,
  // GetSpriteMask at the one still shown.
  SetSpritePosition(window_, s, 5, 5, two);  // not yet committed
  EXPECT_EQ(GetSpriteNewMask(window_, s, 0, 0), GetImageMask(context_, two, 0));
  EXPECT_EQ(GetSpriteMask(window_, s, 0, 0), GetImageMask(context_, one, 0));
  EXPECT_EQ(GetSpriteMask(window_, nullptr, 0, 0), nullptr);

  MaskRecord mask({"##"}, 0, 0);
  g_owner_mask = &mask;
  Sprite* owner = CreateOwnerDrawnSprite(window_, 0, 0, 2, 1, 0, 0, 0, 0, 0, OwnerMask);
  // The last argument reaches the callback unchanged, including the high bit in 0x1001.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetSpriteMask(window_, owner, 0, 0x1001)), mask.Address());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetSpriteNewMask(window_, owner, 0, 1)), mask.Address());
  // Exactly two entries: each request asks the owner once, and creating the sprite did not call
  // it.
  EXPECT_EQ(g_asked, (std::vector<std::pair<int32_t, uintptr_t>>{{4, 0x1001}, {4, 1}}));
  // An owner-drawn sprite without a callback has nobody to ask, so its mask is null.
  Sprite* bare = CreateOwnerDrawnSprite(window_, 0, 0, 2, 1, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(GetSpriteMask(window_, bare, 0, 0), nullptr);
}

}  // namespace
