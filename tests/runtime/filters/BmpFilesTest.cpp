// BMP files written by Pillow and ImageMagick read through a session into
// buffers of every depth: the pixels equal Pillow's decoding carried through
// the library's conversion formulas. Truncated and corrupted files fail
// cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"

namespace {

using namespace filters_test;

// One manifest line with its decoded pixels. rgb holds 3 bytes a pixel with no row padding, so
// pixel (x, y) starts at 3 * (y * w + x). fourth holds one byte a pixel or is empty, and Expected
// then wants 0 there.
struct Reference {
  std::string name;
  int w = 0, h = 0, bits = 0;
  bool top_down = false;
  std::vector<uint8_t> rgb;  // Pillow's decoding, rows top-down
  std::vector<uint8_t> fourth;  // the fourth bytes of a 32-bit file, when Pillow reads them as alpha
};

struct Colour {
  int r, g, b;
};

// Scales 0..255 to the nearest step of 0..top, which undoes the widening of 5 or 6 bits: a stored
// 16 widened to 131 comes back as 16, where truncating 131 * 31 / 255 = 15.9 would give 15.
int Round(int v, int top) { return int(std::lround(v * double(top) / 255.0)); }

// A 6 x 6 x 6 cube and 40 greys.
std::vector<uint8_t> TargetPalette() {
  std::vector<uint8_t> block(kFilterPaletteBytes, 0);
  auto* p = reinterpret_cast<platform::LOGPALETTE*>(block.data());
  p->palVersion = 0x300;
  p->palNumEntries = 256;
  int i = 0;
  // 216 cube entries and 40 greys fill the 256 exactly. Greys 51 and 153 repeat cube colours, so a
  // lookup by table and a search by Nearest can give different indexes for one colour.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p->palPalEntry[i++] = {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
  for (int k = 0; k < 40; ++k) p->palPalEntry[i++] = {uint8_t(3 + k * 6), uint8_t(3 + k * 6), uint8_t(3 + k * 6), 0};
  return block;
}

// Takes the smallest sum of channel differences. The strict comparison keeps the lowest index on a
// tie, so (51, 51, 51) gives cube entry 43, not its grey twin 224.
int Nearest(const platform::LOGPALETTE* p, int r, int g, int b) {
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < p->palNumEntries; ++i) {
    const auto& e = p->palPalEntry[i];
    const int d = std::abs(e.peRed - r) + std::abs(e.peGreen - g) + std::abs(e.peBlue - b);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

class BmpFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = new PluginFolder({{"bmp.ift", "bmp"}});
    Shell("/usr/bin/python3 '" FIXTURE_SCRIPT_DIR "/make_bmp_fixtures.py' '" + fixtures_->path() + "'");
    std::ifstream manifest(fixtures_->File("manifest.txt"));
    std::string line;
    while (std::getline(manifest, line)) {
      Reference ref;
      std::string rows;
      // Only the word "down" marks a file whose rows run from the top; any other word counts as
      // bottom-up.
      std::istringstream(line) >> ref.name >> ref.w >> ref.h >> ref.bits >> rows;
      ref.top_down = rows == "down";
      const std::string rgb = ReadBytes(fixtures_->File(ref.name + ".rgb"));
      ref.rgb.assign(rgb.begin(), rgb.end());
      const std::string fourth = ReadBytes(fixtures_->File(ref.name + ".a"));
      ref.fourth.assign(fourth.begin(), fourth.end());
      references_.push_back(ref);
    }
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    references_.clear();
  }

  KorvexHost host;
  // Built from host, so host must stay declared above it.
  FilterApi api{host};
  static PluginFolder* fixtures_;
  static std::vector<Reference> references_;
};
PluginFolder* BmpFilesTest::fixtures_ = nullptr;
std::vector<Reference> BmpFilesTest::references_;

