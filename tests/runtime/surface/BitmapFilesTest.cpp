// BMP files and packed DIBs both ways. Files written by Pillow, ImageMagick
// and netpbm load with the colours those tools read back; our saves read
// back the same in all three. Hostile headers are refused cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "InTempDir.h"
#include "platform/base/Heap.h"
#include "platform/files/Files.h"
#include "platform/modules/BitmapResources.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/surface/BitmapFiles.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "case_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Palettes need the thread registered with the palette registry.
struct PaletteThread : testing::Environment {
  void SetUp() override { korvex::RegisterPaletteThread(); }
};
// Initialising this constant registers the environment before main starts the tests. googletest
// takes ownership of the object, so nothing here deletes it.
const auto* const kPaletteThread = testing::AddGlobalTestEnvironment(new PaletteThread);

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary, closed at the end of the statement, so the bytes are on file before
  // a tool or a loader opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A missing tool makes the shell return a nonzero status, which counts as failure like an error of
// the tool. For a pipeline the status is that of its last command.
bool RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

struct Picture {
  int32_t w = 0, h = 0;
  Bytes rgb;  // row-major, top row first
};

// A P6 file; an empty picture when it is not one.
Picture ReadPpm(const std::string& path) {
  const Bytes b = ReadAll(path);
  Picture p;
  int maxval = 0, consumed = 0;
  // The %n stores how many characters the header took and does not count towards the three
  // conversions expected.
  if (b.size() < 2 || std::sscanf(reinterpret_cast<const char*>(b.data()), "P6 %d %d %d%n", &p.w, &p.h, &maxval,
                                  &consumed) != 3)
    return {};
  // Exactly one whitespace byte stands between the maximum value and the pixels.
  const size_t start = size_t(consumed) + 1;
  // Only one byte per channel is understood, and a short body gives an empty picture, which the
  // callers notice by its width of 0.
  if (maxval != 255 || b.size() < start + size_t(p.w * p.h * 3)) return {};
  p.rgb.assign(b.begin() + ptrdiff_t(start), b.begin() + ptrdiff_t(start + size_t(p.w * p.h * 3)));
  return p;
}

void WritePpm(const std::string& path, const Picture& p) {
  const std::string head = "P6\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n255\n";
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), p.rgb.begin(), p.rgb.end());
  WriteAll(path, out);
}

