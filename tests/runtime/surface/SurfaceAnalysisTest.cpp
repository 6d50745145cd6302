// Opaque bounds, full transparency, overlap of opaque pixels and collision
// masks, on keyed surfaces, alpha planes and run-length image surfaces;
// bounds checked against Pillow's bounding box of the alpha channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "InTempDir.h"
#include "runtime/core/CollisionMask.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/ImageSurface.h"

namespace {

// Surfaces are given up through their own virtual Delete, so the implementation decides how it is
// freed.
struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

// Red and blue are equal, so the value stays the same if the channel order is reversed.
constexpr uint32_t kKey = 0x00FF00FF;

// A depth's surface filled with the transparent colour (native = key).
SurfacePtr Keyed(int32_t depth, int32_t w, int32_t h, uint32_t key_native = 0x77) {
  // The prototype only lends its depth to Create and may die here; the surface returned is a
  // separate object.
  cBufferSurface prototype;
  prototype.SetDepth(depth);
  SurfacePtr s(prototype.Create(w, h));
  // Set directly as a native value, without a conversion from a colour, so the same number works
  // as the key at 8, 16, 24 and 32 bits.
  s->transparentNative = key_native;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) std::memcpy(s->PixelAt(x, y), &key_native, size_t(s->bytesPerPixel));
  return s;
}

// Copies only the low bytes of v, as many as a pixel has, so at 24 bits the top byte is dropped.
// The coordinates are not checked.
void Put(cSurfaceImplementation& s, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(s.PixelAt(x, y), &v, size_t(s.bytesPerPixel));
}

TEST(OpaqueRectTest, Examples) {
  struct Case {
    const char* name;
    int32_t w, h;
    std::vector<std::pair<int32_t, int32_t>> opaque;
    int32_t result;
    platform::RECT rect;
  };
  // A search cannot produce -7, so finding it afterwards proves that a refused call left the
  // rectangle alone.
  const platform::RECT untouched{-7, -7, -7, -7};
  // The right and bottom edges are exclusive: pixel (4, 7) gives {4, 7, 5, 8}. With nothing opaque
  // the call still returns 1 but gives an inverted rectangle, left and top at width - 1 and height
  // - 1, right and bottom at 1. A caller must therefore compare the edges and not rely on the
  // result alone.
  const Case cases[] = {
      {"2x2 refused", 2, 2, {{0, 0}}, 0, untouched},
      {"3x1 searched", 3, 1, {{1, 0}}, 1, {1, 0, 2, 1}},
      {"all transparent", 10, 10, {}, 1, {9, 9, 1, 1}},
      {"one pixel", 10, 10, {{4, 7}}, 1, {4, 7, 5, 8}},
      {"corners", 6, 5, {{0, 4}, {5, 0}}, 1, {0, 0, 6, 5}},
  };
  for (int32_t depth : {8, 16, 24, 32}) {
    for (const Case& c : cases) {
      SurfacePtr s = Keyed(depth, c.w, c.h);
      for (auto [x, y] : c.opaque) Put(*s, x, y, 0x76);  // differs from the key in the low byte only
      // Reset for each case, since the call may leave the rectangle as it was.
      platform::RECT r = untouched;
      EXPECT_EQ(s->GetOpaqueRect(&r), c.result) << c.name << " at " << depth;
      EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
                std::vector<int32_t>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
          << c.name << " at " << depth;
    }
  }
}

