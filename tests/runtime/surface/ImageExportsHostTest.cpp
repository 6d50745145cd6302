// Image bank, effect object and bitmap-size exports through the library's
// ordinal table, as the host calls them.
#include <gtest/gtest.h>

#include "KorvexHost.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/ImageBank.h"

namespace {

TEST(ImageExportsHostTest, ImagesEffectsAndSizesByOrdinal) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  auto add = host.Get<decltype(korvex_ord_162)>(162);
  auto info = host.Get<decltype(korvex_ord_153)>(153);
  auto remove = host.Get<decltype(korvex_ord_163)>(163);
  auto free_bank = host.Get<decltype(korvex_ord_5)>(5);
  // Checked before any call, since an ordinal that did not resolve would be called through a null
  // pointer.
  ASSERT_TRUE(add && info && remove && free_bank);

  AppContext context{};
  context.mode_word = 8;
  const uint32_t pixels[2] = {0x00FF00FF, 0x00123456};
  EXPECT_EQ(add(nullptr, 2, 1, 0, 0, 0, 0, 0, 0, pixels, nullptr), 0);
  // Flag 0x20 asks for sharing, so the identical call below returns the same number and raises the
  // count to 2.
  const int32_t n = add(&context, 2, 1, 1, 2, 3, 4, 0x00FF00FF, 0x20, pixels, nullptr);
  ASSERT_NE(n, 0);
  EXPECT_EQ(add(&context, 2, 1, 1, 2, 3, 4, 0x00FF00FF, 0x20, pixels, nullptr), n);
  ImageInfo out{};
  ASSERT_EQ(info(&context, n, &out), 1);
  EXPECT_EQ(out.refs, 2u);
  EXPECT_EQ(out.actionY, 4);
  EXPECT_EQ(remove(&context, n), 1);
  // One reference is still held after the removal, and this plain record has no destructor to free
  // its bank.
  free_bank(&context, 0);

  EXPECT_EQ(host.Get<decltype(korvex_ord_166)>(166)(3, 2, 0x1004), 32u);
  // Ten 24-bit pixels take 30 bytes, padded to 32; three rows and a 40-byte header give 136.
  EXPECT_EQ(host.Get<decltype(korvex_ord_490)>(490)(10, 3, 24), 136u);
  EXPECT_EQ(host.Get<decltype(korvex_ord_914)>(914)(nullptr, nullptr, 0, 0, 0, 0, 1, 1), 0);
  auto create_icon = host.Get<decltype(korvex_ord_383)>(383);
  ASSERT_NE(create_icon, nullptr);
  EXPECT_EQ(create_icon(nullptr, 0, 0, 0, nullptr), nullptr);

  CEffectEx* effect = host.Get<decltype(korvex_ord_927)>(927)();
  ASSERT_NE(effect, nullptr);
  // Names are separated by zero bytes, and the literal's own terminator adds the empty string that
  // ends the list. "beta" is found at index 1 whatever its case.
  static const char kNames[] = "Alpha\0Beta\0";
  EXPECT_EQ(host.Get<decltype(korvex_ord_913)>(913)(effect, 0, 0, 0, 2, kNames, nullptr), 1);
  EXPECT_EQ(host.Get<decltype(korvex_ord_894)>(894)(effect, "beta"), 1);
  host.Get<decltype(korvex_ord_866)>(866)(effect);
  // Deleting null must be accepted.
  host.Get<decltype(korvex_ord_866)>(866)(nullptr);
}

}  // namespace