// 13 x 7 (odd rows, padded) from `colours` distinct colours.
Picture MakePicture(int colours, uint32_t seed) {
  // The generator's output is fixed by the C++ standard, so a seed gives the same numbers with
  // each library.
  std::mt19937 rng(seed);
  std::vector<uint32_t> palette;
  // The first two entries are black and white, so a two-colour picture survives conversion to 1
  // bit without loss.
  for (int i = 0; i < colours; ++i) palette.push_back(i == 0 ? 0 : i == 1 ? 0xFFFFFF : rng() & 0xFFFFFF);
  Picture p{13, 7, {}};
  for (int i = 0; i < p.w * p.h; ++i) {
    // The first pixels take the palette entries in turn and the rest are random, so each entry
    // occurs at least once: 91 pixels are enough for the 40 entries used at most.
    const uint32_t c = palette[size_t(i < colours ? i : int(rng() % uint32_t(colours)))];
    p.rgb.insert(p.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  return p;
}

const char kPython[] = "/usr/bin/python3";
const char kMagick[] = "/usr/bin/convert-im6.q16";

// Each peer's own reading of a BMP, as P6.
std::string PillowRead(const std::string& bmp, const std::string& ppm) {
  // The script stands in double quotes for the shell and the paths in single quotes for Python, so
  // the file names must contain neither.
  return std::string(kPython) + " -c \"from PIL import Image; Image.open('" + bmp + "').convert('RGB').save('" + ppm +
         "')\"";
}
std::string MagickRead(const std::string& bmp, const std::string& ppm) {
  // The depth of 8 makes the maximum value 255, the only one ReadPpm accepts.
  return std::string(kMagick) + " " + bmp + " -depth 8 ppm:" + ppm;
}
std::string NetpbmRead(const std::string& bmp, const std::string& ppm) {
  // bmptopnm may choose a bitmap or greymap format for simple pictures; ppmtoppm turns those into
  // the P6 that ReadPpm needs.
  return "bmptopnm " + bmp + " | ppmtoppm > " + ppm;
}

struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};

// A handle on a 1 x 1 memory surface of a depth; loads resize it.
void Prepare(cSurfaceHandle& handle, int32_t depth) {
  // The local prototype only supplies the depth; the handle gets the surface created from it. Its
  // width of 1 later shows whether a refused load left the surface alone.
  cBufferSurface prototype;
  prototype.SetDepthAndPalette(depth);
  SetSurfacePrototype(&handle, prototype.Create(1, 1));
}

Picture Colours(cSurfaceHandle& handle) {
  Picture p{handle.GetWidth(), handle.GetHeight(), {}};
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      uint32_t c = 0;
      handle.GetPixelColor(x, y, &c);
      // The colour value has red in its lowest byte and blue in its third, so the bytes go out
      // from the low end to give R, G, B.
      p.rgb.insert(p.rgb.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  return p;
}

// The 4-bit value of pixel (x, y) of a bottom-up BMP file.
int Nibble(const Bytes& file, int32_t w, int32_t h, int32_t x, int32_t y) {
  // Offset 46 holds the number of colours used, where 0 stands for the full 16.
  uint32_t used;
  std::memcpy(&used, file.data() + 46, 4);
  // Pixels follow the 54 header bytes and 4 bytes per colour. Rows are rounded up to 4 bytes: 13
  // pixels are 52 bits, which take 8 bytes.
  const size_t bits = 54 + size_t(used ? used : 16) * 4, row = size_t((w * 4 + 31) / 32 * 4);
  // The bottom row is stored first, so row y of the picture is row h - 1 - y of the file, with two
  // pixels to a byte.
  const uint8_t b = file[bits + size_t(h - 1 - y) * row + size_t(x / 2)];
  // The left pixel of each pair is in the high four bits.
  return x & 1 ? b & 15 : b >> 4;
}

struct PeerCase {
  const char* name;
  int colours;
  int bits;  // as the file stores them
  // Plain function pointers: the lambdas in the table capture nothing, so they convert to them.
  std::string (*write)(const std::string& ppm, const std::string& bmp);
  std::string (*read)(const std::string& bmp, const std::string& ppm);
};

// The mode is Python text placed right after the image variable, such as a convert call; an empty
// one saves the picture as it was read.
std::string Pillow(const std::string& mode, const std::string& ppm, const std::string& bmp) {
  return std::string(kPython) + " -c \"from PIL import Image; im = Image.open('" + ppm + "'); im" + mode + ".save('" +
         bmp + "')\"";
}

// The BMP3 prefix makes ImageMagick write the 40-byte header; the loader refuses the longer V4 and
// V5 ones, as HeaderRefusals checks. Colour counts fit the depth each peer is asked for.
const PeerCase kPeerCases[] = {
    {"pillow_1", 2, 1, [](auto& p, auto& b) { return Pillow(".convert('1')", p, b); }, PillowRead},
    {"pillow_L", 40, 8, [](auto& p, auto& b) { return Pillow(".convert('L')", p, b); }, PillowRead},
    {"pillow_P", 16, 8, [](auto& p, auto& b) { return Pillow(".convert('P', palette=1, colors=16)", p, b); },
     PillowRead},
    {"pillow_24", 40, 24, [](auto& p, auto& b) { return Pillow("", p, b); }, PillowRead},
    {"pillow_32", 40, 32, [](auto& p, auto& b) { return Pillow(".convert('RGBA')", p, b); }, PillowRead},
    {"magick_1", 2, 1, [](auto& p, auto& b) { return std::string(kMagick) + " " + p + " -type Bilevel BMP3:" + b; },
     MagickRead},
    {"magick_4", 16, 4, [](auto& p, auto& b) { return std::string(kMagick) + " " + p + " -type Palette -compress None BMP3:" + b; },
     MagickRead},
    {"magick_8", 40, 8, [](auto& p, auto& b) { return std::string(kMagick) + " " + p + " -type Palette -compress None BMP3:" + b; },
     MagickRead},
    {"magick_24", 40, 24,
     [](auto& p, auto& b) { return std::string(kMagick) + " " + p + " -type TrueColor BMP3:" + b; }, MagickRead},
    {"magick_32", 40, 32,
     [](auto& p, auto& b) {
       // Without the define, ImageMagick leaves alpha out of a BMP3 file and the depth would not
       // be 32.
       return std::string(kMagick) + " " + p + " -alpha on -define bmp3:alpha=true BMP3:" + b;
     },
     MagickRead},
    {"ppmtobmp_1", 2, 1, [](auto& p, auto& b) { return "ppmtobmp -bpp=1 " + p + " > " + b; }, NetpbmRead},
    {"ppmtobmp_4", 16, 4, [](auto& p, auto& b) { return "ppmtobmp -bpp=4 " + p + " > " + b; }, NetpbmRead},
    {"ppmtobmp_8", 40, 8, [](auto& p, auto& b) { return "ppmtobmp -bpp=8 " + p + " > " + b; }, NetpbmRead},
    {"ppmtobmp_24", 40, 24, [](auto& p, auto& b) { return "ppmtobmp -bpp=24 " + p + " > " + b; }, NetpbmRead},
};

class PeerFilesTest : public InTempDir, public testing::WithParamInterface<PeerCase> {};

TEST_P(PeerFilesTest, LoadWithTheColoursThePeerReads) {
  const PeerCase& c = GetParam();
  // The source picture is not the reference: a peer may change colours when it converts, for
  // instance to grey. What counts is how the same peer reads its own file.
  WritePpm("pic.ppm", MakePicture(c.colours, 17));
  if (!RunTool(c.write("pic.ppm", "peer.bmp")) || !RunTool(c.read("peer.bmp", "back.ppm"))) {
    // A missing tool skips the case on a developer's machine but fails it where CI is set, so the
    // check cannot silently vanish there.
    if (std::getenv("CI")) FAIL() << "peer tool missing";
    GTEST_SKIP() << "peer tool missing";
  }
  const Bytes file = ReadAll("peer.bmp");
  // Byte 28 is the low byte of the bits per pixel. Peers pick the depth partly by themselves, and
  // another one would test a different path than the case names.
  ASSERT_EQ(file[28], c.bits) << "the peer wrote another depth";
  const Picture expected = ReadPpm("back.ppm");
  ASSERT_EQ(expected.w, 13);
  for (int32_t depth : {32, 24}) {
    cSurfaceHandle handle;
    Prepare(handle, depth);
    ASSERT_EQ(handle.LoadBMPA("peer.bmp", 0), 1) << std::hex << handle.GetLastError();
    const Picture ours = Colours(handle);
    ASSERT_EQ(ours.w, expected.w);
    ASSERT_EQ(ours.h, expected.h);
    for (int32_t y = 0; y < ours.h; ++y)
      for (int32_t x = 0; x < ours.w; ++x) {
        const size_t i = size_t(y * ours.w + x) * 3;
        // For such a pixel the file's colour table does not decide the colour, so the peer's
        // reading is no guide. LowBitDepthsTakeEntriesFromTen shows the mapping.
        if (c.bits == 4 && Nibble(file, 13, 7, x, y) == 0) continue;  // 4-bit value 0 is index 0 of the surface
        EXPECT_TRUE(std::equal(ours.rgb.begin() + ptrdiff_t(i), ours.rgb.begin() + ptrdiff_t(i + 3),
                               expected.rgb.begin() + ptrdiff_t(i)))
            << c.name << " at " << depth << " bits, pixel " << x << "," << y << " ours " << int(ours.rgb[i]) << ","
            << int(ours.rgb[i + 1]) << "," << int(ours.rgb[i + 2]) << " peer " << int(expected.rgb[i]) << ","
            << int(expected.rgb[i + 1]) << "," << int(expected.rgb[i + 2]);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerFilesTest, testing::ValuesIn(kPeerCases), CaseName());

class OurSavesTest : public InTempDir, public testing::WithParamInterface<int32_t> {};

// What a surface holds, as colours; 15 and 16 bits decoded here (channels
// widened by shifting).
Picture Held(cSurfaceHandle& handle) {
  cSurfaceImplementation* s = handle.implementation;
  // The other depths go through GetPixelColor.
  if (s->depth != 15 && s->depth != 16) return Colours(handle);
  Picture p{s->width, s->height, {}};
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      uint16_t v;
      // Copied instead of cast, as PixelAt gives a byte pointer. At 15 bits 0x7C00 then decodes to
      // red 31 << 3 = 248; at 16 bits green has six bits and moves by two.
      std::memcpy(&v, s->PixelAt(x, y), 2);
      if (s->depth == 15)
        p.rgb.insert(p.rgb.end(), {uint8_t(v >> 10 << 3), uint8_t((v >> 5 & 31) << 3), uint8_t((v & 31) << 3)});
      else
        p.rgb.insert(p.rgb.end(), {uint8_t(v >> 11 << 3), uint8_t((v >> 5 & 63) << 2), uint8_t((v & 31) << 3)});
    }
  return p;
}

Bytes RawPixels(const cSurfaceImplementation& s) {
  Bytes out;
  // Takes only the bytes of the pixels in each row, so padding between rows does not enter the
  // comparison.
  for (int32_t y = 0; y < s.height; ++y) out.insert(out.end(), s.PixelAt(0, y), s.PixelAt(0, y) + s.bytesPerPixel * s.width);
  return out;
}

TEST_P(OurSavesTest, PeersReadBackWhatTheSurfaceHolds) {
  const int32_t depth = GetParam();
  cSurfaceHandle handle;
  Prepare(handle, depth);
  // The 1 x 1 surface creates the larger one that replaces it, so Prepare has to come first.
  SetSurfacePrototype(&handle, handle.implementation->Create(13, 7));
  std::mt19937 rng(5);
  // Fetched after the replacement, since the handle now holds another surface.
  cSurfaceImplementation* s = handle.implementation;
  for (int32_t y = 0; y < s->height; ++y)
    for (int32_t x = 0; x < s->width; ++x) {
      // In 5:5:5 the top bit belongs to no channel; it stays clear so that the raw comparison
      // below sees only colour bits.
      const uint32_t v = depth == 15 ? rng() & 0x7FFF : rng();
      std::memcpy(s->PixelAt(x, y), &v, size_t(s->bytesPerPixel));
    }
  ASSERT_EQ(handle.SaveBMPA("ours.bmp", 0), 1);
  const Picture held = Held(handle);
  // 15 and 16 bits: compare the bits stored (peers widen them differently).
  const int shift[3] = {depth == 15 || depth == 16 ? 3 : 0, depth == 15 ? 3 : depth == 16 ? 2 : 0,
                        depth == 15 || depth == 16 ? 3 : 0};
  for (auto read : {PillowRead, MagickRead, NetpbmRead}) {
    // netpbm reads the masks after a 40-byte header as pixels of 5:5:5.
    if (depth == 16 && read == NetpbmRead) continue;
    // Removes the previous peer's output, which would otherwise be compared again if this tool
    // wrote nothing.
    std::remove("back.ppm");
    if (!RunTool(read("ours.bmp", "back.ppm")) && !std::getenv("CI"))
      GTEST_SKIP() << "peer tool missing: " << read("ours.bmp", "back.ppm");
    // On CI a failed tool is not skipped: the file is then absent, the picture empty, and the
    // width check below fails.
    const Picture back = ReadPpm("back.ppm");
    ASSERT_EQ(back.w, 13) << read("ours.bmp", "back.ppm");
    ASSERT_EQ(back.h, 7);
    // i % 3 selects the channel's shift. At 16 bits a full green of 63 may come back as 255 while
    // we hold 252; shifted right by two, both are 63.
    for (size_t i = 0; i < back.rgb.size(); ++i)
      ASSERT_EQ(back.rgb[i] >> shift[i % 3], held.rgb[i] >> shift[i % 3])
          << read("ours.bmp", "back.ppm") << " byte " << i;
  }
  // And our own reader: the same pixels, and a 32-bit save reloads opaque.
  cSurfaceHandle again;
  Prepare(again, depth);
  ASSERT_EQ(again.LoadBMPA("ours.bmp", 0), 1);
  EXPECT_EQ(Held(again).rgb, held.rgb);
  // At 8 bits the colours compared above are enough, because the same colour may sit at another
  // index after loading.
  if (depth > 8) {
    // The random fourth bytes of the 32-bit surface are not saved without the alpha flag, so 0xFF
    // is expected in their place.
    Bytes expected = RawPixels(*s);
    if (depth == 32)
      for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 0xFF;
    EXPECT_EQ(RawPixels(*again.implementation), expected);
  }
  EXPECT_EQ(again.HasAlpha(), 0);
  EXPECT_EQ(again.GetDepth(), depth);
}

INSTANTIATE_TEST_SUITE_P(Depths, OurSavesTest, testing::Values(8, 15, 16, 24, 32), testing::PrintToStringParamName());

// A small BMP file of our own: header fields can be bent per case.
Bytes SmallBmp(int bits, int32_t w, int32_t h, uint32_t compression = 0, uint32_t used = 0) {
  // No count given means a full table: 16 entries at 4 bits, 256 at 8.
  const uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
  // Four bytes per colour, or three 4-byte masks when the compression field is 3.
  const uint32_t table = bits <= 8 ? colours * 4 : compression == 3 ? 12 : 0;
  // Rounds a row up to 4 bytes: 3 pixels of 24 bits are 9 bytes, stored as 12.
  const uint32_t row = uint32_t(((w * bits + 31) >> 3) & ~3);
  // A negative height counts by its absolute value. The 24-bit file of 3 x 2 used below has 54 + 2
  // * 12 = 78 bytes.
  Bytes f(14 + 40 + table + row * uint32_t(h < 0 ? -h : h), 0);
  // Offsets from the start of the file: 10 is where the pixels begin, 14 the header size, 18 and
  // 22 width and height, 26 the planes, 28 the bits, 30 the compression and 46 the colours used.
  // The tests bend these same places.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, 54 + table);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  put16(26, 1);
  put16(28, uint16_t(bits));
  put32(30, compression);
  put32(46, used);
  // Entry i is 0x102030 times i + 1, cut to 24 bits so the reserved byte stays 0. Blue is stored
  // first, so entry 0 has blue 0x30, green 0x20 and red 0x10.
  for (uint32_t i = 0; bits <= 8 && i < colours; ++i) put32(54 + 4 * i, 0x00102030u * (i + 1) & 0xFFFFFF);
  if (compression == 3) {
    // The red, green and blue masks: 5:6:5 at 16 bits, one byte per channel otherwise.
    put32(54, bits == 16 ? 0xF800 : 0xFF0000);
    put32(58, bits == 16 ? 0x07E0 : 0xFF00);
    put32(62, bits == 16 ? 0x001F : 0xFF);
  }
  return f;
}

class BmpTest : public InTempDir {};

TEST_F(BmpTest, HeaderRefusals) {
  struct Case {
    const char* name;
    Bytes file;
    uint32_t error;
  };
  // Planes and bit count are two-byte fields and need a size of 2; writing four bytes there would
  // also overwrite the field that follows.
  auto bent = [](Bytes f, size_t at, uint32_t v, int size = 4) {
    std::memcpy(&f[at], &v, size_t(size));
    return f;
  };
  const Bytes good = SmallBmp(24, 3, 2);
  // The error code is part of the check: an unsupported compression or 2-bit file reports the
  // palette depth, and the other bent headers report a failed lock.
  const Case cases[] = {
      {"run-length compressed", SmallBmp(8, 4, 2, 1), korvex::ErrPaletteDepth},
      {"2 bits", SmallBmp(2, 4, 2), korvex::ErrPaletteDepth},
      {"V4 header", bent(good, 14, 108), korvex::ErrLockFailed},
      {"V5 header", bent(good, 14, 124), korvex::ErrLockFailed},
      {"two planes", bent(good, 26, 2, 2), korvex::ErrLockFailed},
      {"zero width", bent(good, 18, 0), korvex::ErrLockFailed},
      {"negative width", bent(good, 18, uint32_t(-3)), korvex::ErrLockFailed},
      {"negative height", bent(good, 22, uint32_t(-2)), korvex::ErrLockFailed},
      {"12 bits", bent(good, 28, 12, 2), korvex::ErrLockFailed},
      // Each file is complete for what its header declares, so that it is
      // refused for the one bent field alone.
      {"bit fields at 24 bits", SmallBmp(24, 3, 2, 3), korvex::ErrLockFailed},
      {"too many colours", SmallBmp(4, 4, 2, 0, 17), korvex::ErrLockFailed},
      {"zero height", bent(good, 22, 0), korvex::ErrLockFailed},
      {"huge", bent(bent(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), korvex::ErrLockFailed},
      {"short body", Bytes(good.begin(), good.end() - 1), korvex::ErrLockFailed},
      {"not a bitmap", bent(good, 0, 0x5A4D, 2), korvex::ErrLockFailed},
  };
  for (const Case& c : cases) {
    WriteAll("bent.bmp", c.file);
    cSurfaceHandle handle;
    Prepare(handle, 32);
    EXPECT_EQ(handle.LoadBMPA("bent.bmp", 0), 0) << c.name;
    EXPECT_EQ(handle.GetLastError(), c.error) << c.name;
    EXPECT_EQ(handle.GetWidth(), 1) << c.name;  // the surface is untouched
  }
  // This handle has no surface at all; the file cannot be opened, and that is the error reported.
  cSurfaceHandle handle;
  EXPECT_EQ(handle.LoadBMPA("missing.bmp", 0), 0);
  EXPECT_EQ(handle.GetLastError(), korvex::ErrCannotOpen);
}

// A header that declares gigabytes of pixels over a few bytes: refused as a
// short body before anything is allocated. The bytes left are counted from
// the handle's position: a bitmap further into a file loads, and one cut
// short there is refused.
TEST_F(BmpTest, ShortFileIsRefusedBeforeItsBlockIsAllocated) {
  Bytes huge = SmallBmp(24, 3, 2);
  const uint32_t width = 30000, height = 20000;  // 90000 bytes a row: 1.8 GB
  std::memcpy(&huge[18], &width, 4);
  std::memcpy(&huge[22], &height, 4);
  WriteAll("huge.bmp", huge);
  cSurfaceHandle handle;
  Prepare(handle, 32);
  // Reset after Prepare, whose own surface must not count among the allocations.
  platform::ResetHeapHooks();
  EXPECT_EQ(handle.LoadBMPA("huge.bmp", 0), 0);
  EXPECT_EQ(handle.GetLastError(), korvex::ErrLockFailed);
  EXPECT_EQ(platform::HeapAllocationCalls(), 0u);

  // The bitmap starts 100 bytes into the file. With one byte cut, 77 are left of the 78 it needs,
  // though the whole file has 177; a check against the file size would let it through.
  Bytes placed(100, 0xEE);
  const Bytes good = SmallBmp(24, 3, 2);
  placed.insert(placed.end(), good.begin(), good.end());
  for (size_t cut : {size_t(0), size_t(1)}) {
    WriteAll("placed.bin", Bytes(placed.begin(), placed.end() - ptrdiff_t(cut)));
    platform::HANDLE file = korvex::FileOpenA("placed.bin", 0);
    ASSERT_NE(file, platform::INVALID_HANDLE_VALUE);
    korvex::FileSeek(file, 100);
    EXPECT_EQ(handle.LoadBMPFromHandle(file, 0, 0), cut ? 0 : 1) << cut;
    korvex::FileClose(file);
  }
}

TEST_F(BmpTest, EveryPrefixAndCorruptedHeaderByteFailsCleanly) {
  // Three layouts with something between header and pixels: a full 16-entry table, the three masks
  // and a short table of three entries.
  for (const Bytes& file : {SmallBmp(4, 5, 3), SmallBmp(16, 3, 2, 3), SmallBmp(8, 2, 2, 0, 3)}) {
    // Stops one byte short of the whole file, so each prefix lacks something and has to be
    // refused.
    for (size_t n = 0; n < file.size(); ++n) {
      WriteAll("cut.bmp", Bytes(file.begin(), file.begin() + ptrdiff_t(n)));
      cSurfaceHandle handle;
      Prepare(handle, 24);
      EXPECT_EQ(handle.LoadBMPA("cut.bmp", 0), 0) << n;
    }
    for (size_t at = 0; at < 54; ++at) {
      Bytes bent = file;
      // The exclusive or with a nonzero value ensures that the byte really changes.
      bent[at] ^= 0xA5;
      WriteAll("bent.bmp", bent);
      cSurfaceHandle handle;
      Prepare(handle, 24);
      // Some changed bytes may still leave a loadable file, so the result is not checked; only a
      // crash or a memory checker's report can fail this part.
      handle.LoadBMPA("bent.bmp", 0);  // loads or refuses, never reads past the file
    }
  }
}

TEST_F(BmpTest, LowBitDepthsTakeEntriesFromTen) {
  // 4 bits: values 0 and 3; 1 bit: values 0 and 1.
  Bytes four = SmallBmp(4, 2, 1);
  // The pixels follow 16 table entries of 4 bytes. The high half of the byte is the left pixel, 0,
  // and the low half the right one, 3.
  four[54 + 64] = 0x03;
  Bytes one = SmallBmp(1, 2, 1);
  // The top bit is the first pixel, so 0x40 sets the second. The table here has two entries, 8
  // bytes.
  one[54 + 8] = 0x40;  // second pixel set
  WriteAll("four.bmp", four);
  WriteAll("one.bmp", one);
  cSurfaceHandle handle;
  Prepare(handle, 8);
  ASSERT_EQ(handle.LoadBMPA("four.bmp", 4), 1);  // the bitmap's palette: its colours from entry 10
  // Value 0 stays at index 0, while 3 moves to 10 + 3 = 13. The 1-bit file below differs: there
  // value 0 moves as well, to 10.
  EXPECT_EQ(handle.GetPixelIndexDirect(0, 0), 0u);
  EXPECT_EQ(handle.GetPixelIndexDirect(1, 0), 13u);
  for (uint32_t i = 0; i < 16; ++i) {
    // Swaps red and blue between the file's order and a colour value: 0x102030 in the table is
    // expected as 0x302010.
    const uint32_t quad = 0x00102030u * (i + 1) & 0xFFFFFF;  // blue, green, red bytes
    EXPECT_EQ(handle.GetPaletteEntryColor(int32_t(10 + i)) & 0xFFFFFF,
              (quad & 0xFF) << 16 | (quad & 0xFF00) | (quad >> 16 & 0xFF)) << i;
  }
  ASSERT_EQ(handle.LoadBMPA("four.bmp", 1), 1);  // kept palette: remapped to the nearest entries
  // Value 3 has the table entry 0x102030 * 4 = 0x4080C0, which is 0xC08040 as a colour value.
  EXPECT_EQ(handle.GetPixelIndexDirect(1, 0), uint32_t(handle.GetNearestIndex(0xC08040)));
  ASSERT_EQ(handle.LoadBMPA("one.bmp", 4), 1);
  EXPECT_EQ(handle.GetPixelIndexDirect(0, 0), 10u);
  EXPECT_EQ(handle.GetPixelIndexDirect(1, 0), 11u);
}

TEST_F(BmpTest, BareHeadersFifteenBitsAndTransparentThirtyTwo) {
  // Without the file header.
  Bytes bare = SmallBmp(24, 3, 2);
  bare.erase(bare.begin(), bare.begin() + 14);
  // With the file header gone, the pixels start right after the 40-byte info header.
  bare[0 + 40 + 0] = 0x30;  // first stored pixel (bottom-left): blue 0x30
  WriteAll("bare.bmp", bare);
  cSurfaceHandle handle;
  Prepare(handle, 24);
  ASSERT_EQ(handle.LoadBMPA("bare.bmp", 0), 1);
  uint32_t c = 0;
  // The first stored row is the bottom one, so in a picture two rows high it is y = 1.
  handle.GetPixelColor(0, 1, &c);
  EXPECT_EQ(c, 0x300000u);

  // 16 bits BI_RGB is 5:5:5.
  Bytes rgb16 = SmallBmp(16, 1, 1);
  rgb16[54] = 0x00;
  rgb16[55] = 0x7C;  // red only in 5:5:5
  WriteAll("rgb16.bmp", rgb16);
  // A new surface of the wanted depth, as a load converts to the depth the handle already has. At
  // 15 bits the stored bytes match the file's exactly.
  Prepare(handle, 15);
  ASSERT_EQ(handle.LoadBMPA("rgb16.bmp", 0), 1);
  EXPECT_EQ(RawPixels(*handle.implementation), Bytes({0x00, 0x7C}));
  Prepare(handle, 32);
  ASSERT_EQ(handle.LoadBMPA("rgb16.bmp", 0), 1);
  handle.GetPixelColor(0, 0, &c);
  // Red 31 widens by shifting to 31 << 3 = 0xF8 in the low byte.
  EXPECT_EQ(c, 0x0000F8u);

  // A 32-bit file whose fourth bytes are all 0 loads fully transparent.
  Bytes clear = SmallBmp(32, 2, 2);
  // Pixels start at 54, so the first fourth byte is at 57, and 57 % 4 is 1. The colour bytes are
  // nonzero, so only the alpha is 0.
  for (size_t i = 54; i < clear.size(); ++i) clear[i] = i % 4 == 1 ? 0 : 0x40;
  WriteAll("clear.bmp", clear);
  Prepare(handle, 32);
  ASSERT_EQ(handle.LoadBMPA("clear.bmp", 0), 1);
  EXPECT_EQ(handle.HasAlpha(), 1);
  EXPECT_EQ(handle.IsFullyTransparent(), 1);
  // Saved with its alpha, it reads back the same; without, opaque.
  ASSERT_EQ(handle.SaveBMPA("alpha.bmp", 2), 1);
  // The fourth byte of the first stored pixel.
  EXPECT_EQ(ReadAll("alpha.bmp")[54 + 3], 0);
  ASSERT_EQ(handle.SaveBMPA("opaque.bmp", 0), 1);
  EXPECT_EQ(ReadAll("opaque.bmp")[54 + 3], 0xFF);

  // Header fields of our 15- and 16-bit saves.
  Prepare(handle, 16);
  ASSERT_EQ(handle.SaveBMPA("s16.bmp", 0), 1);
  const Bytes s16 = ReadAll("s16.bmp");
  EXPECT_EQ(s16[28], 16);
  EXPECT_EQ(s16[30], 3);
  // The masks 0xF800, 0x07E0 and 0x001F, low byte first, between the header and the pixels; they
  // move the pixels from 54 to 54 + 12 = 66.
  EXPECT_EQ(Bytes(s16.begin() + 54, s16.begin() + 66), Bytes({0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0}));
  uint32_t offset;
  std::memcpy(&offset, &s16[10], 4);
  EXPECT_EQ(offset, 66u);
  Prepare(handle, 15);
  ASSERT_EQ(handle.SaveBMPA("s15.bmp", 0), 1);
  const Bytes s15 = ReadAll("s15.bmp");
  EXPECT_EQ(s15[28], 16);
  // 5:5:5 is what an uncompressed 16-bit file means, so a 15-bit save writes no masks and its
  // pixels start at 54.
  EXPECT_EQ(s15[30], 0);
  std::memcpy(&offset, &s15[10], 4);
  EXPECT_EQ(offset, 54u);
}

TEST_F(BmpTest, AFailedSaveKeepsTheEarlierFile) {
  const Bytes earlier = {'o', 'l', 'd'};
  WriteAll("keep.bmp", earlier);
  cSurfaceHandle handle;
  Prepare(handle, 24);
  platform::SetFileFailure(platform::FileCall::kWrite, 2, 112);  // the packed DIB: disk full
  EXPECT_EQ(handle.SaveBMPA("keep.bmp", 0), 0);
  // Lifted before the second save, which has to succeed.
  platform::ResetFileHooks();
  EXPECT_EQ(handle.GetLastError(), korvex::ErrDiskFull);
  EXPECT_EQ(ReadAll("keep.bmp"), earlier);
  // The failed save must not leave its partial file behind either.
  EXPECT_FALSE(std::ifstream("keep.bmp.part~").good());
  ASSERT_EQ(handle.SaveBMPW(u"keep.bmp", 0), 1);
  // One 24-bit pixel takes 3 bytes, padded to a row of 4.
  EXPECT_EQ(ReadAll("keep.bmp").size(), 14u + 40 + 4);
  // A handle without a surface has nothing to save and reports failure.
  cSurfaceHandle empty;
  EXPECT_EQ(empty.SaveBMPA("empty.bmp", 0), 0);
}

TEST_F(BmpTest, SizesAndResources) {
  // Ten pixels of 3 bytes round up to 32 a row; three rows and the 40-byte header make 136.
  EXPECT_EQ(GetDIBSize(10, 3, 24), 136u);
  // 15-bit pixels occupy two bytes each, so the row has 20 bytes and not the 19 that 150 bits
  // would fill.
  EXPECT_EQ(GetDIBRowBytes(10, 15), 20u);
  // 40 bytes plus 256 colours of 4; at 16 bits it is 40 plus 12 for the masks, and at 32 bits
  // nothing is added.
  EXPECT_EQ(GetDIBHeaderSize(8), 1064u);
  EXPECT_EQ(GetDIBHeaderSize(16), 52u);
  EXPECT_EQ(GetDIBHeaderSize(32), 40u);

  // An invented handle under which the test registers its bitmaps; no real module is loaded.
  auto* module = reinterpret_cast<platform::HINSTANCE>(uintptr_t(0x1234));
  const Bytes file = SmallBmp(8, 3, 2, 0, 2);
  // A bitmap resource holds the packed DIB alone, without the 14-byte file header.
  const Bytes packed(file.begin() + 14, file.end());
  platform::SetModuleBitmap(module, 7, packed.data(), packed.size());
  // The same bitmap one byte short, to be refused like a cut file; number 9 is never registered.
  platform::SetModuleBitmap(module, 8, packed.data(), packed.size() - 1);
  cSurfaceHandle handle;
  Prepare(handle, 24);
  EXPECT_EQ(handle.LoadBMPResource(module, 9, 0), 0);
  EXPECT_EQ(handle.GetLastError(), 0u);  // a missing resource leaves the error alone
  EXPECT_EQ(handle.LoadBMPResource(module, 8, 0), 0);
  EXPECT_EQ(handle.GetLastError(), korvex::ErrLockFailed);
  ASSERT_EQ(handle.LoadBMPResource(module, 7, 0), 1);
  EXPECT_EQ(handle.GetWidth(), 3);
  uint32_t c = 0;
  handle.GetPixelColor(0, 0, &c);
  // The pixels are all 0, and entry 0 of the table, 0x102030, reads as 0x302010 once red is in the
  // low byte.
  EXPECT_EQ(c, 0x302010u);  // index 0 of a two-colour table
  platform::ClearModuleBitmaps();
}

}  // namespace