TEST(OpaqueRectTest, ComparesEveryByteOfAPixel) {
  // 24 bits: three bytes; 32 bits: the whole word, fourth byte included.
  SurfacePtr s24 = Keyed(24, 4, 4, 0x123456), s32 = Keyed(32, 4, 4, 0x00123456);
  Put(*s24, 1, 2, 0xFF123456);  // the byte past the pixel is not part of it
  EXPECT_EQ(s24->IsFullyTransparent(), 1);
  // Only the third byte differs from the key (0x13 against 0x12), so all three bytes have to be
  // compared.
  Put(*s24, 1, 2, 0x00133456);
  EXPECT_EQ(s24->IsFullyTransparent(), 0);
  // Here the fourth byte alone differs. That one pixel makes the surface no longer fully
  // transparent, yet the other fifteen still equal the key, so it is not fully opaque either.
  Put(*s32, 3, 3, 0x01123456);
  EXPECT_EQ(s32->IsFullyTransparent(), 0);
  EXPECT_EQ(s32->IsFullyOpaque(), 0);
  // Filled with 1 and then given the key 0, so that no pixel matches it.
  SurfacePtr solid = Keyed(32, 4, 4, 1);
  solid->transparentNative = 0;
  EXPECT_EQ(solid->IsFullyOpaque(), 1);
  EXPECT_EQ(solid->IsFullyTransparent(), 0);
}

// RGBA sprites: random blobs of alpha on a transparent field.
std::vector<uint8_t> RandomAlpha(std::mt19937& rng, int32_t w, int32_t h) {
  // Zero to three blobs, each at most 9 x 9 and cut off at the edges. About a quarter of the
  // sprites get no blob and stay empty, which supplies the "none" case; a fifth of the pixels
  // inside a blob are zero, so its edges are ragged. A later blob may overwrite an earlier one
  // with zeros.
  std::vector<uint8_t> alpha(size_t(w * h), 0);
  const int blobs = int(rng() % 4);
  for (int b = 0; b < blobs; ++b) {
    const int32_t x0 = int32_t(rng() % uint32_t(w)), y0 = int32_t(rng() % uint32_t(h));
    const int32_t x1 = std::min(w, x0 + 1 + int32_t(rng() % 9)), y1 = std::min(h, y0 + 1 + int32_t(rng() % 9));
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) alpha[size_t(y * w + x)] = rng() % 5 ? uint8_t(1 + rng() % 255) : 0;
  }
  return alpha;
}

// Pillow's getbbox of each sprite's alpha channel, one line per sprite:
// "l t r b", or "none".
std::vector<std::string> PillowBoxes(const std::vector<std::vector<uint8_t>>& alphas, int32_t w, int32_t h) {
  const TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  {
    // The inner scope closes the stream, so all bytes are on disk before the script opens the
    // file.
    std::ofstream raw(dir / "alpha.raw", std::ios::binary);
    for (const auto& a : alphas) {
      for (uint8_t v : a) {
        // Colour bytes are non-zero even where alpha is 0, so a box taken over all the channels
        // would cover the whole sprite and differ from the alpha box.
        const char rgba[4] = {char(v * 3), 0, char(7), char(v)};
        raw.write(rgba, 4);
      }
    }
  }
  // The file has no header: the script cuts it into pieces of w * h * 4 bytes, 23 * 17 * 4 = 1564
  // for the test below, and prints the boxes in the order the sprites were written.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "w, h = " + std::to_string(w) + ", " + std::to_string(h) + "\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "for i in range(0, len(data), w * h * 4):\n"
      "    box = Image.frombytes('RGBA', (w, h), data[i:i + w * h * 4]).getchannel('A').getbbox()\n"
      "    print('none' if box is None else '%d %d %d %d' % box)\n";
  {
    std::ofstream(dir / "bbox.py") << script;
  }
  const std::string command = "/usr/bin/python3 " + (dir / "bbox.py").string() + " " + (dir / "alpha.raw").string();
  std::vector<std::string> lines;
  // If the pipe cannot be opened or the script prints nothing, the result is empty, and the caller
  // takes that as Pillow being absent.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, pipe)) lines.emplace_back(std::string(line, std::strcspn(line, "\n")));
    pclose(pipe);
  }
  return lines;
}

