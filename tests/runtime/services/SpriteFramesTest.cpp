// Sprite frames on a 32-bit memory window surface: after every frame the
// surface equals the background with every visible sprite composed from
// scratch, the screen equals the surface after refresh, and unchanged kept
// sprites stay out of the update list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "runtime/core/ImageBank.h"
#include "runtime/services/SpriteAttributes.h"
#include "runtime/services/SpriteDrawing.h"
#include "runtime/services/Sprites.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowPainting.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/ImageSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "ServicesFixture.h"

using namespace platform;
using namespace korvex;

namespace {

// background_ and the frames Reference builds are row-major arrays of kW * kH, so pixel x, y sits
// at y * kW + x: pixel 5, 2 is entry 197.
constexpr int32_t kW = 96, kH = 64;
// The channels of the key read the same in either byte order, so one value serves for the native
// pixels given to the bank and for the colours read back. SetUp masks the background with
// 0x7F7F7F, so no background pixel can equal the key.
constexpr uint32_t kKey = 0x00FF00FF;

// Compares the incremental erase, commit and draw of a window with a picture composed from
// nothing. background_ holds the pixels the surface had before any sprite was drawn; Reference
// paints the sprite list over a copy of it, and ExpectComposed and ExpectScreenIsSurface check
// surface and screen pixel by pixel.
class SpriteFrames : public ServicesTest {
 protected:
  void SetUp() override {
    SetScreenFormat(640, 480, 32);
    InitSurfaceThread();
    ServicesTest::SetUp();
    SetAppDisplayMode(context_, 8);
    window_ = MakeClient(kW, kH, -kW, -kH);
    ASSERT_TRUE(IsRecord(window_));
    cSurfaceHandle* prototype = nullptr;
    // surface_type_ is read here, so a derived fixture has to set it in its constructor, which
    // runs before SetUp.
    GetSurfacePrototype(&prototype, 32, surface_type_, 0);
    surface_ = NewSurface();
    ASSERT_NE(surface_->Create(kW, kH, prototype), nullptr);
    // The fixed seed gives the same background on each run, so a failing pixel can be reproduced.
    std::mt19937 rng(3);
    background_.resize(kW * kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) surface_->SetPixelColor(x, y, background_[y * kW + x] = rng() & 0x7F7F7F);
    // The surface is attached once it holds the background. List walks sprite_pool without a null
    // check, which is why the pool is asserted right after.
    ASSERT_EQ(SetWindowSurface(window_, surface_), 1);
    ASSERT_NE(window_->sprite_pool, nullptr);
    ASSERT_EQ(ModeDepth(ContextMode(context_)), 32);
  }
  void TearDown() override {
    // The window lets go of the surface before the surface is deleted, and the surface thread ends
    // last, in the reverse of SetUp.
    ReleaseWindowSurface(window_);
    DeleteSurface(surface_);
    ServicesTest::TearDown();
    ExitSurfaceThread();
  }

  // A seeded picture with keyed holes.
  int32_t AddPicture(int32_t w, int32_t h, int32_t hot_x, int32_t hot_y, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> pixels(size_t(w) * h);
    // About one pixel in four becomes a hole. The others have the 0x80 bit set in one channel,
    // while no background channel exceeds 0x7F, so a drawn ink pixel cannot be mistaken for
    // background.
    for (uint32_t& p : pixels) p = rng() % 4 == 0 ? kKey : (rng() & 0xFFFFFF) | 0x80;
    return AddImage(context_, w, h, hot_x, hot_y, 0, 0, kKey, 0, pixels.data(), nullptr);
  }

  // The order matters: erasing works on the places of the last frame, committing makes the
  // requested positions the shown ones, and drawing uses those. The screen is not refreshed here,
  // so a test that reads it calls RefreshAppWindow afterwards.
  void Frame() {
    EraseSprites(window_);
    CommitSprites(window_);
    DrawSprites(window_);
  }

  // The pool links its entries through a base record, which is cast back to the sprite it belongs
  // to. The order of this list is the drawing order that Reference relies on: a later sprite
  // covers an earlier one.
  std::vector<Sprite*> List() const {
    std::vector<Sprite*> list;
    for (auto* b = window_->sprite_pool->first_sprite; b; b = b->next) list.push_back(reinterpret_cast<Sprite*>(b));
    return list;
  }

