// Sprites on a display-driver window surface: every visible sprite is drawn
// each frame through the surface's hooks, layers are skipped or composed
// through a layer surface as their records say, and no update rectangle is
// ever added.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/services/SpriteAttributes.h"
#include "runtime/services/SpriteDrawing.h"
#include "runtime/services/Sprites.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "ServicesFixture.h"

using namespace korvex;

namespace {

// Shared by all Recording surfaces, so calls on different surfaces stay in the order they
// happened.
std::vector<std::string> g_log;

// A driver surface that writes down what reaches it, named by its type code
// (9 the window surface, 10 the layer surface, 11 cached images).
class Recording : public cBufferSurface {
 public:
  explicit Recording(int32_t type) : type_(type) { SetDepthAndPalette(32); }
  cSurfaceImplementation* Create(int32_t w, int32_t h) override {
    // The new surface keeps the type code of the one it was made from, so its log lines can be
    // traced back to the prototype.
    auto* made = new Recording(type_);
    made->AllocPixels(w, h);
    return made;
  }
  int32_t GetType() override { return type_; }
  // Succeeds without copying or noting anything, so copies between surfaces leave no line in the
  // log.
  int32_t CopyFromSurface(cSurfaceImplementation*) override { return 1; }
  int32_t DriverHook89() override { return 1; }
  // The two unnamed integers aren't logged; a line holds the source's type, destination, size,
  // mode, effect, parameter and flags.
  int32_t BlitHook(cSurfaceImplementation* source, int32_t dx, int32_t dy, int32_t, int32_t, int32_t w, int32_t h,
                   int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) override {
    Note("blit " + std::to_string(source->GetType()) + " " + std::to_string(dx) + "," + std::to_string(dy) + " " +
         std::to_string(w) + "x" + std::to_string(h) + " mode " + std::to_string(mode) + " effect " +
         std::to_string(effect) + " " + std::to_string(parameter) + " flags " + std::to_string(flags));
    return 1;
  }
  int32_t BlitExHook(cSurfaceImplementation*, float fx, float fy, float scale_x, float, int32_t, int32_t, uintptr_t,
                     uintptr_t, uintptr_t, uintptr_t angle_bits, uintptr_t, uintptr_t, uintptr_t,
                     uintptr_t quality) override {
    // The angle comes as the bits of a float in an integer argument, so the low 32 bits are copied
    // back rather than converted: 0x41F00000 reads as 30.
    float angle = 0;
    const uint32_t bits = uint32_t(angle_bits);
    std::memcpy(&angle, &bits, sizeof angle);
    Note("blitex " + std::to_string(int(fx)) + "," + std::to_string(int(fy)) + " scale " +
         std::to_string(int(scale_x)) + " angle " + std::to_string(int(angle)) + " quality " +
         std::to_string(quality));
    return 1;
  }
  int32_t DriverHook76(uintptr_t a, uintptr_t b) override {
    Note("hook76 " + std::to_string(a) + " " + std::to_string(b));
    return 1;
  }
  int32_t DriverHook77() override {
    Note("hook77");
    return 1;
  }

 private:
  // The prefix is the receiving surface's type, so "9: blit 11" means that the window surface took
  // a blit from a cached image.
  void Note(const std::string& what) { g_log.push_back(std::to_string(type_) + ": " + what); }
  int32_t type_;
};

class SpriteDriver : public ServicesTest {
 protected:
  // The two prototypes go in before the window and any image are made, so that cached images come
  // from type 11 and the layer surface from type 10. The log is cleared last, which leaves each
  // test with only its own calls.
  void SetUp() override {
    InitSurfaceThread();
    ServicesTest::SetUp();
    SetAppDisplayMode(context_, 8);
    SetSurfacePrototype(surface_prototypes::DriverPrototype(surface_prototypes::kDirect3D9, 4), new Recording(11));
    SetSurfacePrototype(surface_prototypes::DriverPrototype(surface_prototypes::kDirect3D9, 5), new Recording(10));
    window_ = MakeClient(64, 64, -64, -64);
    ASSERT_TRUE(IsRecord(window_));
    // Written directly into both records once the window exists, and before the surface is set,
    // giving 0x18.
    context_->mode_word = window_->mode_word = 8 | 0x10;  // a driver context: sprites untracked
    prototype_.implementation = new Recording(9);
    surface_ = NewSurface();
    ASSERT_NE(surface_->Create(64, 64, &prototype_), nullptr);
    ASSERT_EQ(SetWindowSurface(window_, surface_), 1);
    g_log.clear();
  }
  // The surface is taken off the window before it is deleted. The prototypes stay in place until
  // the base class has freed the context, and the surface thread state goes last.
  void TearDown() override {
    ReleaseWindowSurface(window_);
    DeleteSurface(surface_);
    ServicesTest::TearDown();
    SetSurfacePrototype(surface_prototypes::DriverPrototype(surface_prototypes::kDirect3D9, 4), nullptr);
    SetSurfacePrototype(surface_prototypes::DriverPrototype(surface_prototypes::kDirect3D9, 5), nullptr);
    ExitSurfaceThread();
  }
  // Update rectangles aren't cleared here, so a test can still count what the frames added.
  void Frame() {
    EraseSprites(window_);
    CommitSprites(window_);
    DrawSprites(window_);
  }
  // The pixels 1 to 4 all differ from the colour key 0, and the 2 x 2 size is the one seen in the
  // blit lines.
  int32_t Image() {
    const uint32_t pixels[4] = {1, 2, 3, 4};
    return AddImage(context_, 2, 2, 0, 0, 0, 0, 0, 0, pixels, nullptr);
  }

