// Image bank storage: byte-run packing, image sizes, adding images every way
// (each must give the pixels of its plain source), sharing, deletion with
// masks, image surfaces over entries and the cache of driver copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/clock/Clock.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/surface/BitmapFiles.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/ImageSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "case_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `packed` is the exact expected stream, its closing zero included. `input` may end in part of a
// pixel, which the packer drops, so the round trip is compared against whole pixels.
struct PackCase {
  const char* name;
  uint32_t depth_flags;
  Bytes input;
  Bytes packed;
};

Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }

class PackRunsTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackRunsTest, PacksAndUnpacks) {
  const PackCase& c = GetParam();
  // Sixteen spare bytes let a stream that is slightly too long show up as a mismatch after the
  // resize instead of running past the buffer.
  Bytes out(c.packed.size() + 16, 0xEE);
  const uint32_t n = korvex::PackRuns(out.data(), c.input.data(), uint32_t(c.input.size()), c.depth_flags);
  out.resize(n);
  EXPECT_EQ(out, c.packed);
  // The size query must agree with what packing really wrote, because other tests here allocate
  // their output by it and leave no slack.
  EXPECT_EQ(korvex::PackedRunsSize(c.input.data(), uint32_t(c.input.size()), c.depth_flags), n);
  const int32_t s = korvex::RunPixelBytes(c.depth_flags);
  // Bytes that belong to whole pixels: 7 bytes of 3-byte pixels give 6. A pixel size of 0 (no
  // depth flag) would divide by zero, hence the separate case, which expects nothing back.
  const size_t whole = s ? c.input.size() / size_t(s) * size_t(s) : 0;
  Bytes back(whole);
  ASSERT_EQ(korvex::UnpackRuns(back.data(), back.size(), out.data(), out.size(), c.depth_flags), int64_t(whole));
  EXPECT_EQ(back, Bytes(c.input.begin(), c.input.begin() + ptrdiff_t(whole)));
}

// 300 equal bytes as runs of at most 127: 127 + 127 + 46, with 0x2E being 46, then the terminator.
Bytes Run300() {
  return {0x7F, 0x42, 0x7F, 0x42, 0x2E, 0x42, 0x00};
}

// A count byte of 1 to 127 repeats the next pixel, a byte with the high bit set announces that
// many literal pixels in its low seven bits, and 0 ends the stream. In the first case 5,5,5
// becomes {3, 5}, the pair 7,8 becomes {0x82, 7, 8}, and four nines become {4, 9}. With two-byte
// pixels the third case reads as the words 5,5 / 5,7 / 8,9 / 9,9 / 9,9, so three literals are
// followed by a run of two.
INSTANTIATE_TEST_SUITE_P(
    Examples, PackRunsTest,
    testing::Values(
        PackCase{"LiteralStopsBeforeThreeEqual", 1, {5, 5, 5, 7, 8, 9, 9, 9, 9}, {3, 5, 0x82, 7, 8, 4, 9, 0}},
        PackCase{"TwoEqualBytesStayInALiteral", 1, {1, 2, 1, 2, 2, 3}, {0x86, 1, 2, 1, 2, 2, 3, 0}},
        PackCase{"TwoEqualWordsEndALiteral", 2, {5, 5, 5, 7, 8, 9, 9, 9, 9, 9},
                 {0x83, 5, 5, 5, 7, 8, 9, 2, 9, 9, 0}},
        PackCase{"LongRunSplitsAt127", 1, Repeat(300, 0x42), Run300()},
        PackCase{"ThreeBytePixelsIgnoreTheRemainder", 4 | 2 | 1, {1, 2, 3, 1, 2, 3, 9}, {2, 1, 2, 3, 0}},
        PackCase{"NoDepthFlagIsJustTheTerminator", 0, {1, 2, 3}, {0}}),
    CaseName());

TEST(UnpackRunsTest, EmptyLiteralAndHostileStreams) {
  // 0x80 announces a literal of zero pixels, which must be stepped over; the run of two sevens
  // after it gives the 2 bytes returned.
  const Bytes empty_literal = {0x80, 0x02, 0x07, 0x00};
  Bytes out(4, 0);
  EXPECT_EQ(korvex::UnpackRuns(out.data(), out.size(), empty_literal.data(), empty_literal.size(), 1), 2);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 7);
  // A run of 127 bytes aimed at a 4-byte buffer; the answer must be -1, not a shortened result.
  const Bytes too_long = {0x7F, 0x01, 0x00};
  EXPECT_EQ(korvex::UnpackRuns(out.data(), out.size(), too_long.data(), too_long.size(), 1), -1);
  // Five literal bytes for four bytes of room, so the bound is tested by a single byte.
  const Bytes literal_too_long = {0x85, 1, 2, 3, 4, 5, 0};
  EXPECT_EQ(korvex::UnpackRuns(out.data(), out.size(), literal_too_long.data(), literal_too_long.size(), 1), -1);
  // The two pixels fit, but the stream ends without its zero, and that alone makes it an error.
  const Bytes unterminated = {0x02, 0x01};
  EXPECT_EQ(korvex::UnpackRuns(out.data(), out.size(), unterminated.data(), unterminated.size(), 1), -1);
}