  // The top byte is masked off so that results compare directly with the 24-bit values in
  // background_ and with kKey.
  static uint32_t Colour(cSurfaceImplementation* s, int32_t x, int32_t y) {
    uint32_t c = 0;
    s->GetPixelColor(x, y, &c);
    return c & 0xFFFFFF;
  }

  // Background, then every visible sprite in list order, keyed pixels skipped
  // where the sprite draws transparently.
  std::vector<uint32_t> Reference() const {
    std::vector<uint32_t> out = background_;
    for (Sprite* s : List()) {
      const SpriteRect& r = s->shown_rect;
      // Hidden sprites leave no pixels, the output of an owner's callback cannot be predicted
      // here, and an empty rectangle covers nothing.
      if ((s->flags & (kSpriteHidden | kSpriteOwnerDrawn)) || r.left >= r.right || r.top >= r.bottom) continue;
      cSurfaceImplementation* picture = s->transformed_image;
      // Declared outside the branch because picture may borrow its implementation, which has to
      // stay attached until the pixel loops below are done.
      cSurfaceHandle view;
      if (!picture) {
        if (!image_surfaces::AttachImageToHandle(context_, int32_t(s->shown_image), &view, 0)) continue;
        picture = view.implementation;
      } else {
        // A transformed image must be exactly as large as the shown rectangle, since the loops
        // below map its pixel x, y to left + x, top + y without scaling. EXPECT is used because
        // ASSERT cannot return from a function with a result.
        EXPECT_EQ(picture->width, s->shown_rect.right - s->shown_rect.left);
        EXPECT_EQ(picture->height, s->shown_rect.bottom - s->shown_rect.top);
      }
      for (int32_t y = 0; y < picture->height; ++y)
        for (int32_t x = 0; x < picture->width; ++x) {
          const int32_t X = s->shown_rect.left + x, Y = s->shown_rect.top + y;
          const uint32_t c = Colour(picture, x, y);
          // Sprites may hang over the border, so each pixel is clipped first. Without effect bit
          // 0x10000000 the sprite is opaque and its key pixels are copied like the rest.
          if (X >= 0 && Y >= 0 && X < kW && Y < kH && (c != kKey || !(s->effect & 0x10000000))) out[Y * kW + X] = c;
        }
    }
    return out;
  }

  // ASSERT stops at the first wrong pixel but leaves just this helper; a caller that loops has to
  // test HasFatalFailure itself.
  void ExpectComposed(const char* where, int frame) {
    const std::vector<uint32_t> expected = Reference();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        ASSERT_EQ(Colour(surface_->implementation, x, y), expected[y * kW + x])
            << where << " frame " << frame << " at " << x << "," << y;
  }

  // Holds once RefreshAppWindow has run after the frame; before that the window's DC may still
  // show the previous one.
  void ExpectScreenIsSurface(int frame) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        ASSERT_EQ(GetPixel(window_->own_dc, x, y), Colour(surface_->implementation, x, y))
            << "frame " << frame << " at " << x << "," << y;
  }

  // A sprite just placed overlaps exactly the others either of whose
  // rectangles meets the union of its two.
  void ExpectFreshOverlaps(Sprite* s, int frame) const {
    const SpriteRect& a = s->shown_rect;
    const SpriteRect& b = s->current_rect;
    // The union also covers the gap between the old and the new place: 0..8 and 40..48 give 0..48,
    // so a sprite at 20..28 on the same rows counts as overlapping though it meets neither
    // rectangle.
    const SpriteRect u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
    // Strict comparisons on half-open rectangles: two that merely share an edge do not meet.
    const auto meets = [&u](const SpriteRect& r) {
      return r.left < u.right && u.left < r.right && r.top < u.bottom && u.top < r.bottom;
    };
    std::vector<void*> expected, listed(s->overlaps.block, s->overlaps.block + s->overlaps.count);
    for (Sprite* q : List())
      if (q != s && (meets(q->shown_rect) || meets(q->current_rect))) expected.push_back(q);
    // The order of the overlap list is not part of the check, so both sides are sorted. A
    // neighbour listed twice would still fail, as the lengths would differ.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected) << "frame " << frame;
  }

