// Image files and surfaces through the exports: imports that re-type and
// resize surfaces, exports read back by Pillow and ImageMagick, sequences
// read back by netpbm, and file queries.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "runtime/surface/SurfaceHandle.h"

namespace {

using namespace filters_test;

// Pixels are three bytes each, red first, row by row from the top and without padding between
// lines.
struct Decoded {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

// The plug-in folder and the fixture images are made once and shared by all tests, while each test
// gets its own host, manager and surfaces. Expected colours come from the .rgb files beside the
// images or from outside tools, and are compared as 32-bit values with red in the low byte. Files
// that tests write stay in the shared folder for the rest of the suite.
class ImageFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new PluginFolder({{"bmp.ift", "bmp"}, {"bmp8.ift", "bmp8"}, {"ppm.ift", "ppm"}});
    // FIXTURE_SCRIPT_DIR must be a string literal, as it is joined to its neighbours at compile
    // time.
    Shell("/usr/bin/python3 '" FIXTURE_SCRIPT_DIR "/make_bmp_fixtures.py' '" + folder_->path() + "'");
  }
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override { korvex_ord_594(); }
  // Surfaces are released first, while what 594 set up is still in place; 461 comes last.
  void TearDown() override {
    for (cSurfaceHandle* s : surfaces_) korvex_ord_174(s);
    korvex_ord_461();
  }

  // Makes a surface in two steps: 172 supplies a prototype of the wanted depth, then 372 gives the
  // new surface its size and that format. TearDown releases the result, so callers must not.
  cSurfaceHandle* Surface(int w, int h, int depth) {
    cSurfaceHandle* prototype = nullptr;
    korvex_ord_172(&prototype, depth, 0, 0);
    cSurfaceHandle* s = korvex_ord_173();
    korvex_ord_372(s, w, h, prototype);
    // ASSERT macros need a function returning void, so a failure is only recorded here and the
    // surface is returned all the same.
    EXPECT_EQ(korvex_ord_610(s), 1);
    surfaces_.push_back(s);
    return s;
  }
  // Colours of 15- and 16-bit surfaces go through their pixel memory, with
  // channels widened by shifting.
  static uint32_t Colour(cSurfaceHandle* s, int x, int y) {
    uint32_t c = 0;
    const int depth = korvex_ord_487(s);
    if (depth != 15 && depth != 16) {
      korvex_ord_554(s, x, y, &c);
      return c;
    }
    // Each 620 is paired with a 762 once the pointer is no longer needed; two bytes per pixel give
    // the 2 * x.
    const uint8_t* p = korvex_ord_620(s) + y * korvex_ord_551(s) + 2 * x;
    const uint32_t v = p[0] | p[1] << 8;
    korvex_ord_762(s);
    // Five-bit channels move to the top of their byte with the low bits left zero, so a full
    // channel reads 0xF8, not 0xFF. With 16 bits green has six bits and reaches 0xFC.
    if (depth == 15) return ((v >> 7) & 0xF8) | ((v >> 2) & 0xF8) << 8 | ((v << 3) & 0xF8) << 16;
    return ((v >> 8) & 0xF8) | ((v >> 3) & 0xFC) << 8 | ((v << 3) & 0xF8) << 16;
  }
  // The counterpart of Colour. It drops the low bits, so on a 15- or 16-bit surface a red of 29 is
  // stored as 3 and reads back as 24.
  static void SetColour(cSurfaceHandle* s, int x, int y, uint32_t c) {
    const int depth = korvex_ord_487(s);
    if (depth != 15 && depth != 16) return korvex_ord_745(s, x, y, c);
    // Blue is not masked, so the top byte of c must be zero.
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = c >> 16;
    const uint32_t v = depth == 15 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    uint8_t* p = korvex_ord_620(s) + y * korvex_ord_551(s) + 2 * x;
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
    korvex_ord_762(s);
  }
  static std::u16string File(const std::string& name) { return U16(folder_->File(name)); }
  static Decoded Pillow(const std::string& name) {
    Decoded d;
    const std::string rgb = ReadBytes(folder_->File(name + ".rgb"));
    d.rgb.assign(rgb.begin(), rgb.end());
    // The size is fixed, so this works only for fixtures of 13 by 7 pixels, whose .rgb file holds
    // 273 bytes.
    d.w = 13, d.h = 7;
    return d;
  }
  // Packs red into the low byte, the same layout Colour returns, so the two can be compared
  // directly.
  static uint32_t PillowColour(const Decoded& d, int x, int y) {
    const uint8_t* p = &d.rgb[size_t(3 * (y * d.w + x))];
    return p[0] | p[1] << 8 | p[2] << 16;
  }

