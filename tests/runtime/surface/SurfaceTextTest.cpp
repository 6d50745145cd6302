// Text on surfaces: the direct path against the temporary one, effects
// decoded, the key colour, monochrome glyphs, measuring, and the DC's state.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/DCSurface.h"
#include "runtime/surface/DIBSectionSurface.h"
#include "runtime/surface/EffectEx.h"
#include "runtime/surface/SurfaceLayer.h"

namespace {

using platform::RGB;

constexpr uint32_t kInk = RGB(0, 0, 200);
constexpr uint32_t kWhite = RGB(255, 255, 255);
constexpr int32_t kW = 80, kH = 24;

struct Deleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using Surface = std::unique_ptr<cSurfaceImplementation, Deleter>;

platform::HFONT Font(platform::BYTE quality) {
  platform::LOGFONTW f{};
  f.lfHeight = -16;
  f.lfWeight = 400;
  f.lfQuality = quality;
  return platform::CreateFontIndirectW(&f);
}

class SurfaceText : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSurfaceThread();
    std::unique_ptr<cDIBSectionSurface> prototype(new cDIBSectionSurface);
    prototype->SetDepthAndPalette(32);
    surface_.reset(prototype->Create(kW, kH));
    ASSERT_NE(surface_, nullptr);
    Fill(kWhite);
    mono_ = Font(platform::NONANTIALIASED_QUALITY);
    smooth_ = Font(0);
  }
  void TearDown() override {
    surface_.reset();
    platform::DeleteObject(mono_);
    platform::DeleteObject(smooth_);
    ExitSurfaceThread();
  }
  void Fill(uint32_t colour) { surface_->FillRectColor(0, 0, kW, kH, colour); }
  uint32_t At(int x, int y) {
    uint32_t c = 0;
    surface_->GetPixelColor(x, y, &c);
    return c & 0xFFFFFF;
  }
  // Pixels that differ from `background`.
  std::set<std::pair<int, int>> Changed(uint32_t background) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (At(x, y) != background) out.emplace(x, y);
    return out;
  }
  std::set<uint32_t> Colours() {
    std::set<uint32_t> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out.insert(At(x, y));
    return out;
  }
  int32_t TextOut(platform::HFONT font, int32_t effect, uintptr_t parameter, uint32_t flags,
                  const platform::RECT* clip) {
    return surface_->TextOutW(reinterpret_cast<uintptr_t>(u"Text"), 4, 4, 2, 0, reinterpret_cast<uintptr_t>(clip),
                              kInk, reinterpret_cast<uintptr_t>(font), 0, uintptr_t(effect), parameter, flags);
  }
  int32_t DrawText(const char16_t* text, platform::RECT* rect, uint32_t format, uint32_t colour,
                   platform::HFONT font, int32_t effect, uintptr_t parameter, uint32_t flags) {
    return surface_->DrawTextW(reinterpret_cast<uintptr_t>(text), uintptr_t(-1), reinterpret_cast<uintptr_t>(rect),
                               format, colour, reinterpret_cast<uintptr_t>(font), 0, uintptr_t(effect), parameter,
                               flags, 0, 0, 0);
  }
  Surface surface_;
  platform::HFONT mono_ = nullptr, smooth_ = nullptr;
};

const platform::RECT kClip{0, 0, kW, kH};

