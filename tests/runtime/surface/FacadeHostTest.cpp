// The surface facade as a host drives it: libkorvex.so loaded with dlopen,
// built as the suite builds it (optimised), handles in the host's storage.
#include <gtest/gtest.h>

#include <string>

#include "KorvexHost.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;

namespace {

// A handle record in the host's storage, constructed through 264.
struct Storage {
  alignas(8) unsigned char bytes[24];
  cSurfaceHandle* get() { return reinterpret_cast<cSurfaceHandle*>(bytes); }
};

class FacadeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.loaded());
    ASSERT_EQ(Call<decltype(korvex_ord_172)>(172)(&dibSection_, 32, 1, 0), 1);
  }

  template <typename Function>
  Function* Call(uint32_t ordinal) {
    Function* f = host_.Get<Function>(ordinal);
    EXPECT_NE(f, nullptr) << ordinal;
    return f;
  }

  // A 32-bit DIB-section surface of w x h in `storage`.
  void Make(Storage& storage, int32_t w, int32_t h) {
    Call<decltype(korvex_ord_264)>(264)(storage.get());
    ASSERT_NE(Call<decltype(korvex_ord_372)>(372)(storage.get(), w, h, dibSection_), nullptr);
  }

  KorvexHost host_;
  cSurfaceHandle* dibSection_ = nullptr;
};

// After the destructor the host's record holds the error surface: it answers
// as an empty handle, and a second destructor frees nothing.
TEST_F(FacadeHost, DestroyedHandleIsLeftOnTheErrorSurface) {
  Storage handle, other;
  Make(handle, 4, 4);
  Make(other, 4, 4);
  auto is_valid = Call<decltype(korvex_ord_610)>(610);
  auto destroy = Call<decltype(korvex_ord_286)>(286);
  ASSERT_EQ(is_valid(handle.get()), 1);
  destroy(handle.get());
  EXPECT_EQ(is_valid(handle.get()), 0);
  destroy(handle.get());
  EXPECT_EQ(is_valid(handle.get()), 0);

  cSurfaceHandle* h = handle.get();
  uint32_t value = 7;
  EXPECT_EQ(Call<decltype(korvex_ord_585)>(585)(h), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_553)>(553)(h, 0, 0, &value), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_441)>(441)(h, 0, 0, 4, 4, 1), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_343)>(343)(h, other.get(), 0, 0, 0, 0, 4, 4, 0, 0, 0, 0), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_343)>(343)(other.get(), h, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_620)>(620)(h), nullptr);
  EXPECT_EQ(Call<decltype(korvex_ord_484)>(484)(h), nullptr);
  EXPECT_EQ(Call<decltype(korvex_ord_1014)>(1014)(h), h);
  Call<decltype(korvex_ord_401)>(401)(h);
  EXPECT_EQ(Call<decltype(korvex_ord_387)>(387)(h), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_308)>(308)(other.get(), h), other.get());  // copying nothing empties
  EXPECT_EQ(is_valid(other.get()), 0);

  // The record takes a new surface like a fresh one.
  ASSERT_NE(Call<decltype(korvex_ord_372)>(372)(h, 2, 3, dibSection_), nullptr);
  EXPECT_EQ(Call<decltype(korvex_ord_520)>(520)(h), 3);
  destroy(h);
  destroy(other.get());
}

// A pointer array destroyed by the host is left empty: a second destroy
// frees nothing.
TEST_F(FacadeHost, DestroyedPointerArrayIsLeftEmpty) {
  alignas(8) unsigned char array[16];
  auto* pa = reinterpret_cast<PtrArrayEx*>(array);
  ASSERT_EQ(Call<decltype(korvex_ord_188)>(188)(pa), pa);
  int a = 1;
  EXPECT_EQ(Call<decltype(korvex_ord_328)>(328)(pa, &a), 0);
  EXPECT_EQ(Call<decltype(korvex_ord_328)>(328)(pa, &a), 1);
  for (uint32_t ordinal : {265u, 1084u, 1085u, 1093u}) {
    Call<decltype(korvex_ord_265)>(ordinal)(pa);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(array), 0) << ordinal;
    EXPECT_EQ(Call<decltype(korvex_ord_352)>(352)(pa, 0), nullptr) << ordinal;
  }
}

// Colours of the first row of an 8 x 1 surface, '#' where `colour` is.
std::string Row(KorvexHost& host, cSurfaceHandle* h, uint32_t colour) {
  std::string row;
  for (int32_t x = 0; x < 8; ++x) row += host.Get<decltype(korvex_ord_556)>(556)(h, x, 0) == colour ? '#' : '.';
  return row;
}

// 731 limits a DC drawn in handle coordinates to the clip rectangle and gives
// back the DC's own clip region, which 694 restores and deletes.
TEST_F(FacadeHost, ClipRegionsLimitTheSurfaceDCAndComeBack) {
  Storage handle;
  Make(handle, 8, 1);
  cSurfaceHandle* h = handle.get();
  Call<decltype(korvex_ord_736)>(736)(h, 10, 0);          // origin (10, 0)
  Call<decltype(korvex_ord_724)>(724)(h, 12, 0, 3, 1);    // pixels 2 to 4
  HDC dc = Call<decltype(korvex_ord_484)>(484)(h);
  ASSERT_NE(dc, nullptr);
  SetWindowOrgEx(dc, 10, 0, nullptr);  // the host draws in handle coordinates
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT all{0, 0, 100, 1};

  HRGN none = Call<decltype(korvex_ord_731)>(731)(h, dc);
  EXPECT_EQ(none, nullptr);  // the DC had no clip region
  FillRect(dc, &all, red);
  EXPECT_EQ(Row(host_, h, 0x0000FF), "..###...");
  Call<decltype(korvex_ord_694)>(694)(dc, none);
  FillRect(dc, &all, blue);
  EXPECT_EQ(Row(host_, h, 0xFF0000), "########");

  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  IntersectClipRect(dc, 13, 0, 100, 1);  // a clip of the host's own: pixels 3 and on
  const int objects = GdiObjectCount();
  HRGN saved = Call<decltype(korvex_ord_731)>(731)(h, dc);
  ASSERT_NE(saved, nullptr);
  FillRect(dc, &all, red);
  EXPECT_EQ(Row(host_, h, 0x0000FF), "...##...");
  Call<decltype(korvex_ord_694)>(694)(dc, saved);
  EXPECT_EQ(GdiObjectCount(), objects);  // the region is gone
  FillRect(dc, &all, blue);
  EXPECT_EQ(Row(host_, h, 0xFF0000), "...#####");

  SetWindowOrgEx(dc, 0, 0, nullptr);
  Call<decltype(korvex_ord_682)>(682)(h, dc);
  DeleteObject(red);
  DeleteObject(green);
  DeleteObject(blue);
  Call<decltype(korvex_ord_286)>(286)(h);
}

}  // namespace