TEST(OpaqueRectTest, AlphaPlaneBoundsEqualPillowsBoundingBox) {
  constexpr int32_t w = 23, h = 17;
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> alphas;
  for (int i = 0; i < 60; ++i) alphas.push_back(RandomAlpha(rng, w, h));
  const std::vector<std::string> boxes = PillowBoxes(alphas, w, h);
  // Without Pillow a local run skips, but with CI set the run goes on and the size check below
  // fails, so the comparison cannot drop out there unnoticed.
  if (boxes.empty() && !std::getenv("CI")) GTEST_SKIP() << "python3 with PIL not available";
  ASSERT_EQ(boxes.size(), alphas.size());
  for (size_t i = 0; i < alphas.size(); ++i) {
    // With key 0 and pixels of 0, an opaque result can come only from the alpha plane, which shows
    // that the plane takes precedence over the key.
    SurfacePtr s = Keyed(32, w, h, 0);  // the key would call every pixel transparent
    ASSERT_NE(s->CreateAlphaBuffer(), nullptr);
    // Copied row by row through AlphaAt, so nothing is assumed about the distance between rows.
    for (int32_t y = 0; y < h; ++y) std::memcpy(s->AlphaAt(0, y), &alphas[i][size_t(y * w)], size_t(w));
    platform::RECT r{};
    ASSERT_EQ(s->GetOpaqueRect(&r), 1);
    // An empty sprite gives {22, 16, 1, 1} here, recognised by right <= left. A real box has right
    // at least one above left, so the two cannot be confused.
    const std::string ours = r.right <= r.left ? "none"
                                               : std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                                     std::to_string(r.right) + " " + std::to_string(r.bottom);
    EXPECT_EQ(ours, boxes[i]) << "sprite " << i;
    if (boxes[i] == "none") {
      EXPECT_EQ(s->IsFullyTransparent(), 1);
    }
  }
}

// The mask a plain reading of "alpha > 0" gives, packed in the test.
std::vector<uint8_t> PackedMask(const std::vector<uint8_t>& alpha, int32_t w, int32_t h) {
  // Rows are padded to whole 16-bit units: width 16 takes 2 bytes, width 17 takes 4. Within a byte
  // the lowest bit is the leftmost pixel, so x = 9 is bit 1 of byte 1.
  const int32_t row_bytes = (w + 15) / 16 * 2;
  std::vector<uint8_t> bits(size_t(row_bytes * h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (alpha[size_t(y * w + x)] > 0) bits[size_t(y * row_bytes + x / 8)] |= uint8_t(1 << (x % 8));
  return bits;
}

// Uses the two-step protocol: a null target returns the size needed, and the second call fills the
// record and must return the same number. The record returned still carries its eight guard bytes,
// so callers cut out the part they want or compare two records made the same way.
std::vector<uint8_t> MaskOf(cSurfaceImplementation& s, uint32_t flags) {
  const int32_t size = s.CreateMask(nullptr, flags);
  std::vector<uint8_t> record(size_t(size) + 8, 0xEE);
  EXPECT_EQ(s.CreateMask(reinterpret_cast<CollisionMask*>(record.data()), flags), size);
  EXPECT_EQ(record[size_t(size)], 0xEE);  // nothing written past the size
  return record;
}

TEST(CreateMaskTest, AlphaMasksEqualAPackingOfAlphaAboveZero) {
  std::mt19937 rng(5);
  // Widths at and just past the byte and 16-bit boundaries, where padding and the last partial
  // byte matter.
  for (int32_t w : {1, 8, 16, 17, 33}) {
    const int32_t h = 1 + int32_t(rng() % 6);
    const std::vector<uint8_t> alpha = RandomAlpha(rng, w, h);
    SurfacePtr s = Keyed(24, w, h, 0);
    ASSERT_NE(s->CreateAlphaBuffer(), nullptr);
    for (int32_t y = 0; y < h; ++y) std::memcpy(s->AlphaAt(0, y), &alpha[size_t(y * w)], size_t(w));
    const std::vector<uint8_t> record = MaskOf(*s, 0);
    // Copied into a real header object, because the byte vector only holds raw storage.
    CollisionMask header;
    std::memcpy(&header, record.data(), sizeof header);
    // The bits begin right after these 44 bytes, which is the offset used throughout these tests.
    EXPECT_EQ(header.headerBytes, 44);
    EXPECT_EQ(header.width, w);
    EXPECT_EQ(header.height, h);
    EXPECT_EQ(header.rowBytes, (w + 15) / 16 * 2);
    const auto expected = PackedMask(alpha, w, h);
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 44, record.begin() + 44 + ptrdiff_t(expected.size())), expected)
        << "width " << w;
  }
}