  // Returns a copy, so the result stays usable after ClearUpdateRects empties the window's own
  // list.
  std::vector<RECT> Listed() const {
    const UpdateRectList* list = GetUpdateRectList(window_);
    return std::vector<RECT>(list->rects, list->rects + list->count);
  }

  int32_t surface_type_ = 0;
  AppWindow* window_ = nullptr;
  cSurfaceHandle* surface_ = nullptr;
  std::vector<uint32_t> background_;
};

// Shared background or not, on a memory surface or a bottom-up DIB section.
class SeededFrames : public SpriteFrames, public ::testing::WithParamInterface<std::tuple<bool, int32_t>> {
 protected:
  // The parameter is already set when the fixture is constructed, so the surface type is in place
  // before SpriteFrames::SetUp creates the surface.
  SeededFrames() { surface_type_ = std::get<1>(GetParam()); }
  static bool Shared() { return std::get<0>(GetParam()); }
};

TEST_P(SeededFrames, SurfaceMatchesAFreshCompositionAfterEveryFrame) {
  if (!Shared()) window_->window_flags |= 0x10;  // each sprite keeps its own copy
  // Sizes and hot spots differ on purpose: corner, inside, and for the last picture -2, 20, which
  // lies outside its 5 x 13 pixels.
  const int32_t images[] = {AddPicture(7, 5, 3, 2, 1), AddPicture(12, 9, 0, 0, 2), AddPicture(16, 16, 8, 8, 3),
                            AddPicture(5, 13, -2, 20, 4)};
  for (int32_t i : images) ASSERT_NE(i, 0);
  // Brings the whole screen level with the surface first. Later refreshes cover what the frames
  // list, while ExpectScreenIsSurface compares every pixel, untouched background included.
  AddUpdateRect(window_, nullptr);
  RefreshAppWindow(window_);

  std::mt19937 rng(Shared() ? 17 : 18);
  int transformed = 0;
  // Yields 0 to n - 1, so n must be positive; the selection of a live sprite below checks for an
  // empty list before calling it.
  auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
  std::vector<Sprite*> live;
  for (int frame = 0; frame < 60; ++frame) {
    // Counts down through 0, so a frame gets one to five changes: pick(5) == 0 still makes one.
    for (int change = pick(5); change >= 0; --change) {
      Sprite* s = live.empty() ? nullptr : live[size_t(pick(int32_t(live.size())))];
      // x runs from -10 to 105 and y from -10 to 73, so sprites also land partly or wholly outside
      // the 96 x 64 surface.
      const int32_t x = pick(kW + 20) - 10, y = pick(kH + 20) - 10;
      // With fewer than four live sprites the change is a creation. This also keeps the other
      // cases from seeing the null s of an empty list.
      const int op = live.size() < 4 ? 0 : pick(9);
      switch (op) {
        case 0: {
          const uint32_t flags = (pick(2) ? kSpriteKept : 0) | (pick(4) == 0 ? kSpriteBackgroundKind : 0);
          if (Sprite* made = CreateSprite(window_, x, y, images[pick(4)], pick(3), pick(5), 0, flags, 0)) {
            live.push_back(made);
            ExpectFreshOverlaps(made, frame);
          }
          break;
        }
        case 1:
          // A move to the same place is left out, since the overlap check holds for a sprite that
          // has just been placed.
          if (x != s->current.x || y != s->current.y) {
            SetSpritePosition(window_, s, x, y, int32_t(s->current_image));
            ExpectFreshOverlaps(s, frame);
          }
          break;
        case 2: SetSpritePosition(window_, s, x, y, images[pick(4)]); break;
        case 3: ShowSprite(window_, s, pick(2)); break;
        case 4:
          RemoveSprite(window_, s);
          // Forgotten at once, although the sprite may stay in the window's list until a frame has
          // erased it; no later change may use the pointer.
          live.erase(std::find(live.begin(), live.end(), s));
          break;
        case 5: SetSpriteLayer(window_, s, pick(3)); break;
        case 6: pick(2) ? MoveSpriteToFront(window_, s) : MoveSpriteToBack(window_, s); break;
        case 7: {
          // The two scales are picked separately, so pictures are also stretched along one axis,
          // and a factor of 0 takes part as an edge case.
          static const float kScales[] = {1.0f, 2.0f, 0.5f, 0.0f};
          static const float kAngles[] = {0.0f, 90.0f, 270.0f, -30.0f};
          SetSpriteTransform(window_, s, x, y, int32_t(s->current_image), kScales[pick(4)], kScales[pick(4)], 0,
                             kAngles[pick(4)], 0);
          break;
        }
        default: SetSpriteEffect(window_, s, pick(3) ? 0x10000000 : 0, 0); break;  // keyed or opaque
      }
    }
    Frame();
    // Counts sprites per frame, so one sprite that stays scaled for ten frames adds ten. The check
    // after the loop makes sure the run did not pass without any transformation.
    for (Sprite* q : List()) transformed += q->transformed_image != nullptr;
    ExpectComposed("surface", frame);
    RefreshAppWindow(window_);
    ExpectScreenIsSurface(frame);
    // The helpers' ASSERTs return from the helpers alone; without this line one wrong frame would
    // be followed by failures from all the later ones.
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(transformed, 0);  // scaled and turned sprites took part
}

// Gives four runs, both background modes on both surface types. Test names may hold only letters,
// digits and underscores, hence names such as SharedOnMemory.
INSTANTIATE_TEST_SUITE_P(SharedBackground, SeededFrames, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 3)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Shared" : "Own") +
                                  (std::get<1>(info.param) == 0 ? "OnMemory" : "OnDIBSection");
                         });