// Effects that draw nothing or are refused touch no pixel; the plain case
// draws the glyphs in the text colour.
TEST_F(SurfaceText, EffectsDecodedBeforeDrawing) {
  struct Case {
    const char* name;
    int32_t effect;
    uintptr_t parameter;
    int32_t result;
    bool draws;
  } cases[] = {
      {"plain", 0, 0, 1, true},
      {"alpha bit, alpha 0", 0x1000, 0x00FFFFFF, 1, false},
      {"effect 1, parameter 128", 1, 128, 1, false},
      {"effect 14", 14, 0, 0, false},
      {"effect 15 with the alpha bit", 0x100F, 0xFF000000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(kWhite);
    const size_t objects = platform::BitmapAndDCCount();
    EXPECT_EQ(TextOut(mono_, c.effect, c.parameter, 0, &kClip), c.result);
    EXPECT_EQ(!Changed(kWhite).empty(), c.draws);
    EXPECT_EQ(platform::BitmapAndDCCount(), objects);
    if (c.draws) {
      EXPECT_EQ(Colours(), (std::set<uint32_t>{kWhite, kInk}));
    }
  }
  // A negative length draws nothing.
  Fill(kWhite);
  EXPECT_EQ(surface_->TextOutW(reinterpret_cast<uintptr_t>(u"Text"), uintptr_t(-1), 4, 2, 0, 0, kInk, 0, 0, 0, 0, 0),
            0);
  EXPECT_TRUE(Changed(kWhite).empty());
  // Memory surfaces give no DC: nothing drawn.
  cBufferSurface prototype;
  prototype.SetDepthAndPalette(32);
  Surface memory(prototype.Create(kW, kH));
  EXPECT_EQ(memory->TextOutW(reinterpret_cast<uintptr_t>(u"Text"), 4, 4, 2, 0, 0, kInk, 0, 0, 0, 0, 0), 0);
  // Nor do window-DC surfaces take text.
  Surface window(NewDCSurface(platform::CreateScreenAreaDC(platform::POINT{0, 0}, platform::RECT{0, 0, 10, 10})));
  EXPECT_EQ(window->TextOutW(reinterpret_cast<uintptr_t>(u"Text"), 4, 0, 0, 0, 0, kInk, 0, 0, 0, 0, 0), 0);
}

// Through the temporary surface only pixels under the glyphs change, blended
// half way, and a background already of the key colour stays.
TEST_F(SurfaceText, TemporaryPathChangesOnlyGlyphPixels) {
  ASSERT_EQ(TextOut(mono_, 0, 0, 0, &kClip), 1);
  const auto glyphs = Changed(kWhite);
  ASSERT_FALSE(glyphs.empty());

  const uint32_t key = ~kInk & 0xFFFFFF;
  Fill(key);
  EXPECT_EQ(TextOut(mono_, 1, 64, 0, &kClip), 1);
  const auto blended = Changed(key);
  EXPECT_EQ(blended, glyphs);
  const uint32_t sample = At(blended.begin()->first, blended.begin()->second);
  EXPECT_NE(sample, kInk);
  EXPECT_NE(sample, key);

  // A null clip rectangle bounds the temporary by the whole surface.
  Fill(kWhite);
  EXPECT_EQ(TextOut(mono_, 1, 64, 0, nullptr), 1);
  EXPECT_EQ(Changed(kWhite), glyphs);
  // An empty clip rectangle makes no temporary and draws nothing.
  Fill(kWhite);
  const platform::RECT empty{5, 5, 5, 20};
  EXPECT_EQ(TextOut(mono_, 1, 64, 0, &empty), 0);
  EXPECT_TRUE(Changed(kWhite).empty());
}

// DrawText through the temporary draws its font monochrome (no edge blends
// with the key); directly the same font blends its edges.
TEST_F(SurfaceText, TemporaryDrawTextUsesMonochromeGlyphs) {
  platform::RECT rect{0, 0, kW, kH};
  EXPECT_GT(DrawText(u"Smooth", &rect, 0, 0, smooth_, 0, 0, 0), 0);
  EXPECT_GT(Colours().size(), 2u);
  Fill(kWhite);
  // Black text (key colour 8) at full alpha.
  EXPECT_GT(DrawText(u"Smooth", &rect, 0, 0, smooth_, 0x1000, 0xFF000000, 0), 0);
  EXPECT_EQ(Colours(), (std::set<uint32_t>{kWhite, 0}));
  // The caller's font keeps its quality.
  platform::LOGFONTW record;
  platform::GetObjectW(smooth_, sizeof record, &record);
  EXPECT_EQ(record.lfQuality, 0);
}

TEST_F(SurfaceText, DrawTextRectangles) {
  const size_t objects = platform::BitmapAndDCCount();
  platform::RECT rect{2, 3, 4, 4};
  // DT_CALCRECT measures only, whatever the effect.
  const int32_t height = DrawText(u"Measure", &rect, platform::DT_CALCRECT, kInk, mono_, 3, 0, 0);
  EXPECT_GT(height, 10);
  EXPECT_EQ(rect.bottom, 3 + height);
  EXPECT_GT(rect.right, 40);
  EXPECT_TRUE(Changed(kWhite).empty());
  EXPECT_EQ(DrawText(u"Measure", nullptr, 0, kInk, mono_, 0, 0, 0), 0);
  platform::RECT empty{10, 10, 10, 20};
  EXPECT_EQ(DrawText(u"Measure", &empty, 0, kInk, mono_, 3, 0, 0), 0);
  EXPECT_TRUE(Changed(kWhite).empty());
  EXPECT_EQ(platform::BitmapAndDCCount(), objects);
}

// An effect object lends its colour's alpha: 0 draws nothing, 255 (or no
// object) draws plainly, anything between blends like effect 1 with
// 127 - alpha / 2; DrawText decodes it the same way.
TEST_F(SurfaceText, EffectObjectsDrawWithTheirAlpha) {
  const uint32_t key = ~kInk & 0xFFFFFF;
  auto pixels = [&] {
    std::vector<uint32_t> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out.push_back(At(x, y));
    return out;
  };
  // A background of the key colour shows which pixels came through the temporary.
  Fill(key);
  ASSERT_EQ(TextOut(mono_, 0, 0, 0, &kClip), 1);
  const auto plain = pixels();
  Fill(key);
  ASSERT_EQ(TextOut(mono_, 1, 127 - 0x90 / 2, 0, &kClip), 1);
  const auto half = pixels();
  ASSERT_NE(half, plain);

  CEffectEx object;
  struct Case {
    const char* name;
    uint32_t colour;
    const CEffectEx* effect;
    int32_t result;
    const std::vector<uint32_t>* expected;  // null: nothing drawn
  } cases[] = {
      {"alpha 0", 0x00FFFFFF, &object, 1, nullptr},
      {"alpha 255", 0xFF000000, &object, 1, &plain},
      {"no object", 0, nullptr, 1, &plain},
      {"alpha 0x90", 0x90123456, &object, 1, &half},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object.color = c.colour;
    Fill(key);
    EXPECT_EQ(TextOut(mono_, 13, reinterpret_cast<uintptr_t>(c.effect), 0, &kClip), c.result);
    if (c.expected) {
      EXPECT_EQ(pixels(), *c.expected);
    } else {
      EXPECT_TRUE(Changed(key).empty());
    }
  }

  // DrawText: half blended through the temporary, so never the ink itself.
  object.color = 0x80000000;
  Fill(kWhite);
  platform::RECT rect{0, 0, kW, kH};
  EXPECT_GT(DrawText(u"Text", &rect, 0, kInk, mono_, 13, reinterpret_cast<uintptr_t>(&object), 0), 0);
  const auto colours = Colours();
  EXPECT_GT(colours.size(), 1u);
  EXPECT_EQ(colours.count(kInk), 0u);
}

// The narrow form converts its text; both forms draw the same pixels.
TEST_F(SurfaceText, NarrowAndWideFormsAgree) {
  surface_->TextOutW(reinterpret_cast<uintptr_t>(u"d\u00e9j\u00e0"), 4, 2, 2, 0, 0, kInk,
                     reinterpret_cast<uintptr_t>(mono_), 0, 0, 0, 0);
  const auto wide = Changed(kWhite);
  Fill(kWhite);
  const char* narrow = "d\xC3\xA9j\xC3\xA0";
  surface_->TextOutA(reinterpret_cast<uintptr_t>(narrow), 6, 2, 2, 0, 0, kInk, reinterpret_cast<uintptr_t>(mono_), 0,
                     0, 0, 0);
  EXPECT_EQ(Changed(kWhite), wide);
  EXPECT_FALSE(wide.empty());
}

// The DC keeps its own alignment, colour, background mode and font.
TEST_F(SurfaceText, DirectPathRestoresTheDC) {
  std::unique_ptr<cDIBSectionSurface> prototype(new cDIBDCSurface);
  prototype->SetDepthAndPalette(32);
  Surface kept(prototype->Create(kW, kH));
  platform::HDC dc = kept->GetDC();
  platform::SetTextAlign(dc, platform::TA_BASELINE);
  platform::SetTextColor(dc, RGB(1, 2, 3));
  platform::SetBkMode(dc, platform::OPAQUE);
  const platform::HGDIOBJ font = platform::GetCurrentObject(dc, platform::OBJ_FONT);
  EXPECT_EQ(kept->TextOutW(reinterpret_cast<uintptr_t>(u"x"), 1, 0, 0, platform::TA_RIGHT, 0, kInk,
                           reinterpret_cast<uintptr_t>(mono_), 0, 0, 0, 0),
            1);
  EXPECT_EQ(platform::GetTextAlign(dc), platform::TA_BASELINE);
  EXPECT_EQ(platform::SetTextColor(dc, 0), RGB(1, 2, 3));
  EXPECT_EQ(platform::GetBkMode(dc), platform::OPAQUE);
  EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_FONT), font);
}

}  // namespace