  cSurfaceHandle prototype_;
  cSurfaceHandle* surface_ = nullptr;
  AppWindow* window_ = nullptr;
};

// Nothing changes between the two frames, so the log must hold the same two lines twice: drawing
// doesn't depend on a sprite having changed. The clipped and the hidden sprite leave no line.
TEST_F(SpriteDriver, EveryVisibleSpriteIsDrawnEachFrameWithoutUpdateRectangles) {
  const int32_t image = Image();
  Sprite* a = CreateSprite(window_, 4, 5, image, 0, 0, 0, kSpriteKept, 0);
  Sprite* b = CreateSprite(window_, 20, 21, image, 0, 0, 0, 0, 0);
  CreateSprite(window_, 100, 5, image, 0, 0, 0, 0, 0);  // outside the clip rectangle
  Sprite* hidden = CreateSprite(window_, 8, 8, image, 0, 0, 0, 0, 0);
  ShowSprite(window_, hidden, 0);
  // The log shows effect 3 without the high bits, and flags 17 where the plain sprites of the next
  // test have 16.
  SetSpriteEffect(window_, b, 0x30000003, 77);  // keyed, border, effect 3
  // A scaled and turned sprite reaches BlitExHook instead of BlitHook; 2 is logged as the scale, 1
  // as the quality and 30 as the angle.
  SetSpriteTransform(window_, a, 4, 5, image, 2, 2, 1, 30, 0);
  // Drops whatever the setup calls above may have added, so the count checked below comes from the
  // two frames alone.
  ClearUpdateRects(window_);
  Frame();
  Frame();
  const std::vector<std::string> once = {"9: blitex 4,5 scale 2 angle 30 quality 1",
                                         "9: blit 11 20,21 2x2 mode 1 effect 3 77 flags 17"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(g_log, twice);
  EXPECT_EQ(GetUpdateRectList(window_)->count, 0);
  EXPECT_EQ(a->flags & (kSpriteChanged | kSpriteOverlapRedraw), 0u);
  EXPECT_EQ(a->saved_rect.left, -1);  // nothing is saved on driver surfaces

  // Erasing only carries out removals.
  RemoveSprite(window_, b);
  // Emptied after the removal, so the check that follows covers EraseSprites alone.
  g_log.clear();
  EraseSprites(window_);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(GetFirstSprite(window_, -1, 0), a);
  // The sprite at 20,21 was made between these two and is now gone from the list, while the one at
  // x 100 stays in it although it is never drawn.
  EXPECT_EQ(GetNextSprite(window_, a, 0)->shown.x, 100);
}

// Layer 0 is drawn straight to the window surface and layer 2 through the layer surface, while
// layers 1 and 3 leave no line. Within layer 2 the sprite at 4,4 comes first although it was made
// later, because of its kSpriteBackgroundKind flag.
TEST_F(SpriteDriver, LayersAreSkippedOrComposedAsTheirRecordsSay) {
  const int32_t image = Image();
  CreateSprite(window_, 1, 1, image, 0, 0, 0, 0, 0);
  CreateSprite(window_, 2, 2, image, 1, 0, 0, 0, 0);
  CreateSprite(window_, 3, 3, image, 2, 0, 0, 0, 0);
  CreateSprite(window_, 4, 4, image, 2, 0, 0, kSpriteBackgroundKind, 0);  // the same layer
  CreateSprite(window_, 5, 5, image, 3, 0, 0, 0, 0);
  SetLayerCount(window_, 4);
  SetLayerEffect(window_, 1, 1, 128, 0);                      // skipped
  SetLayerEffect(window_, 2, 0x1000, 0x80FFFFFF, 0);          // blended: composed
  SetLayerEffect(window_, 3, 0x1000, 0x00FFFFFF, 0);          // no alpha: skipped
  Frame();
  // hook76 and hook77 enclose the drawing on the layer surface, which is then blitted whole,
  // 64x64, to the window surface. The layer's effect goes with that one blit: 0x1000 is 4096 and
  // 0x80FFFFFF is 2164260863.
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "9: blit 11 1,1 2x2 mode 1 effect 0 0 flags 16",
                       "10: hook76 1 0",
                       "10: blit 11 4,4 2x2 mode 1 effect 0 0 flags 16",
                       "10: blit 11 3,3 2x2 mode 1 effect 0 0 flags 16",
                       "10: hook77",
                       "9: blit 10 0,0 64x64 mode 1 effect 4096 2164260863 flags 0",
                   }));
  // Drawn straight onto the window surface, whatever its effect.
  SetLayerEffect(window_, 2, 0x1000, 0x80FFFFFF, 1);
  // With the last argument 1, the three lines are the sprites at 1,1, 4,4 and 3,3. The layer
  // surface's hooks and its final blit are gone, and the sprite's own line shows effect 0.
  g_log.clear();
  Frame();
  EXPECT_EQ(g_log.size(), 3u);
  EXPECT_EQ(g_log[1], "9: blit 11 4,4 2x2 mode 1 effect 0 0 flags 16");
}

}  // namespace
