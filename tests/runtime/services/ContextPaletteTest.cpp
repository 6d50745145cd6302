// The palette of an application context and its 8-bit back buffer.
#include "runtime/services/ContextPalette.h"

#include <gtest/gtest.h>

#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/surface/BufferSurface.h"

namespace korvex {
namespace {

TEST(ContextPaletteTest, ContextPaletteAndItsBackBuffer) {
  AppContext context{};
  RegisterPaletteThread();
  cBufferSurface* back = new cBufferSurface();
  back->SetDepth(8);
  context.back_buffer = back;
  context.mode_word = 3;

  SetDisplayPalette(&context, nullptr, nullptr);  // the default palette
  SharedPalette* first = context.palette;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(back->palette, first);
  EXPECT_EQ(context.black_substitute, first->black_substitute);
  // The default palette as it stands (the screen's colours may have changed
  // its ends).
  LogPalette256 defaults{};
  GetDefaultPalette(reinterpret_cast<platform::LOGPALETTE*>(&defaults), 3, nullptr);
  const platform::PALETTEENTRY last = defaults.palPalEntry[255];
  EXPECT_EQ(GetModePaletteEntry(&context, 3, 255), uint32_t(last.peRed | last.peGreen << 8 | last.peBlue << 16));

  // From a handle: its first 256 entries.
  LogPalette256 grey{};
  grey.palVersion = 0x300;
  grey.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) grey.palPalEntry[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  platform::HPALETTE handle = platform::CreatePalette(reinterpret_cast<platform::LOGPALETTE*>(&grey));
  EXPECT_EQ(SetContextPaletteHandle(&context, handle), 1);
  SharedPalette* from_handle = context.palette;
  EXPECT_NE(from_handle, first);
  EXPECT_EQ(from_handle->handle, handle);
  EXPECT_EQ(from_handle->black_substitute, 1);
  EXPECT_EQ(back->palette, from_handle);
  EXPECT_EQ(SetContextPaletteHandle(&context, handle), 1);  // same handle: nothing
  EXPECT_EQ(context.palette, from_handle);

  // A given palette; giving the current one again changes nothing.
  SetContextPalette(&context, nullptr, first);
  EXPECT_EQ(context.palette, first);
  const int32_t refs = first->refs;
  SetContextPalette(&context, nullptr, first);
  EXPECT_EQ(first->refs, refs);
  context.mode_word = 4;
  EXPECT_EQ(SetContextPaletteHandle(&context, nullptr), 4);

  back->Delete();
  context.back_buffer = nullptr;
  ReleasePalette(context.palette);
  context.palette = nullptr;
  UnregisterPaletteThread();
}

}  // namespace
}  // namespace korvex