TEST_F(SpriteFrames, KeptSpritesNothingTouchesAddNoUpdateRectangle) {
  const int32_t image = AddPicture(8, 8, 0, 0, 5);
  Sprite* kept = CreateSprite(window_, 4, 4, image, 0, 0, 0, kSpriteKept, 0);
  Sprite* moving = CreateSprite(window_, 60, 40, image, 0, 0, 0, 0, 0);
  Frame();
  // The kept sprite covers 4..12 both ways. The comparison is strict, so a rectangle starting at
  // 12 or later does not count as touching it.
  const auto touches_kept = [&] {
    for (const RECT& r : Listed())
      if (r.left < 12 && r.top < 12 && r.right > 4 && r.bottom > 4) return true;
    return false;
  };
  ClearUpdateRects(window_);
  Frame();  // the unkept sprite is redrawn in place; the kept one is left alone
  EXPECT_FALSE(Listed().empty());
  EXPECT_FALSE(touches_kept());
  ClearUpdateRects(window_);
  // Covers 13..21, which leaves column 12 free between the two sprites.
  SetSpritePosition(window_, moving, 13, 4, image);  // next to it, not on it
  Frame();
  EXPECT_FALSE(touches_kept());
  SetSpritePosition(window_, moving, 8, 8, image);  // on it: both redrawn
  // Cleared after the move, so that what is listed comes from the frame itself: the old place from
  // 13 on and the new one from 8 on, hence the bound of 8 below.
  ClearUpdateRects(window_);
  Frame();
  EXPECT_TRUE(touches_kept());
  // Redrawn only for its neighbour, the kept sprite adds no rectangle of its own.
  for (const RECT& r : Listed()) EXPECT_GE(r.left, 8);
  ExpectComposed("overlapping", 0);
  RemoveSprite(window_, moving);
  Frame();
  EXPECT_EQ(List(), std::vector<Sprite*>{kept});
  ExpectComposed("after removal", 1);
}

TEST_F(SpriteFrames, BorderedSpritesReachOnePixelFurther) {
  const int32_t image = AddPicture(6, 4, 0, 0, 6);
  Sprite* s = CreateSprite(window_, 10, 20, image, 0, 0, 0, kSpriteKept, 0);
  SetSpriteEffect(window_, s, 0x30000000, 0);
  Frame();
  ClearUpdateRects(window_);
  SetSpritePosition(window_, s, 0, 0, image);
  // The old place is erased one pixel wider on each side, the new one drawn
  // two pixels past its right and bottom edges (clamped at 0 on the left).
  EraseSprites(window_);
  // The sprite covered 10..16 x 20..24; one pixel more on each side gives 9..17 x 19..25.
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed()[0].left, 9);
  EXPECT_EQ(Listed()[0].top, 19);
  EXPECT_EQ(Listed()[0].right, 17);
  EXPECT_EQ(Listed()[0].bottom, 25);
  ClearUpdateRects(window_);
  // Run apart from EraseSprites, with the list cleared between them, so that the rectangle checked
  // next belongs to the new place alone.
  CommitSprites(window_);
  DrawSprites(window_);
  ASSERT_EQ(Listed().size(), 1u);
  // The 6 x 4 picture now covers 0..6 x 0..4. Two pixels more give 8 and 6, while the saved
  // background reaches just one pixel further, to 7.
  EXPECT_EQ(Listed()[0].left, 0);
  EXPECT_EQ(Listed()[0].right, 8);
  EXPECT_EQ(Listed()[0].bottom, 6);
  EXPECT_EQ(s->saved_rect.left, 0);
  EXPECT_EQ(s->saved_rect.right, 7);
}