TEST(CreateMaskTest, SizesBitOrderAndPlatformMasks) {
  SurfacePtr wide = Keyed(32, 20, 3);
  // Width 20 needs 4 bytes a row, so three rows give 44 + 12 = 56.
  EXPECT_EQ(wide->CreateMask(nullptr, 0), 44 + 3 * 4);

  SurfacePtr s17 = Keyed(16, 17, 2);
  Put(*s17, 16, 1, 0x1234);
  Put(*s17, 0, 0, 0x1234);
  const auto record = MaskOf(*s17, 0);
  // Rows are 4 bytes. Pixel (0, 0) is bit 0 of byte 0; pixel (16, 1) is at 4 + 16 / 8 = 6, again
  // bit 0.
  const std::vector<uint8_t> bits(record.begin() + 44, record.begin() + 44 + 8);
  EXPECT_EQ(bits, std::vector<uint8_t>({0x01, 0, 0, 0, 0, 0, 0x01, 0}));

  // A solid column of 10: the platform mask keeps its top 6 pixels.
  SurfacePtr column = Keyed(8, 1, 10);
  for (int32_t y = 0; y < 10; ++y) Put(*column, 0, y, 0x10);
  Put(*column, 0, 2, 0x77);  // a transparent gap does not count
  // Flag 1 asks for the platform mask. Rows 0, 1, 3, 4, 5 and 6 are the first six solid ones, so
  // rows 7 to 9 are left out.
  const auto platform_mask = MaskOf(*column, 1);
  std::string rows;
  // With width 1 the first byte of each row is 0 or 1 and turns straight into a digit; the step of
  // 2 skips the padding byte.
  for (int32_t y = 0; y < 10; ++y) rows += char('0' + platform_mask[size_t(44 + 2 * y)]);
  EXPECT_EQ(rows, "1101111000");
  const auto full_mask = MaskOf(*column, 0);
  rows.clear();
  for (int32_t y = 0; y < 10; ++y) rows += char('0' + full_mask[size_t(44 + 2 * y)]);
  EXPECT_EQ(rows, "1101111111");
}