TEST(PackRunsTest, RandomRoundTripsPerPixelSize) {
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (uint32_t flags : {1u, 2u, 4u}) {
    const size_t s = size_t(korvex::RunPixelBytes(flags));
    for (int round = 0; round < 40; ++round) {
      Bytes in;
      const size_t pixels = rng() % 700;
      while (in.size() < pixels * s) {
        Bytes pixel(s);
        // Three possible values per byte make neighbouring pixels equal by chance, which mixes
        // short repeats into the literals.
        for (auto& b : pixel) b = uint8_t(rng() % 3);
        // About one pixel in three is repeated up to 199 times, enough to pass the 127 limit of a
        // single run. A repeat of 0 adds nothing and the outer loop draws again; the inner
        // condition stops at a whole number of pixels.
        const size_t repeat = rng() % 3 == 0 ? rng() % 200 : 1;
        for (size_t k = 0; k < repeat && in.size() < pixels * s; ++k) in.insert(in.end(), pixel.begin(), pixel.end());
      }
      const uint32_t size = korvex::PackedRunsSize(in.data(), uint32_t(in.size()), flags);
      Bytes packed(size);
      // The buffer holds exactly the queried size, so the two functions must agree to the byte.
      ASSERT_EQ(korvex::PackRuns(packed.data(), in.data(), uint32_t(in.size()), flags), size);
      Bytes back(in.size());
      ASSERT_EQ(korvex::UnpackRuns(back.data(), back.size(), packed.data(), packed.size(), flags), int64_t(in.size()));
      EXPECT_EQ(back, in) << "pixel size " << s;
    }
  }
}

TEST(ImageSizesTest, DataSizesAndChecksum) {
  struct Row {
    int32_t w, h;
    uint32_t flags, bytes;
  };
  // Rows are padded before they are multiplied by the height: 5 x 3 in mode 3 takes 6 bytes a row,
  // 18 in all. Flag 0x1000 adds a plane whose width is raised to a multiple of 4, so 3 x 2 in mode
  // 4 grows from 24 to 24 + 4 * 2 = 32. A width of 0x10005 counts as 5, its low 16 bits.
  const Row rows[] = {{3, 2, 4, 24},  {3, 2, 0x1004, 32}, {5, 3, 3, 18}, {5, 1, 6, 10},
                      {5, 1, 8, 20},  {0x10005, 1, 8, 20}, {5, 1, 0x1003, 14}, {5, 2, 1, 2}};
  for (const Row& r : rows) EXPECT_EQ(korvex::GetImageDataSize(r.w, r.h, r.flags), r.bytes) << r.w << " " << r.flags;
  // 0x0556 is 1366 = 8 * 97 + 4 * 98 + 2 * 99, so the order of the bytes matters and not just
  // their sum.
  EXPECT_EQ(korvex::ComputeChecksum16("abc", 3), 0x0556u);
}

// A context made by hand: mode, no palette; frees its banks.
struct Context {
  AppContext record{};
  explicit Context(uint16_t mode) { record.mode_word = mode; }
  // Pointers obtained through Entry() must not be used after this. A palette put into the record
  // is not released here; the test that sets one has to do it.
  ~Context() { korvex::FreeBank(&record, 0); }
  AppContext* get() { return &record; }
};

// The cast fits only entries of the image bank. A number with no entry gives null, so callers
// check the result of AddImage before they dereference this.
ImageEntry* Entry(AppContext* context, int32_t n) {
  return reinterpret_cast<ImageEntry*>(korvex::GetBankEntry(context, korvex::kBankImages, n));
}

constexpr uint32_t kKey = 0x00FF00FF;  // transparent colour of the fixtures (magenta)

// 32-bit pixels: a magenta frame around a few colours, the top row partly opaque.
//   M M A A M M M
//   M B B B B C M
//   M M M M M M M
Bytes Sprite32(int32_t w, int32_t h, uint32_t seed) {
  // Pixels are drawn independently: about one in three is magenta, the others are 0 to 3 times
  // 0x00402010, black included. The same seed gives the same image.
  std::mt19937 rng(seed);
  Bytes out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Native 32-bit magenta is bytes FF 00 FF 00.
      uint32_t v = rng() % 3 == 0 ? 0x00FF00FFu : (rng() % 4) * 0x00402010u;
      // Low byte first, the order in which the 32-bit value lies in memory on a little-endian
      // machine.
      for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
    }
  return out;
}

// Asks for the size with a null destination, then fills a buffer of that size; the second call
// must report the same number. For images without an alpha plane, depth flag 0 gives raw bytes and
// 1 a byte-run stream.
Bytes Export(AppContext* context, int32_t n, uint32_t depth_flags) {
  Bytes out(korvex::ExportImagePixels(context, n, depth_flags, nullptr));
  EXPECT_EQ(korvex::ExportImagePixels(context, n, depth_flags, out.data()), out.size());
  return out;
}

Bytes Pack(const Bytes& in, uint32_t flags) {
  Bytes out(korvex::PackedRunsSize(in.data(), uint32_t(in.size()), flags));
  korvex::PackRuns(out.data(), in.data(), uint32_t(in.size()), flags);
  return out;
}