  KorvexHost host;
  FilterApi api{host};
  // Built anew for every test from the shared folder, which SetUpTestSuite has created by then.
  Manager manager{api, folder_->path()};
  std::vector<cSurfaceHandle*> surfaces_;
  static PluginFolder* folder_;
};
PluginFolder* ImageFilesTest::folder_ = nullptr;

// Widens 5- and 6-bit channels by shifting, as the library does.
uint32_t Shifted(uint32_t rgb, int green_bits) {
  // Scales to the smaller range with rounding, then shifts back up. A value of 100 becomes 12 in
  // five bits and returns as 96; in six bits it becomes 25 and returns as 100.
  auto channel = [](uint32_t v, int bits) { return uint32_t(std::lround(v * double((1 << bits) - 1) / 255.0)) << (8 - bits); };
  return channel(rgb & 0xFF, 5) | channel((rgb >> 8) & 0xFF, green_bits) << 8 | channel(rgb >> 16, 5) << 16;
}

// Without flags the surface takes the image's depth and size; the pixels
// read back are Pillow's (16-bit files at their own precision).
TEST_F(ImageFilesTest, ImportTakesTheImagesDepthAndSize) {
  struct Case {
    const char* name;
    int depth, green_bits;
  };
  // Files of 1 and 4 bits per pixel are expected as 8-bit surfaces. green_bits is 0 where the
  // colours must match exactly.
  const Case cases[] = {{"pil_1.bmp", 8, 0},  {"im_4.bmp", 8, 0},    {"pil_8p.bmp", 8, 0}, {"im_8.bmp", 8, 0},
                        {"im_555.bmp", 15, 5}, {"im_565.bmp", 16, 6}, {"pil_24.bmp", 24, 0}, {"top_24.bmp", 24, 0},
                        {"pil_32.bmp", 32, 0}, {"im_32.bmp", 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The surface starts with a depth and size unlike the file's, so matching values afterwards
    // can only come from the import.
    cSurfaceHandle* s = Surface(10, 10, c.depth == 24 ? 16 : 24);
    uint32_t id = 0;
    ASSERT_EQ(korvex_ord_1050(manager.get(), File(c.name).c_str(), s, &id, 0), 1);
    EXPECT_EQ(id, kBmpId);
    EXPECT_EQ(korvex_ord_487(s), c.depth);
    ASSERT_EQ(korvex_ord_585(s), 13);
    ASSERT_EQ(korvex_ord_520(s), 7);
    const Decoded d = Pillow(c.name);
    // Mismatches are counted so that a bad import gives one failure instead of up to 91.
    int wrong = 0;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        const uint32_t want = c.green_bits ? Shifted(PillowColour(d, x, y), c.green_bits) : PillowColour(d, x, y);
        wrong += Colour(s, x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Flag 1 keeps the surface's depth and only resizes it; flag 2 keeps an
// 8-bit surface's palette; flag 4 takes the top-left pixel as transparent
// colour unless flag 8 switches transparency off.
TEST_F(ImageFilesTest, ImportFlags) {
  const Decoded d = Pillow("pil_24.bmp");
  cSurfaceHandle* s = Surface(10, 10, 16);
  ASSERT_EQ(korvex_ord_1050(manager.get(), File("pil_24.bmp").c_str(), s, nullptr, 1), 1);
  EXPECT_EQ(korvex_ord_487(s), 16);
  EXPECT_EQ(korvex_ord_585(s), 13);
  const uint8_t* line = korvex_ord_620(s) + 3 * korvex_ord_551(s);
  const uint32_t rgb = PillowColour(d, 5, 3);
  // Converting 24-bit pixels to the 16-bit surface cuts off low bits, unlike the rounding in
  // Shifted. Red 0xFF, green 0x80 and blue 0x40 give 0xF800 | 0x0400 | 0x0008 = 0xFC08.
  const uint32_t want = ((rgb & 0xF8) << 8) | (((rgb >> 8) & 0xFC) << 3) | ((rgb >> 16) >> 3);
  EXPECT_EQ(uint32_t(line[10] | line[11] << 8), want);
  korvex_ord_762(s);

  // An 8-bit surface with a palette of its own keeps it with flag 2.
  cSurfaceHandle* indexed = Surface(4, 4, 8);
  // The palette header takes 4 bytes and each of the 256 entries another 4. LOGPALETTE itself
  // declares a single entry, so the block must supply the rest.
  std::vector<uint8_t> block(4 + 4 * 256, 0);
  auto* palette = reinterpret_cast<platform::LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = 256;
  // Entry 200 becomes red 200, green 55, blue 77, which is what the check after the import looks
  // for.
  for (int i = 0; i < 256; ++i) palette->palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), 77, 0};
  ASSERT_EQ(korvex_ord_742(indexed, palette, 0), 1);
  ASSERT_EQ(korvex_ord_1050(manager.get(), File("pil_8p.bmp").c_str(), indexed, nullptr, 2), 1);
  platform::PALETTEENTRY kept[256];
  ASSERT_GT(korvex_ord_547(indexed, kept, 0, 256), 0);
  EXPECT_EQ(kept[200].peRed, 200);
  EXPECT_EQ(kept[200].peBlue, 77);

  cSurfaceHandle* t = Surface(2, 2, 24);
  // The same known colour is set on all three surfaces before importing, so that replaced,
  // switched off and untouched can be told apart.
  korvex_ord_753(t, 0x123456);
  ASSERT_EQ(korvex_ord_1050(manager.get(), File("pil_24.bmp").c_str(), t, nullptr, 4), 1);
  EXPECT_EQ(korvex_ord_571(t), PillowColour(d, 0, 0));
  cSurfaceHandle* u = Surface(2, 2, 24);
  korvex_ord_753(u, 0x123456);
  ASSERT_EQ(korvex_ord_1050(manager.get(), File("pil_24.bmp").c_str(), u, nullptr, 4 | 8), 1);
  EXPECT_NE(korvex_ord_571(u), PillowColour(d, 0, 0));
  cSurfaceHandle* v = Surface(2, 2, 24);
  korvex_ord_753(v, 0x123456);
  ASSERT_EQ(korvex_ord_1050(manager.get(), File("pil_24.bmp").c_str(), v, nullptr, 0), 1);
  EXPECT_EQ(korvex_ord_571(v), 0x123456u);
}

TEST_F(ImageFilesTest, ImportRefusals) {
  WriteBytes(folder_->File("text.txt"), "plain text");
  cSurfaceHandle* s = Surface(3, 3, 24);
  // A marker: no refused import may overwrite it, nor change the surface's width of 3, as checked
  // after the calls.
  uint32_t id = 99;
  EXPECT_EQ(korvex_ord_1050(manager.get(), nullptr, s, &id, 0), 0);
  EXPECT_EQ(korvex_ord_1050(manager.get(), u"", s, &id, 0), 0);
  EXPECT_EQ(korvex_ord_1050(manager.get(), File("missing.bmp").c_str(), s, &id, 0), 0);
  EXPECT_EQ(korvex_ord_1050(manager.get(), File("text.txt").c_str(), s, &id, 0), 0);
  EXPECT_EQ(korvex_ord_1050(manager.get(), File("pil_24.bmp").c_str(), nullptr, &id, 0), 0);
  // Goes through the 8-bit path with a valid file and surface, so the null manager is the only
  // reason to refuse.
  EXPECT_EQ(korvex_ord_136(nullptr, (folder_->File("pil_24.bmp")).c_str(), s, &id, 0), 0);
  EXPECT_EQ(id, 99u);
  EXPECT_EQ(korvex_ord_585(s), 3);
  // After all the refusals the same surface still imports normally and takes the image's width.
  EXPECT_EQ(korvex_ord_136(manager.get(), folder_->File("pil_24.bmp").c_str(), s, &id, 0), 1);
  EXPECT_EQ(korvex_ord_585(s), 13);
}

TEST_F(ImageFilesTest, FileQueries) {
  WriteBytes(folder_->File("text.txt"), "plain text");
  // Two frames make this an animation; still.ppm has one frame from the same tool, so only the
  // frame count separates the two answers.
  const std::string anim = folder_->File("anim.ppm");
  Shell("{ ppmmake red 2 2; ppmmake blue 2 2; } > '" + anim + "'");
  Shell("ppmmake green 2 2 > '" + folder_->File("still.ppm") + "'");
  CImageFilterMgr* m = manager.get();
  EXPECT_EQ(korvex_ord_1022(m, File("pil_8p.bmp").c_str()), 1);
  EXPECT_EQ(korvex_ord_1022(m, File("text.txt").c_str()), 0);
  EXPECT_EQ(korvex_ord_1022(m, u""), 0);
  EXPECT_EQ(korvex_ord_138(m, anim.c_str()), 1);

  // Starts at 7, which is neither answer, so the first check also shows that the result was
  // written.
  int32_t still = 7;
  EXPECT_EQ(korvex_ord_1021(m, File("anim.ppm").c_str(), &still), 1);
  EXPECT_EQ(still, 0);
  EXPECT_EQ(korvex_ord_1021(m, File("still.ppm").c_str(), &still), 1);
  EXPECT_EQ(still, 1);
  EXPECT_EQ(korvex_ord_141(m, folder_->File("text.txt").c_str(), &still), 0);
  // The previous query left 1 here, so an unrecognised file still sets the result to 0 although
  // the call fails.
  EXPECT_EQ(still, 0);

  std::vector<uint8_t> block(4 + 4 * 256, 0xEE);
  auto* palette = reinterpret_cast<platform::LOGPALETTE*>(block.data());
  ASSERT_EQ(korvex_ord_1051(m, File("pil_1.bmp").c_str(), palette), 1);
  EXPECT_EQ(palette->palNumEntries, 2);
  EXPECT_EQ(palette->palPalEntry[1].peRed, 255);
  // Two entries end at byte 12 (4 + 2 * 4), so this is the first byte that must keep the fill.
  EXPECT_EQ(block[12], 0xEE);  // only 4 * count + 4 bytes written
  EXPECT_EQ(korvex_ord_1051(m, File("pil_24.bmp").c_str(), palette), 0);
  EXPECT_EQ(korvex_ord_139(m, folder_->File("text.txt").c_str(), palette), 0);
}

// Surfaces of every depth saved through the default filter and the 8-bit-
// only one: Pillow's decoding and ImageMagick's reading equal the colours
// the surface (or an 8-bit copy of it) holds.
TEST_F(ImageFilesTest, ExportReadBackByPillowAndImageMagick) {
  struct Case {
    int depth;
    uint32_t id;
    int file_bits;
  };
  // An id of 0 takes the default filter. It keeps 8-bit surfaces at 8 bits and is expected to
  // write the other depths as 24; the BMP8 filter forces a 24-bit surface down to 8.
  const Case cases[] = {{8, 0, 8}, {15, 0, 24}, {16, 0, 24}, {24, 0, 24}, {32, 0, 24}, {24, Id("BMP8"), 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " through " << std::hex << c.id);
    constexpr int w = 9, h = 5;
    cSurfaceHandle* s = Surface(w, h, c.depth);
    // The largest channel values are 8 * 29 = 232, 4 * 51 = 204 and 12 * 17 = 204, so no channel
    // spills into the next.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetColour(s, x, y, uint32_t(x * 29 | (y * 51) << 8 | ((x + y) * 17) << 16));
    // What the file should hold: the surface's colours, or those of an 8-bit copy.
    cSurfaceHandle* expected = s;
    if (c.file_bits == 8 && c.depth != 8) {
      // The copy goes through the library's own colour reduction, so the file is compared with the
      // colours that reduction gives, not with the original ones.
      expected = Surface(w, h, 8);
      korvex_ord_342(s, expected);
    }
    // The expected picture is built as a binary PPM: its header, then red, green and blue bytes
    // without padding. Colour has red in the low byte, so the bytes are appended from the low end
    // up.
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t colour = Colour(expected, x, y);
        ppm += char(colour & 0xFF), ppm += char((colour >> 8) & 0xFF), ppm += char(colour >> 16);
      }
    const std::string out = folder_->File("export.bmp");
    WriteBytes(folder_->File("expected.ppm"), ppm);
    ASSERT_EQ(korvex_ord_1030(manager.get(), U16(out).c_str(), s, c.id), 1);
    // Byte 28 of a bitmap file is the low byte of its bits-per-pixel field.
    EXPECT_EQ(uint8_t(ReadBytes(out)[28]), c.file_bits);

    const std::string pillow = Shell(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" + out + "'");
    // Pillow returns bare pixels, so the PPM header is cut off by taking the last 3 * 9 * 5 = 135
    // bytes.
    EXPECT_EQ(pillow, ppm.substr(ppm.size() - size_t(3 * w * h)));
    // compare prints the number of differing pixels on stderr, hence the redirection. The closing
    // true hides its exit status, which is nonzero when images differ.
    const std::string ae = Shell("/usr/bin/compare -metric AE '" + out + "' '" + folder_->File("expected.ppm") +
                                 "' null: 2>&1; true");
    EXPECT_EQ(ae, "0");
  }
}

TEST_F(ImageFilesTest, ExportRefusals) {
  cSurfaceHandle* s = Surface(3, 3, 24);
  // Created but never given a size or format through 372, which makes it invalid to export. As it
  // does not come from Surface(), it is registered by hand for release.
  cSurfaceHandle* invalid = korvex_ord_173();
  surfaces_.push_back(invalid);
  const std::u16string out = File("refused.bmp");
  EXPECT_EQ(korvex_ord_1030(manager.get(), out.c_str(), invalid, 0), 0);
  EXPECT_EQ(korvex_ord_1030(manager.get(), u"", s, 0), 0);
  EXPECT_EQ(korvex_ord_1030(manager.get(), out.c_str(), s, Id("none")), 0);
  EXPECT_EQ(korvex_ord_140(nullptr, folder_->File("refused.bmp").c_str(), s, 0), 0);
  // The requested filter decides the format, not the file name: the .bmp file starts with a PPM
  // header.
  EXPECT_EQ(korvex_ord_140(manager.get(), folder_->File("written.bmp").c_str(), s, kPpmId), 1);
  EXPECT_TRUE(ReadBytes(folder_->File("written.bmp")).starts_with("P6\n"));
}

// A sequence written from a surface and read back by netpbm and
// ImageMagick; frames netpbm wrote read one by one into a surface.
TEST_F(ImageFilesTest, Sequences) {
  const std::string path = folder_->File("seq.ppm");
  cSurfaceHandle* s = Surface(6, 4, 24);
  Session session(api, manager.get());
  // The filter must be chosen first, as the sequence is written through this session and the start
  // call names none.
  ASSERT_EQ(api.select_by_id(session.get(), kPpmId), 1);
  korvex_ord_445(s, 0x0000F8);
  // A refused start must leave the session usable, since the next line starts the sequence on it.
  EXPECT_EQ(korvex_ord_1019(0, nullptr, s, session.get(), 0, 0, 0, 0), 0);
  // Starting the sequence also writes the surface as its first frame, so two more calls to 146
  // make the three frames counted below.
  ASSERT_EQ(korvex_ord_1019(0, U16(path).c_str(), s, session.get(), 0, 0, 0, 0), 1);
  korvex_ord_445(s, 0x00FC00);
  ASSERT_EQ(korvex_ord_146(0, s, session.get(), 0), 1);
  korvex_ord_445(s, 0xF80000);
  ASSERT_EQ(korvex_ord_146(0, s, session.get(), 0), 1);
  // Ends the sequence before the outside tools read the file.
  korvex_ord_144(0, session.get());
  const std::string listing = Shell("pamfile -allimages '" + path + "'");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3) << listing;
  // ImageMagick counts from 0, so [1] is the second frame, filled with 0x00FC00: green 252.
  EXPECT_EQ(Shell("/usr/bin/convert '" + path + "[1]' -depth 8 rgb:- | od -An -tu1 -N3"), "   0 252   0\n");

  const std::string frames = folder_->File("frames.ppm");
  Shell("{ ppmmake rgb:10/20/30 3 2; ppmmake rgb:40/50/60 3 2; } > '" + frames + "'");
  // Starts as a single 8-bit pixel, so the depth of 24 and a readable pixel (2, 1) both come from
  // the file.
  cSurfaceHandle* target = Surface(1, 1, 8);
  Session reader(api, manager.get());
  // Opening already reads the first frame into the surface; each 143 then reads the next one and
  // returns 0 when none is left.
  ASSERT_EQ(korvex_ord_1020(0, U16(frames).c_str(), target, reader.get(), 0), 1);
  EXPECT_EQ(korvex_ord_487(target), 24);
  // The file's rgb:10/20/30 appears reversed because red sits in the low byte.
  EXPECT_EQ(Colour(target, 2, 1), 0x302010u);
  EXPECT_EQ(korvex_ord_143(0, target, reader.get()), 1);
  EXPECT_EQ(Colour(target, 2, 1), 0x605040u);
  EXPECT_EQ(korvex_ord_143(0, target, reader.get()), 0);
  korvex_ord_147(0, reader.get());
  EXPECT_EQ(korvex_ord_1020(0, u"", target, reader.get(), 0), 0);
}

}  // namespace