TEST_F(SpriteFrames, UnsavedSpritesAreNotDrawnUnlessAsked) {
  const int32_t image = AddPicture(6, 6, 0, 0, 7);
  Sprite* outside = CreateSprite(window_, kW + 5, 10, image, 0, 0, 0, 0, 0);
  Sprite* ghost = CreateSprite(window_, 10, 10, image, 0, 0, 0, 0, 0);
  SetSpriteEffect(window_, ghost, 0x10000001, 128);  // effect 1, parameter 128
  Sprite* forced = CreateSprite(window_, 30, 10, image, 0, 0, 0, 0x200, 0);
  Frame();
  // A left of -1 marks a sprite that has no background saved.
  EXPECT_EQ(outside->saved_rect.left, -1);
  EXPECT_EQ(ghost->saved_rect.left, -1);
  EXPECT_EQ(forced->saved_rect.left, -1);  // drawn, but nothing saved for it
  EXPECT_NE(ghost->flags & kSpriteChanged, 0u);  // never drawn
  EXPECT_EQ(forced->flags & kSpriteChanged, 0u);
  uint32_t c = 0;
  surface_->GetPixelColor(10, 10, &c);
  EXPECT_EQ(c & 0xFFFFFF, background_[10 * kW + 10]);
  // Holes in the picture may leave the background as it was, so a single differing pixel in the 6
  // x 6 area is enough.
  bool drawn = false;
  for (int32_t y = 10; y < 16; ++y)
    for (int32_t x = 30; x < 36; ++x) drawn |= Colour(surface_->implementation, x, y) != background_[y * kW + x];
  EXPECT_TRUE(drawn);
}

TEST_F(SpriteFrames, FillErasedSpritesFillTheirOldPlace) {
  const int32_t image = AddPicture(5, 5, 0, 0, 8);
  Sprite* s = CreateSprite(window_, 2, 2, image, 0, 0, 0x00336699, 0x400 | kSpriteKept, 0);
  EXPECT_EQ(s->erase_colour, 0x00336699u);  // 32 bits: no palette, the colour stays
  Frame();
  SetSpritePosition(window_, s, 40, 30, image);
  Frame();
  // The old place, 2..7 both ways, holds the fill colour and not the background that was there
  // before the sprite.
  for (int32_t y = 2; y < 7; ++y)
    for (int32_t x = 2; x < 7; ++x) EXPECT_EQ(Colour(surface_->implementation, x, y), 0x00336699u);

  // Palette modes keep the index of the colour; the index form stays an index.
  SetAppDisplayMode(context_, 3);
  // In the 256-colour Windows palette white is entry 255 and pure red, 0x0000FF as a COLORREF, is
  // entry 249. A high byte of 1 marks a palette index, so 0x01000007 gives 7 without a colour
  // search.
  for (const auto& [colour, index] : {std::pair{0x00FFFFFFu, 255u}, std::pair{0x000000FFu, 249u},
                                      std::pair{0x01000007u, 7u}}) {
    Sprite* filled = CreateOwnerDrawnSprite(window_, 0, 0, 1, 1, 0, 0, colour, 0x400, 0, nullptr);
    EXPECT_EQ(filled->erase_colour, index) << colour;
    // Without flag 0x400 the colour passed in is not kept.
    EXPECT_EQ(CreateOwnerDrawnSprite(window_, 0, 0, 1, 1, 0, 0, colour, 0, 0, nullptr)->erase_colour, 0u);
  }
}