// An image of width w in a mode-8 bank, stored run-length, with a pattern
// whose runs straddle 255 pixels.
struct RunLengthImage {
  AppContext context{};
  int32_t number = 0;
  std::vector<uint8_t> plain;
  // The seed depends only on the size, so the same dimensions give the same image.
  RunLengthImage(int32_t w, int32_t h) {
    context.mode_word = 8;
    std::mt19937 rng(uint32_t(w * 31 + h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Stripes alternate between transparent and opaque, with a width that grows by row: 1 in
        // row 0, 112 in row 3, 223 in row 6. In otherwise transparent stripes about one pixel in
        // seventeen is made opaque, which breaks up the long runs.
        const bool opaque = (x / (1 + y * 37 % 300)) % 2 == 1 || rng() % 17 == 0;
        // For a width of 600 the opaque values reach at most 0x00102287, so none equals the key.
        const uint32_t v = opaque ? 0x00102030u + uint32_t(x) : 0x00FF00FFu;
        plain.insert(plain.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
      }
    number = korvex::AddImage(&context, w, h, 0, 0, 0, 0, kKey, 0x80, plain.data(), nullptr);
  }
  // Views built on entry() must be gone before this runs; the test declares them after the image,
  // so they are destroyed first.
  ~RunLengthImage() { korvex::FreeBank(&context, 0); }
  ImageEntry* entry() {
    return reinterpret_cast<ImageEntry*>(korvex::GetBankEntry(&context, korvex::kBankImages, number));
  }
};

TEST(RunLengthAnalysisTest, CompressedImagesAnswerAsTheirPlainCopies) {
  RunLengthImage image(600, 7);
  ASSERT_NE(image.number, 0);
  // Had the image been stored plain, both sides would take the same path and the comparison would
  // prove nothing.
  ASSERT_EQ(image.entry()->flags, korvex::kImageRunLength);
  cImageSurface view(&image.context, image.entry());
  SurfacePtr copy(view.Create(view.width, view.height));
  ASSERT_TRUE(copy);
  // Mode 0 copies transparent pixels as well, so the copy holds the whole image and not just its
  // opaque part.
  view.Blit(copy.get(), 0, 0, 0, 0, view.width, view.height, 0, 0, 0, 2);
  ASSERT_EQ(view.HasCustomPixels(), 1);

  // Header, bits and guard bytes are compared together, so a wrong size or row length would show
  // as well.
  EXPECT_EQ(MaskOf(view, 0), MaskOf(*copy, 0));
  EXPECT_EQ(MaskOf(view, 1), MaskOf(*copy, 1));
  platform::RECT a{}, b{};
  EXPECT_EQ(view.GetOpaqueRect(&a), 1);
  EXPECT_EQ(copy->GetOpaqueRect(&b), 1);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(view.IsFullyTransparent(), copy->IsFullyTransparent());
  EXPECT_EQ(view.IsFullyOpaque(), 0);

  // Overlaps against a one-pixel probe moved along row 3.
  SurfacePtr probe = Keyed(32, 1, 1, 0x00FF00FF);
  Put(*probe, 0, 0, 1);
  for (int32_t x = 0; x < 600; x += 7)
    EXPECT_EQ(view.OverlapsOpaque(probe.get(), 0, 0, x, 3, 1, 1), copy->OverlapsOpaque(probe.get(), 0, 0, x, 3, 1, 1))
        << x;
}

TEST(OverlapsOpaqueTest, ClipsToBothSurfacesAndErrsTowardACollision) {
  // The first coordinate pair belongs to the surface passed in, the second to the one called. Each
  // surface has one opaque pixel, and a hit needs both to fall on the same spot.
  SurfacePtr a = Keyed(32, 4, 4), b = Keyed(32, 3, 3);
  Put(*a, 3, 3, 1);
  Put(*b, 0, 0, 1);
  EXPECT_EQ(a->OverlapsOpaque(b.get(), 0, 0, 3, 3, 1, 1), 1);
  EXPECT_EQ(a->OverlapsOpaque(b.get(), 0, 0, 2, 3, 2, 1), 0);  // b's (1, 0) is transparent
  // Rectangles that reach past either surface: the outside is transparent.
  EXPECT_EQ(a->OverlapsOpaque(b.get(), -3, -3, 0, 0, 100, 100), 1);
  // Start plus size no longer fits in 32 bits here. The clipped rectangle is the single pair a (3,
  // 3) and b (0, 0), both opaque.
  EXPECT_EQ(a->OverlapsOpaque(b.get(), 0, 0, 3, 3, INT32_MAX, INT32_MAX), 1);
  // Column 0 of b would be reached only after 2^31 steps, far past the width of 100, so nothing is
  // left to compare.
  EXPECT_EQ(a->OverlapsOpaque(b.get(), INT32_MIN, 0, 0, 0, 100, 100), 0);
  EXPECT_EQ(a->OverlapsOpaque(b.get(), 0, 0, 10, 10, 5, 5), 0);
  // Different pixel sizes, or a surface that cannot be locked: a collision.
  SurfacePtr c = Keyed(16, 4, 4);
  // Both surfaces hold nothing but their key, so this 1 comes from the depth mismatch and not from
  // any pixel.
  EXPECT_EQ(Keyed(8, 4, 4)->OverlapsOpaque(c.get(), 0, 0, 0, 0, 4, 4), 1);
  cBufferSurface empty;
  empty.SetDepth(32);
  EXPECT_EQ(a->OverlapsOpaque(&empty, 0, 0, 0, 0, 4, 4), 1);
  platform::RECT r{};
  // Dimensions without pixel memory: the size query needs only width and height and still answers
  // 54, while the calls that must read pixels return 0.
  empty.width = empty.height = 5;
  EXPECT_EQ(empty.GetOpaqueRect(&r), 0);
  EXPECT_EQ(empty.CreateMask(nullptr, 0), 44 + 5 * 2);
  std::vector<uint8_t> record(64);
  EXPECT_EQ(empty.CreateMask(reinterpret_cast<CollisionMask*>(record.data()), 0), 0);
}

}  // namespace

namespace {

// Keys that repeat within a 32-bit word and keys that do not, over widths
// whose rows end inside a word: one differing pixel anywhere, in any of its
// bytes, makes the surface not fully transparent.
TEST(FullTransparencyTest, AnyDifferingByteAnywhereCounts) {
  struct Case {
    int32_t depth;
    uint32_t key;
  };
  const Case cases[] = {{8, 0}, {8, 0x77}, {16, 0}, {16, 0x1234}, {24, 0}, {24, 0x555555}, {24, 0x123456},
                        {32, 0}, {32, 0x00FF00FF}};
  for (const Case c : cases) {
    // At 24 bits a width of 5 makes 15 bytes, three whole words and 3 bytes over; a difference in
    // that remainder must count too.
    for (int32_t w : {1, 2, 3, 5, 7}) {
      SurfacePtr s = Keyed(c.depth, w, 3, c.key);
      EXPECT_EQ(s->IsFullyTransparent(), 1) << c.depth << " " << c.key << " " << w;
      for (int32_t x = 0; x < w; ++x)
        for (int32_t byte = 0; byte < s->bytesPerPixel; ++byte) {
          // One bit is flipped in the last row and flipped back after the check, so each round
          // starts from a surface that is all key.
          uint8_t* p = s->PixelAt(x, 2) + byte;
          *p ^= 0x40;
          EXPECT_EQ(s->IsFullyTransparent(), 0) << c.depth << " " << c.key << " " << w << " " << x << "." << byte;
          *p ^= 0x40;
        }
    }
  }
}

// Keyed masks of every width up to 19, plain and platform, against a
// per-pixel packing done here.
TEST(CreateMaskTest, KeyedMasksEqualAPerPixelPacking) {
  std::mt19937 rng(11);
  for (int32_t w = 1; w <= 19; ++w) {
    // More rows than the six that a platform column keeps, so that the limit really comes into
    // play with two thirds of the pixels solid.
    const int32_t h = 9;
    SurfacePtr s = Keyed(8, w, h);
    std::vector<uint8_t> solid(size_t(w * h));
    for (int32_t i = 0; i < w * h; ++i)
      if (rng() % 3 != 0) {
        solid[size_t(i)] = 1;
        Put(*s, i % w, i / w, 0x10);
      }
    const int32_t row_bytes = (w + 15) / 16 * 2;
    for (uint32_t flags : {0u, 1u}) {
      std::vector<uint8_t> expected(size_t(row_bytes * h), 0);
      std::vector<int32_t> kept(size_t(w), 0);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          // The order of the tests matters: a transparent pixel leaves before the counter is
          // touched, so gaps do not use up the six. The seventh solid pixel of a column finds the
          // counter at 6 and is skipped.
          if (!solid[size_t(y * w + x)] || (flags && kept[size_t(x)]++ >= 6)) continue;
          expected[size_t(y * row_bytes + x / 8)] |= uint8_t(1 << (x % 8));
        }
      const auto record = MaskOf(*s, flags);
      EXPECT_EQ(std::vector<uint8_t>(record.begin() + 44, record.begin() + 44 + ptrdiff_t(expected.size())), expected)
          << "width " << w << " flags " << flags;
    }
  }
}

}  // namespace