// The colour as stored in the file: 16-bit files keep 5 or 6 bits, which
// Pillow widened; the library widens them by shifting.
Colour FileColour(const Reference& ref, int x, int y, int* r5, int* g5, int* b5) {
  const uint8_t* p = &ref.rgb[size_t(3 * (y * ref.w + x))];
  *r5 = Round(p[0], 31), *b5 = Round(p[2], 31);
  *g5 = Round(p[1], ref.bits == 16 ? 63 : 31);
  // Shifting leaves the low bits clear: a full 5-bit 31 becomes 248, not 255, and the palette
  // search must see 248.
  if (ref.bits == 15) return {*r5 << 3, *g5 << 3, *b5 << 3};
  if (ref.bits == 16) return {*r5 << 3, *g5 << 2, *b5 << 3};
  return {p[0], p[1], p[2]};
}

// Every pixel as the read format stores it; for 8 bits the inverse table
// is modelled with its first-hit caching, in the order the file's rows come.
std::vector<uint8_t> Expected(const Reference& ref, int depth, bool palette_file, int pitch,
                              const platform::LOGPALETTE* target) {
  // The same fill as the buffer handed to the library, so padding has to come back untouched for
  // the two to be equal.
  std::vector<uint8_t> out(size_t(pitch) * size_t(ref.h), 0xEE);
  // 253 marks an empty slot. It is also a valid palette index, so a slot holding entry 253 is
  // searched again at each use.
  std::vector<int> table(65536, 253);
  for (int i = 0; i < target->palNumEntries; ++i) {
    const auto& e = target->palPalEntry[i];
    // Later entries overwrite earlier ones with the same 5-6-5 key: (51, 51, 51) ends as grey 224,
    // the opposite of the tie rule in Nearest.
    table[size_t(((e.peRed & 0xF8) << 8) | ((e.peGreen & 0xFC) << 3) | (e.peBlue >> 3))] = i;
  }
  for (int n = 0; n < ref.h; ++n) {
    // n follows the file's row order and y the picture's. The order matters for 8 bits, where the
    // first colour to reach an empty slot settles the index for its whole key.
    const int y = ref.top_down ? n : ref.h - 1 - n;
    for (int x = 0; x < ref.w; ++x) {
      int r5, g5, b5;
      const Colour c = FileColour(ref, x, y, &r5, &g5, &b5);
      // (depth + 1) / 8 is the bytes per pixel: 15 and 16 both give 2, while 8, 24 and 32 give 1,
      // 3 and 4.
      uint8_t* px = &out[size_t(y * pitch + x * ((depth + 1) / 8))];
      uint32_t v = 0;
      switch (depth) {
        case 8: {
          // Files read as palette files match each colour by itself, without the shared table.
          if (palette_file) {
            px[0] = uint8_t(Nearest(target, c.r, c.g, c.b));
            break;
          }
          const uint32_t key = ref.bits == 15 ? (r5 << 11) | (g5 << 6) | b5
                               : ref.bits == 16 ? (r5 << 11) | (g5 << 5) | b5
                                                : ((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3);
          // The exact colour, not the key, is searched. (24, 0, 0) and (31, 0, 0) share a key, but
          // the nearest entries are 0 and 36; whichever comes first decides for both.
          if (table[key] == 253) table[key] = Nearest(target, c.r, c.g, c.b);
          px[0] = uint8_t(table[key]);
          break;
        }
        case 15:
          // Bits are dropped, never rounded: a 6-bit green loses its lowest bit, and 8-bit
          // channels keep their top five.
          v = ref.bits == 15   ? (r5 << 10) | (g5 << 5) | b5
              : ref.bits == 16 ? (r5 << 10) | ((g5 >> 1) << 5) | b5
                               : ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
          px[0] = uint8_t(v), px[1] = uint8_t(v >> 8);
          break;
        case 16:
          // Five bits of green move up by 6 and leave the lowest green bit clear, so white from a
          // 15-bit file becomes 0xFFDF, not 0xFFFF.
          v = ref.bits == 15   ? (r5 << 11) | (g5 << 6) | b5
              : ref.bits == 16 ? (r5 << 11) | (g5 << 5) | b5
                               : ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
          px[0] = uint8_t(v), px[1] = uint8_t(v >> 8);
          break;
        default:
          px[0] = uint8_t(c.b), px[1] = uint8_t(c.g), px[2] = uint8_t(c.r);
          // 32 to 32 is a plain copy: the file's fourth byte stays.
          if (depth == 32) px[3] = ref.fourth.empty() ? 0 : ref.fourth[size_t(y * ref.w + x)];
      }
    }
  }
  return out;
}

TEST_F(BmpFilesTest, EveryFileIntoEveryDepth) {
  // With no references the loops would pass without checking anything.
  ASSERT_FALSE(references_.empty());
  Manager manager(api, fixtures_->path());
  std::vector<uint8_t> palette = TargetPalette();
  auto* target = reinterpret_cast<const platform::LOGPALETTE*>(palette.data());
  for (const Reference& ref : references_) {
    for (int depth : {8, 15, 16, 24, 32}) {
      SCOPED_TRACE(testing::Message() << ref.name << " read as " << depth);
      const std::u16string path = U16(fixtures_->File(ref.name));
      Session s(api, manager.get());
      ASSERT_EQ(api.open_file_w(s.get(), path.c_str()), 0);
      ASSERT_EQ(s->filter->GetWidth(), ref.w);
      ASSERT_EQ(s->filter->GetHeight(), ref.h);
      const bool palette_file = s->filter->GetDepth() == 8;
      // Rows are rounded up to 4 bytes before the guard is added: 5 pixels at 24 bits take 15,
      // then 16, then 20 bytes.
      const int pitch = ((ref.w * ((depth + 1) / 8) + 3) & ~3) + 4;  // guard bytes at each line's end
      const std::vector<uint8_t> expected = Expected(ref, depth, palette_file, pitch, target);
      std::vector<uint8_t> got(expected.size(), 0xEE);
      ASSERT_EQ(api.read_image(s.get(), got.data(), ref.w, ref.h, pitch, depth, depth == 8 ? target : nullptr,
                               nullptr, 0),
                0);
      EXPECT_EQ(got, expected);
    }
  }
}

// Every prefix of valid files, and header bytes set to hostile values: the
// open or the read fails, nothing is read or written out of bounds.
TEST_F(BmpFilesTest, TruncatedAndCorruptedFilesFailCleanly) {
  Manager manager(api, fixtures_->path());
  // Opens the bytes from memory and, if that works, reads them at 32 bits into a buffer sized by
  // what the filter reports. Returns the first failing code or 0; the session is closed and the
  // input deleted on either path.
  auto attempt = [&](const std::string& bytes) {
    CInputMemFile* file = api.new_input_mem_file();
    api.input_mem_open(file, bytes.data(), uint32_t(bytes.size()));
    Session s(api, manager.get());
    int32_t result = api.open_input(s.get(), file);
    if (result == 0) {
      const int w = s->filter->GetWidth(), h = s->filter->GetHeight();
      std::vector<uint8_t> pixels(size_t(w) * 4 * size_t(h));
      result = api.read_image(s.get(), pixels.data(), w, h, w * 4, 32, nullptr, nullptr, 0);
    }
    api.close(s.get());
    api.delete_input(file);
    return result;
  };
  for (const char* name : {"pil_8p.bmp", "im_565.bmp", "pil_1.bmp", "im_32.bmp"}) {
    SCOPED_TRACE(name);
    const std::string whole = ReadBytes(fixtures_->File(name));
    // The whole file must read first, or the failures of its prefixes would prove nothing.
    ASSERT_EQ(attempt(whole), 0);
    for (size_t n = 0; n < whole.size(); ++n) EXPECT_NE(attempt(whole.substr(0, n)), 0) << n;
    for (size_t at = 0; at < 70; ++at)
      for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
        std::string bytes = whole;
        bytes[at] = char(value);
        // The result is not checked, since a changed byte may still leave a readable file, or
        // already have had that value. The call only has to return.
        attempt(bytes);
      }
  }
}

}  // namespace