TEST_F(SpriteFrames, FrozenSpritesStayAndHiddenOnesGo) {
  const int32_t image = AddPicture(6, 6, 0, 0, 9);
  Sprite* frozen = CreateSprite(window_, 5, 5, image, 0, 0, 0, kSpriteKept, 0);
  Sprite* hidden = CreateSprite(window_, 30, 5, image, 0, 0, 0, kSpriteKept, 0);
  Frame();
  // Taken before the changes, because Reference reads the sprites' present state; it is what the
  // frozen sprite's 6 x 6 area must still look like.
  const std::vector<uint32_t> drawn = Reference();
  SetSpriteState(window_, frozen, 8);
  SetSpritePosition(window_, frozen, 50, 40, image);
  ShowSprite(window_, hidden, 0);
  // ShowSprite merely marks the sprite; the next frame erases it and turns the pending flag into
  // the hidden one.
  EXPECT_NE(hidden->flags & kSpriteHidePending, 0u);
  Frame();
  EXPECT_NE(hidden->flags & kSpriteHidden, 0u);
  EXPECT_EQ(hidden->saved_rect.left, -1);
  for (int32_t y = 5; y < 11; ++y)
    for (int32_t x = 5; x < 11; ++x) EXPECT_EQ(Colour(surface_->implementation, x, y), drawn[y * kW + x]);
  for (int32_t y = 5; y < 11; ++y)
    for (int32_t x = 30; x < 36; ++x) EXPECT_EQ(Colour(surface_->implementation, x, y), background_[y * kW + x]);
}

// The callback is a plain function pointer with no context, so it records into a global, which the
// test clears before use.
std::vector<int32_t> g_calls;
uintptr_t Owner(Sprite*, int32_t operation, uintptr_t) {
  g_calls.push_back(operation);
  return 0;
}

TEST_F(SpriteFrames, OwnerDrawnSpritesAreCalledInFrameOrder) {
  g_calls.clear();
  Sprite* s = CreateOwnerDrawnSprite(window_, 4, 4, 20, 20, 0, 0, 0, 0x4000, 0, Owner);
  Frame();
  Frame();
  RemoveSprite(window_, s);
  // Erasing is enough to finish a removal: restore and destroyed arrive without a commit or a
  // draw.
  EraseSprites(window_);
  // save, draw; restore, save, draw; restore, destroyed.
  EXPECT_EQ(g_calls, (std::vector<int32_t>{2, 0, 1, 2, 0, 1, 3}));
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(Listed().empty() || Listed()[0].right <= 21);
}

TEST_F(SpriteFrames, AreaSavesAndPastes) {
  const int32_t image = AddPicture(6, 4, 2, 1, 10);
  AreaSave save{};
  EXPECT_EQ(SaveArea(window_, &save, kW, 0, kW + 5, 5), -1);  // wholly outside
  EXPECT_EQ(save.surface, nullptr);
  // The far corner 9, 19 belongs to the area, so the half-open bounds stored are 10 and 20.
  ASSERT_EQ(SaveArea(window_, &save, -3, 10, 9, 19), 0);  // inclusive corners, cut at 0
  EXPECT_EQ(save.left, 0);
  EXPECT_EQ(save.right, 10);
  EXPECT_EQ(save.bottom, 20);
  ClearUpdateRects(window_);
  PasteImage(window_, image, 4, 12, 1);  // by the hot spot: at 2, 11
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed()[0].left, 2);
  EXPECT_EQ(Listed()[0].top, 11);
  // The 6 x 4 picture placed at 2, 11 ends at 8, 15. That lies within the saved 0..10 x 10..20, so
  // restoring the save brings back every pixel the paste changed.
  EXPECT_EQ(Listed()[0].right, 8);
  EXPECT_EQ(Listed()[0].bottom, 15);
  bool changed = false;
  for (int32_t y = 11; y < 15; ++y)
    for (int32_t x = 2; x < 8; ++x) changed |= Colour(surface_->implementation, x, y) != background_[y * kW + x];
  EXPECT_TRUE(changed);
  RestoreArea(window_, &save);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(Colour(surface_->implementation, x, y), background_[y * kW + x]);
  // Takes the address of the pointer so that it can null it, which makes the second RestoreArea
  // find nothing to do.
  FreeAreaSave(&save.surface);
  EXPECT_EQ(save.surface, nullptr);
  RestoreArea(window_, &save);  // nothing saved: nothing happens
}

}  // namespace