TEST(BankImagesTest, EveryWayOfAddingGivesThePlainPixels) {
  Context ctx(8);
  constexpr int32_t w = 37, h = 9;
  const Bytes plain = Sprite32(w, h, 3);
  // The run-length block the bank makes, for the run-length sources.
  const int32_t rle = korvex::AddImage(ctx.get(), w, h, 0, 0, 0, 0, kKey, 0x80, plain.data(), nullptr);
  ASSERT_NE(rle, 0);
  // The code below reads offsets out of the stored block, which makes sense only if the bank
  // really kept the image in run-length form.
  ASSERT_EQ(Entry(ctx.get(), rle)->flags, korvex::kImageRunLength);
  const ImageEntry* rle_entry = Entry(ctx.get(), rle);
  // A copy, so that this source stays independent of the bank while more images are added to it.
  const Bytes block(rle_entry->Data(), rle_entry->Data() + rle_entry->common.data_bytes);
  uint32_t pixel_start;
  // The word at byte 8 locates the pixels, counted from byte 4 of the block, hence the + 4 below.
  // In the small block of the refusal test the word is 12 and the pixel bytes 1, 2, 3, 4 begin at
  // 16.
  std::memcpy(&pixel_start, block.data() + 8, 4);
  Bytes packed_pixels = Bytes(block.begin(), block.begin() + pixel_start + 4);
  // In a packed run-length source the header and the run pairs stay as they are; just the pixel
  // bytes after them are packed, as single bytes.
  const Bytes packed_tail = Pack(Bytes(block.begin() + pixel_start + 4, block.end()), 1);
  packed_pixels.insert(packed_pixels.end(), packed_tail.begin(), packed_tail.end());
  const Bytes packed_plain = Pack(plain, 1);

  struct Way {
    const char* name;
    uint32_t flags;
    const Bytes* source;
  };
  // The flags combine: 0x100 marks a packed source, 0x4000 a source that is already a run-length
  // block, and 0x80 asks for run-length storage. So 0x4080 keeps the block as given, while 0x4000
  // alone expands it. The last row names the source mode, 8, instead of leaving it at 0.
  const Way ways[] = {
      {"raw", 0, &plain},
      {"packed", 0x100, &packed_plain},
      {"raw stored run-length", 0x80, &plain},
      {"packed stored run-length", 0x180, &packed_plain},
      {"run-length source kept", 0x4080, &block},
      {"run-length source made plain", 0x4000, &block},
      {"packed run-length source", 0x4180, &packed_pixels},
      {"explicit source mode", 8, &plain},
  };
  for (const Way& way : ways) {
    const int32_t n = korvex::AddImage(ctx.get(), w, h, 0, 0, 0, 0, kKey, way.flags, way.source->data(), nullptr);
    ASSERT_NE(n, 0) << way.name;
    // Both exports are compared with the same plain image, so the storage form must not show in
    // the pixels or in the packed stream made from them.
    EXPECT_EQ(Export(ctx.get(), n, 0), plain) << way.name;
    EXPECT_EQ(Export(ctx.get(), n, 1), packed_plain) << way.name;
  }
}

TEST(BankImagesTest, ConvertsAcrossDepthsAndKeepsTheAlphaPlane) {
  Context ctx(8);
  constexpr int32_t w = 5, h = 3;
  // 24-bit source in the bank row layout: 6 pixels per row (one padding pixel).
  Bytes source24;
  Bytes alpha(8 * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // The sixth pixel is padding with values of its own. If the converter stepped 15 bytes a row
      // instead of 18, or let the padding through, the comparison below would fail.
      source24.insert(source24.end(), {uint8_t(x * 40), uint8_t(y * 50), uint8_t(x + y)});
      // The plane has 8 bytes a row for 5 pixels; the three left over stay 0, so the whole plane
      // can be compared at the end.
      if (x < w) alpha[size_t(y * 8 + x)] = uint8_t(x * 60);
    }
  Bytes with_alpha = source24;
  with_alpha.insert(with_alpha.end(), alpha.begin(), alpha.end());
  // Mode 4 describes the source while the context is mode 8, which forces a conversion; 0x1000
  // says that an alpha plane follows the pixels.
  const int32_t n = korvex::AddImage(ctx.get(), w, h, 0, 0, 0, 0, 0, 4 | 0x1000, with_alpha.data(), nullptr);
  ASSERT_NE(n, 0);
  ImageInfo info{};
  ASSERT_EQ(korvex::GetImageInfo(ctx.get(), n, &info), 1);
  EXPECT_EQ(info.flags, korvex::kImageHasAlpha);
  // 5 * 4 * 3 = 60 bytes of pixels plus 8 * 3 = 24 of alpha, 84 in all.
  EXPECT_EQ(info.dataBytes, uint32_t(w * 4 * h + 8 * h));
  const Bytes out = Export(ctx.get(), n, 1);  // an alpha plane: raw whatever the flags
  ASSERT_EQ(out.size(), info.dataBytes);
  // The two layouts step differently: pixel (0, 1) is at byte 20 of the export and at byte 18 of
  // the source. The fourth byte of the 32-bit pixels is not compared.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(out[size_t((y * w + x) * 4 + c)], source24[size_t((y * 6 + x) * 3 + c)]) << x << "," << y;
  EXPECT_EQ(Bytes(out.end() - 8 * h, out.end()), alpha);
  // The alpha plane is the last (width raised to 4) * height bytes of the data.
  cImageSurface view(ctx.get(), Entry(ctx.get(), n));
  // 24 is 8 * 3. The view points into the entry's own data rather than at a copy, so it must not
  // outlive the entry.
  EXPECT_EQ(view.alphaRow0, Entry(ctx.get(), n)->Data() + info.dataBytes - 24);
}

TEST(BankImagesTest, RefusesBadModesSizesAndSources) {
  const Bytes plain = Sprite32(4, 4, 1);
  // A null source is accepted in a supported mode and makes a blank image, so a result of 0 here
  // comes from the mode alone.
  for (uint16_t mode : {0, 1, 2, 5, 9}) {
    Context ctx(mode);
    EXPECT_EQ(korvex::AddImage(ctx.get(), 4, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0) << mode;
  }
  Context ctx(8);
  EXPECT_EQ(korvex::AddImage(nullptr, 4, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(korvex::AddImage(ctx.get(), 0, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
  // 0x10000 is one more than a 16-bit width can hold; cut to 16 bits it would become 0.
  EXPECT_EQ(korvex::AddImage(ctx.get(), 0x10000, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(korvex::AddImage(ctx.get(), 4, 4, 0, 0, 0, 0, 0, 1, plain.data(), nullptr), 0);
  // A packed stream that would write past the image.
  const Bytes overlong = {0x7F, 1, 0x7F, 1, 0};
  // The stream unpacks to 127 + 127 = 254 bytes, while a 4 x 1 image of 32-bit pixels has room for
  // 16.
  EXPECT_EQ(korvex::AddImage(ctx.get(), 4, 1, 0, 0, 0, 0, 0, 0x100, overlong.data(), nullptr), 0);
  // A run-length block whose pairs do not add up to the width.
  Bytes bad_block = {20, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0, 1, 2, 0, 0, 1, 2, 3, 4};
  EXPECT_EQ(korvex::AddImage(ctx.get(), 4, 1, 0, 0, 0, 0, 0, 0x4080, bad_block.data(), nullptr), 0);
  bad_block[13] = 3;  // (1, 3): four pixels, but only one opaque pixel's bytes
  // Three opaque pixels would need 12 bytes and the block holds 4, so the pairs have to be checked
  // against the block's length as well as the width.
  EXPECT_EQ(korvex::AddImage(ctx.get(), 4, 1, 0, 0, 0, 0, 0, 0x4080, bad_block.data(), nullptr), 0);
  // Images past the 32-bit size fields.
  EXPECT_EQ(korvex::GetImageDataSize(65535, 65535, 0x1008), uint32_t(int64_t(65535) * 65535 * 4 + 65536ll * 65535));
  // Pixels and alpha come to 21,474,246,660 bytes, which a 32-bit size turns into 4,294,377,476.
  // The size function returns that wrapped value, so AddImage cannot rely on it to notice the
  // overflow.
  EXPECT_EQ(korvex::AddImage(ctx.get(), 65535, 65535, 0, 0, 0, 0, 0, 0x1000, nullptr, nullptr), 0);
  // None of the refused calls may leave a half-made entry behind.
  EXPECT_EQ(korvex::GetBankCount(ctx.get(), korvex::kBankImages), 0u);
}

TEST(BankImagesTest, SharingTransparentColoursAndPoints) {
  Context ctx(8);
  const Bytes plain = Sprite32(6, 2, 9);
  // Flag 0x20 asks for sharing. The action point 0x18000 does not fit 16 bits: its low half is
  // 0x8000, which reads back as -32768.
  const int32_t a = korvex::AddImage(ctx.get(), 6, 2, -1, 2, 3, 0x18000, kKey, 0x20, plain.data(), nullptr);
  const int32_t b = korvex::AddImage(ctx.get(), 6, 2, -1, 2, 3, 0x18000, kKey, 0x20, plain.data(), nullptr);
  ASSERT_NE(a, 0);
  EXPECT_EQ(b, a);
  ImageInfo info{};
  ASSERT_EQ(korvex::GetImageInfo(ctx.get(), a, &info), 1);
  EXPECT_EQ(info.refs, 2u);
  EXPECT_EQ(info.hotX, -1);
  EXPECT_EQ(info.actionY, -0x8000);  // sign-extended from 16 bits
  EXPECT_EQ(info.mode, 8);
  // The checksum covers the 40 header bytes that start at the width field and the data right
  // behind them, so moving a field within that range changes it.
  EXPECT_EQ(info.checksum, korvex::ComputeChecksum16(&Entry(ctx.get(), a)->width, 40 + info.dataBytes));
  // The pixels are the same but the hot spot and action point differ, and that is enough to need
  // an entry of its own.
  EXPECT_NE(korvex::AddImage(ctx.get(), 6, 2, 0, 2, 3, 0, kKey, 0x20, plain.data(), nullptr), a);

  struct Snap {
    uint16_t mode;
    uint32_t given, stored;
  };
  // The transparent colour is cut to what the mode can show, so it still equals converted pixels.
  // In mode 7, with 5, 6 and 5 bits, 0x12, 0x34, 0x56 become 0x10, 0x34, 0x50; mode 6 has 5 bits
  // for green as well, which gives 0x30. Modes 8 and 4 keep all 8 bits.
  for (const Snap& s : {Snap{7, 0x123456, 0x103450}, Snap{6, 0x123456, 0x103050}, Snap{8, 0x123456, 0x123456},
                        Snap{4, 0x123456, 0x123456}}) {
    Context c(s.mode);
    const int32_t n = korvex::AddImage(c.get(), 2, 2, 0, 0, 0, 0, s.given, 0, nullptr, nullptr);
    ASSERT_NE(n, 0);
    EXPECT_EQ(Entry(c.get(), n)->transparent, s.stored) << s.mode;
  }
}

TEST(BankImagesTest, DeleteKeepsMasksWhileLocked) {
  Context ctx(8);
  const Bytes plain = Sprite32(17, 3, 4);
  const int32_t n = korvex::AddImage(ctx.get(), 17, 3, 2, 1, 0, 0, kKey, 0, plain.data(), nullptr);
  // Adding counts as the first reference, so the lock brings it to 2 and two deletions are needed.
  ASSERT_EQ(korvex::LockImage(ctx.get(), n), 2);
  CollisionMask* mask = korvex::GetImageMask(ctx.get(), n, 0);
  ASSERT_NE(mask, nullptr);
  // 17 pixels at one bit need 3 bytes, and the row is raised to 4.
  EXPECT_EQ(mask->rowBytes, 4);
  EXPECT_EQ(mask->hotX, 2);
  EXPECT_EQ(korvex::GetImageMask(ctx.get(), n, 0), mask);  // kept, not rebuilt
  ASSERT_NE(korvex::CreateImageMask(ctx.get(), n, 1), nullptr);
  // The return value is the number of references left. At 1 the image and its masks stay; at 0 the
  // image and both kinds of mask go together.
  EXPECT_EQ(korvex::DeleteImage(ctx.get(), n), 1);
  EXPECT_NE(korvex::GetBankEntry(ctx.get(), korvex::kBankMasks, n), nullptr);
  EXPECT_EQ(korvex::DeleteImage(ctx.get(), n), 0);
  EXPECT_EQ(korvex::GetBankEntry(ctx.get(), korvex::kBankImages, n), nullptr);
  EXPECT_EQ(korvex::GetBankEntry(ctx.get(), korvex::kBankMasks, n), nullptr);
  EXPECT_EQ(korvex::GetBankEntry(ctx.get(), korvex::kBankPlatformMasks, n), nullptr);
  EXPECT_EQ(korvex::GetImageMask(ctx.get(), n, 0), nullptr);
}

TEST(BankImagesTest, FourBitSourcesBecomeIndexes) {
  Context ctx(3);
  // 5 x 2, two pixels a byte, rows of 4-pixel groups (4 bytes): values 0-15.
  const Bytes packed = {0x01, 0x27, 0x8F, 0x00, 0x9A, 0xBC, 0xD0, 0x00};
  // The high half of a byte is the left pixel: 0x01, 0x27 and 0x8F give 0, 1, 2, 7, 8. The F is a
  // sixth pixel beyond the width, so the export must have 0 there and not 255.
  const int32_t n = korvex::AddImage(ctx.get(), 5, 2, 0, 0, 0, 0, 0, 2, packed.data(), nullptr);
  ASSERT_NE(n, 0);
  // 0-7 stay, 8-15 become 248-255; rows of 6 (even) bytes.
  EXPECT_EQ(Export(ctx.get(), n, 0), Bytes({0, 1, 2, 7, 248, 0, 249, 250, 251, 252, 253, 0}));
  // Run-length blocks are not accepted with this source mode.
  EXPECT_EQ(korvex::AddImage(ctx.get(), 5, 2, 0, 0, 0, 0, 0, 2 | 0x4000, packed.data(), nullptr), 0);
}

TEST(BankImagesTest, TransformedInformation) {
  Context ctx(8);
  const int32_t n = korvex::AddImage(ctx.get(), 10, 4, 3, 1, 9, 2, 0, 0, nullptr, nullptr);
  ImageInfo info{};
  // Points are scaled and cut to whole numbers: 3 * 2.5 = 7.5 gives 7, 1 * 0.5 gives 0, and 9 *
  // 2.5 = 22.5 gives 22. The result describes an image that is not stored, so checksum and data
  // size are 0.
  ASSERT_EQ(korvex::GetTransformedImageInfo(ctx.get(), n, 0, 2.5f, 0.5f, &info), 1);
  EXPECT_EQ(info.checksum, 0u);
  EXPECT_EQ(info.dataBytes, 0u);
  EXPECT_EQ(info.refs, 1u);
  EXPECT_EQ(std::vector<int>({info.width, info.height, info.hotX, info.hotY, info.actionX, info.actionY}),
            std::vector<int>({25, 2, 7, 0, 22, 1}));
  // A quarter turn swaps width and height.
  ASSERT_EQ(korvex::GetTransformedImageInfo(ctx.get(), n, 90, 1, 1, &info), 1);
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 10);
  EXPECT_EQ(korvex::GetTransformedImageInfo(ctx.get(), n, NAN, 1, 1, &info), 0);
  EXPECT_EQ(korvex::GetTransformedImageInfo(ctx.get(), n + 1, 0, 1, 1, &info), 0);
}

TEST(BankImagesTest, PackedDIBsInAndOut) {
  surface_prototypes::BuildSurfacePrototypes();  // DIBs load through the memory prototypes
  // ASSERT macros leave the function early, so the release sits in a destructor. Being declared
  // before the context, it runs after the banks are freed.
  struct Free {
    ~Free() { surface_prototypes::FreeSurfacePrototypes(); }
  } free_prototypes;
  Context ctx(8);
  // A 3 x 2 24-bit DIB, bottom-up, rows of 12 bytes, then an alpha plane.
  Bytes dib(40 + 24 + 8, 0);
  // Size, width and height fill the first 12 bytes; the plane count at byte 12 and the bit count
  // at byte 14 follow.
  const int32_t header[3] = {40, 3, 2};
  std::memcpy(dib.data(), header, 12);
  dib[12] = 1;
  dib[14] = 24;
  // Nine pixel bytes a row, with three of padding left at 0. The row at byte 40 is the bottom one,
  // the row at byte 52 the top one.
  for (int i = 0; i < 9; ++i) dib[size_t(40 + i)] = uint8_t(0x10 + i), dib[size_t(52 + i)] = uint8_t(0x40 + i);
  for (int i = 0; i < 8; ++i) dib[size_t(64 + i)] = uint8_t(i * 30);
  // The last values before the final 0 are the hot spot (4, -5) and the action point (6, 7). Width
  // and height are 0 here because they come from the DIB.
  const ImageInfo placement{0, 0, 0, 0, 0, 0, 0, 0, 4, -5, 6, 7, 0};
  const int32_t n = korvex::AddImageFromDIB(ctx.get(), &placement, reinterpret_cast<platform::BITMAPINFO*>(dib.data()),
                                            0, 0x1000);
  ASSERT_NE(n, 0);
  ImageInfo info{};
  korvex::GetImageInfo(ctx.get(), n, &info);
  EXPECT_EQ(info.hotY, -5);
  EXPECT_EQ(info.flags, korvex::kImageHasAlpha);
  EXPECT_EQ(info.checksum, korvex::ComputeChecksum16(&Entry(ctx.get(), n)->width, 40 + info.dataBytes));
  const Bytes pixels = Export(ctx.get(), n, 0);
  EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 3), Bytes({0x40, 0x41, 0x42}));  // top row: the DIB's last
  // The alpha rows keep their order, unlike the colour rows, which are turned over.
  EXPECT_EQ(Bytes(pixels.end() - 8, pixels.end()), Bytes(dib.begin() + 64, dib.end()));

  // Back out as a 24-bit DIB: the same rows.
  const uint32_t size = korvex::ImageToDIB(ctx.get(), n, 0, nullptr);
  // Header plus two rows of 12 bytes; the alpha plane is not part of this DIB. With a null
  // destination the call returns the size, otherwise 1 on success.
  ASSERT_EQ(size, 40u + 24);
  Bytes out(size);
  ASSERT_EQ(korvex::ImageToDIB(ctx.get(), n, 0, out.data()), 1u);
  EXPECT_EQ(out[14], 24);
  EXPECT_EQ(Bytes(out.begin() + 40, out.end()), Bytes(dib.begin() + 40, dib.begin() + 64));

  // Shared: the same DIB twice gives one image.
  const int32_t a = korvex::AddImageFromDIBShared(ctx.get(), nullptr, reinterpret_cast<platform::BITMAPINFO*>(dib.data()));
  EXPECT_EQ(korvex::AddImageFromDIBShared(ctx.get(), nullptr, reinterpret_cast<platform::BITMAPINFO*>(dib.data())), a);

  // Stretched into a 6 x 4 buffer: each pixel doubled both ways.
  std::vector<uint32_t> buffer(6 * 4, 0);
  ASSERT_EQ(korvex::DrawImageToBuffer(ctx.get(), n, 6, 4, buffer.data()), 1);
  // Element 7 is column 1 of row 1, which belongs to the same doubled pixel as element 0.
  EXPECT_EQ(buffer[0], buffer[7]);
  // The bytes 40 41 42 read as one little-endian word, so the buffer starts with the top row; the
  // last element is the bottom right pixel, 16 17 18.
  EXPECT_EQ(buffer[0] & 0xFFFFFF, 0x424140u);
  EXPECT_EQ(buffer[23] & 0xFFFFFF, 0x181716u);

  // FillDIB fills uncompressed 8- to 32-bit DIBs only.
  ASSERT_EQ(korvex::FillDIB(reinterpret_cast<platform::BITMAPINFO*>(dib.data()), 0x0A0B0C), 1);
  EXPECT_EQ(Bytes(dib.begin() + 52, dib.begin() + 55), Bytes({0x0A, 0x0B, 0x0C}));  // blue, green, red
  dib[14] = 4;
  EXPECT_EQ(korvex::FillDIB(reinterpret_cast<platform::BITMAPINFO*>(dib.data()), 0), 0);
}

TEST(BankImagesTest, RemapDIB8ThroughATable) {
  korvex::RegisterPaletteThread();
  Context ctx(3);
  ctx.record.palette = palette_access::CreateDefault();
  ASSERT_NE(ctx.record.palette, nullptr);
  // Header, 256 colours of 4 bytes, and one row of two pixels padded to 4; the pixels therefore
  // start at 1064.
  Bytes dib(40 + 1024 + 4, 0);
  const int32_t header[3] = {40, 2, 1};
  std::memcpy(dib.data(), header, 12);
  dib[12] = 1;
  dib[14] = 8;
  dib[1064] = 3;
  dib[1065] = 200;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  // The table maps 3 to 252 and 200 to 55.
  ASSERT_EQ(korvex::RemapDIB8(reinterpret_cast<platform::BITMAPINFO*>(dib.data()), ctx.get(), table), 1);
  EXPECT_EQ(dib[1064], 252);
  EXPECT_EQ(dib[1065], 55);
  // The colour table is the context palette's now.
  const platform::PALETTEENTRY& e = palette_access::Entries(ctx.record.palette)[252];
  // The DIB stores blue first and a palette entry red first, so the bytes are compared in swapped
  // order.
  EXPECT_EQ(Bytes(dib.begin() + 40 + 4 * 252, dib.begin() + 40 + 4 * 252 + 3), Bytes({e.peBlue, e.peGreen, e.peRed}));
  dib[14] = 24;
  EXPECT_EQ(korvex::RemapDIB8(reinterpret_cast<platform::BITMAPINFO*>(dib.data()), ctx.get(), table), 0);
  // Released by hand and cleared, so the record holds no dangling palette when the context is
  // destroyed.
  palette_access::Release(ctx.record.palette);
  ctx.record.palette = nullptr;
}

// Surfaces are disposed of through their own Delete(), so a unique_ptr needs this in place of
// plain delete.
struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

// The prototype lends just its depth to Create and can die with the function. The pattern differs
// from pixel to pixel, so a blit that misses by one shows, and two canvases of one size start out
// equal.
SurfacePtr Canvas(int32_t w, int32_t h) {
  cBufferSurface prototype;
  prototype.SetDepth(32);
  SurfacePtr s(prototype.Create(w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = uint32_t(x * 7 + y * 13) * 0x010305u;
      std::memcpy(s->PixelAt(x, y), &v, 4);
    }
  return s;
}

// Goes through PixelAt row by row, which leaves out row padding and works for either row
// direction. It assumes 32-bit pixels.
Bytes Pixels(const cSurfaceImplementation& s) {
  Bytes out;
  for (int32_t y = 0; y < s.height; ++y) out.insert(out.end(), s.PixelAt(0, y), s.PixelAt(0, y) + 4 * s.width);
  return out;
}

TEST(ImageSurfaceTest, CompressedViewDrawsAsItsPlainCopy) {
  Context ctx(8);
  constexpr int32_t w = 300, h = 5;  // runs longer than 255 pixels
  Bytes plain = Sprite32(w, h, 5);
  // Makes 280 pixels of row 0 transparent, a run too long for a one-byte count. The string holds
  // zero bytes, so it is copied by length.
  for (int32_t x = 10; x < 290; ++x) std::memcpy(plain.data() + 4 * x, "\xFF\x00\xFF\x00", 4);
  const int32_t n = korvex::AddImage(ctx.get(), w, h, 0, 0, 0, 0, kKey, 0x80, plain.data(), nullptr);
  ASSERT_EQ(Entry(ctx.get(), n)->flags, korvex::kImageRunLength);
  cSurfaceHandle compressed, decompressed;
  // The last argument chooses the form: 0 attaches a view that still reads the run-length data, 1
  // a decompressed copy. The plain copy serves as the reference below.
  ASSERT_EQ(image_surfaces::AttachImageToHandle(ctx.get(), n, &compressed, 0), 1);
  ASSERT_EQ(image_surfaces::AttachImageToHandle(ctx.get(), n, &decompressed, 1), 1);
  EXPECT_EQ(compressed.implementation->HasCustomPixels(), 1);
  EXPECT_EQ(decompressed.implementation->HasCustomPixels(), 0);
  struct Rect {
    int32_t dx, dy, sx, sy, w, h;
  };
  // The whole image, an inner part, one cut off at the left and top of the canvas, and one that
  // ends exactly at the image's right edge (289 + 11 = 300).
  for (const Rect& r : {Rect{0, 0, 0, 0, w, h}, Rect{3, 1, 12, 1, 250, 3}, Rect{-5, -2, 0, 0, w, h},
                        Rect{1, 0, 289, 2, 11, 3}}) {
    for (int32_t mode : {0, 1}) {
      for (int32_t effect : {0, 9, 3}) {
        // New canvases for each combination, because a blit changes its destination.
        SurfacePtr a = Canvas(w + 8, h + 4), b = Canvas(w + 8, h + 4);
        compressed.implementation->Blit(a.get(), r.dx, r.dy, r.sx, r.sy, r.w, r.h, mode, effect, 40, 0);
        decompressed.implementation->Blit(b.get(), r.dx, r.dy, r.sx, r.sy, r.w, r.h, mode, effect, 40, 0);
        EXPECT_EQ(Pixels(*a), Pixels(*b)) << "mode " << mode << " effect " << effect << " sx " << r.sx;
      }
    }
  }
  EXPECT_EQ(korvex::IsImageTransparent(ctx.get(), n), 0);
  const int32_t blank = korvex::AddImage(ctx.get(), 4, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
  // No pixels were given and the transparent colour is 0, so the image counts as wholly
  // transparent.
  EXPECT_EQ(korvex::IsImageTransparent(ctx.get(), blank), 1);
}

TEST(ImageSurfaceTest, PitchByDepth) {
  struct Row {
    uint16_t mode;
    int32_t pitch;
  };
  // Bank rows for width 5: 6 bytes in mode 3, six 3-byte pixels in mode 4, and 5 * 2 or 5 * 4 in
  // the others.
  for (const Row& r : {Row{3, 6}, Row{4, 18}, Row{6, 10}, Row{7, 10}, Row{8, 20}}) {
    Context ctx(r.mode);
    const int32_t n = korvex::AddImage(ctx.get(), 5, 2, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(n, 0);
    cImageSurface view(ctx.get(), Entry(ctx.get(), n));
    EXPECT_EQ(view.pitch, r.pitch) << r.mode;
    EXPECT_EQ(view.flags, 0u);
    EXPECT_EQ(view.GetPackedImageSize(), uint32_t(r.pitch * 2));
    SurfacePtr copy(view.Create(5, 2));
    ASSERT_TRUE(copy);
    // A surface made from the view pads its rows to 4 bytes, unlike the bank rows of 6, 10 or 18,
    // so rows must be copied one at a time.
    EXPECT_EQ(copy->pitch % 4, 0);
  }
}

// A display-driver surface: copies any image surface, counts the living ones.
int living_driver_surfaces = 0;
// The constructor and destructor keep the count, which lets the tests see when a cached copy is
// really destroyed.
class DriverSurface : public cBufferSurface {
 public:
  DriverSurface() { ++living_driver_surfaces; }
  ~DriverSurface() override { --living_driver_surfaces; }
  cSurfaceImplementation* Create(int32_t w, int32_t h) override {
    auto* made = new DriverSurface;
    made->width = w;
    made->height = h;
    return made;
  }
  // Reports success for a source with plain pixels and failure for one with custom pixels, so a
  // run-length view has to be decompressed first.
  int32_t CopyFromSurface(cSurfaceImplementation* source) override { return source->HasCustomPixels() == 0; }
};

class ImageCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    // Time moves only when a test advances it, so ages in the cache are exact.
    platform::SetManualClock(100000);
    record_ = surface_prototypes::DriverPrototype(surface_prototypes::kDirect3D9, 4);
    SetSurfacePrototype(record_, new DriverSurface);
  }
  void TearDown() override {
    // Removes the fixture's surface from the shared prototype record. The counts in the tests
    // start from one living prototype, so the old one must be gone before the next SetUp.
    SetSurfacePrototype(record_, nullptr);
    platform::ResetClock();
  }
  cSurfaceHandle* record_ = nullptr;
};

TEST_F(ImageCacheTest, PurgeDropsSurfacesUnusedForTenSecondsAtMostOnceASecond) {
  Context ctx(8 | 0x10);
  const Bytes plain = Sprite32(4, 4, 2);
  const int32_t a = korvex::AddImage(ctx.get(), 4, 4, 0, 0, 0, 0, kKey, 0, plain.data(), nullptr);
  const int32_t b = korvex::AddImage(ctx.get(), 4, 4, 1, 0, 0, 0, kKey, 0, plain.data(), nullptr);
  // With nothing cached yet, this just starts the one-second interval at 100000.
  image_surfaces::PurgeImageSurfaceCache(ctx.get());  // sets the time of the last purge
  cSurfaceImplementation* cached_a = image_surfaces::GetImageSurface(ctx.get(), a);
  ASSERT_NE(cached_a, nullptr);
  EXPECT_EQ(image_surfaces::GetImageSurface(ctx.get(), a), cached_a);
  cSurfaceHandle handle;
  ASSERT_EQ(image_surfaces::AttachImageToHandle(ctx.get(), b, &handle, 2), 1);  // caches b too
  EXPECT_NE(dynamic_cast<DriverSurface*>(handle.implementation), nullptr);
  EXPECT_EQ(living_driver_surfaces, 4);  // prototype, two cached, the handle's

  platform::AdvanceClock(500);
  // Asking for a cached surface also renews its time of last use.
  image_surfaces::GetImageSurface(ctx.get(), b);  // b used at +0.5 s
  platform::AdvanceClock(10000);                  // a last used 10.5 s ago
  image_surfaces::PurgeImageSurfaceCache(ctx.get());
  EXPECT_EQ(korvex::GetBankEntry(ctx.get(), korvex::kBankCachedSurfaces, a), nullptr);
  // b was used at 100500 and it is now 110500: an age of exactly 10 seconds is still kept.
  EXPECT_NE(korvex::GetBankEntry(ctx.get(), korvex::kBankCachedSurfaces, b), nullptr);
  platform::AdvanceClock(500);  // b now 10.5 s old, but the last purge was 0.5 s ago
  image_surfaces::PurgeImageSurfaceCache(ctx.get());
  EXPECT_NE(korvex::GetBankEntry(ctx.get(), korvex::kBankCachedSurfaces, b), nullptr);
  // The time is 111600, 1.1 s after the purge at 110500. The call at 111000 was skipped and must
  // not have restarted the interval, or this one would come just 0.6 s later and be skipped too.
  platform::AdvanceClock(600);
  image_surfaces::PurgeImageSurfaceCache(ctx.get());
  EXPECT_EQ(korvex::GetBankEntry(ctx.get(), korvex::kBankCachedSurfaces, b), nullptr);
  // The prototype and the handle's surface remain: a handle has its own copy, which purging the
  // cache does not touch.
  EXPECT_EQ(living_driver_surfaces, 2);
  EXPECT_EQ(image_surfaces::FreeImageSurface(ctx.get(), b), 0);
}

TEST_F(ImageCacheTest, DeletingAnImageFreesItsCachedSurface) {
  Context ctx(8 | 0x10);
  const int32_t n = korvex::AddImage(ctx.get(), 4, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(image_surfaces::GetImageSurface(ctx.get(), n), nullptr);
  EXPECT_EQ(living_driver_surfaces, 2);
  // No references are left, so the cached copy goes with the image and the count falls back to the
  // prototype.
  EXPECT_EQ(korvex::DeleteImage(ctx.get(), n), 0);
  EXPECT_EQ(living_driver_surfaces, 1);
  EXPECT_EQ(image_surfaces::GetImageSurface(ctx.get(), 99), nullptr);
}

}  // namespace
