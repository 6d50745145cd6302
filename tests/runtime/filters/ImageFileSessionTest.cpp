// Image file sessions through the exports with the bmp, ppm and probe
// plug-ins; animations checked with netpbm and ImageMagick.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "platform/files/Files.h"
#include "plugins/PluginSupport.h"

namespace {

using namespace filters_test;

// Each test gets its own host and a manager over three plug-ins, so valid filter indices run from
// 0 to 2. The manager scans the folder that the member above it has filled, hence the order of the
// members.
class ImageFileSessionTest : public ::testing::Test {
 protected:
  KorvexHost host;
  FilterApi api{host};
  PluginFolder folder{{{"bmp.ift", "bmp"}, {"ppm.ift", "ppm"}, {"d4.ift", "probe_depth4"}}};
  Manager manager{api, folder.path()};

  std::u16string Path(const std::string& name) { return U16(folder.File(name)); }
  // A file failure armed by a test is global to the file layer and would otherwise reach the tests
  // that follow.
  void TearDown() override { platform::ResetFileHooks(); }
};

// A w x h 24-bit image whose pixel (x, y) is (x * 40 + seed, y * 60 + seed, seed).
std::vector<uint8_t> Pattern(int w, int h, int pitch, uint8_t seed) {
  // Bytes beyond the 3 * w of each line stay zero as padding. The pitch must be at least 3 * w, or
  // lines would overlap.
  std::vector<uint8_t> pixels(size_t(pitch) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bytes are stored blue, green, red. With seed 60, pixel (3, 1) becomes 60, 120, 180 in
      // memory.
      uint8_t* p = &pixels[size_t(y * pitch + 3 * x)];
      p[0] = seed, p[1] = uint8_t(y * 60 + seed), p[2] = uint8_t(x * 40 + seed);
    }
  return pixels;
}

// The session's codes, in the order a caller meets them.
TEST_F(ImageFileSessionTest, ResultCodes) {
  WriteBytes(folder.File("text.txt"), "just text");
  WriteBytes(folder.File("four.prb"), "PRB4");
  const std::u16string missing = Path("missing.bmp"), text = Path("text.txt"), four = Path("four.prb");
  const std::u16string saved = Path("saved.bmp"), nowhere = Path("no/such/dir/x.bmp");
  const std::vector<uint8_t> pixels = Pattern(3, 2, 12, 7);
  // Room for two lines of 12 bytes only, so the later request for three lines has to be refused
  // before anything is written.
  uint8_t out[2 * 12];

  Session s(api, manager.get());
  EXPECT_EQ(api.open_file_w(s.get(), nullptr), 7);
  EXPECT_EQ(api.open_file_w(s.get(), missing.c_str()), 2);
  EXPECT_EQ(api.open_file_w(s.get(), text.c_str()), 5);
  EXPECT_EQ(s->input, nullptr);
  // The file is recognised but then refused, and the session must drop both filter and input; the
  // checks below rely on having no filter.
  EXPECT_EQ(api.open_file_w(s.get(), four.c_str()), 12);
  EXPECT_EQ(s->filter, nullptr);
  EXPECT_EQ(s->input, nullptr);
  EXPECT_EQ(api.open_input(s.get(), nullptr), 7);
  EXPECT_EQ(api.read_image(s.get(), out, 3, 2, 12, 24, nullptr, nullptr, 0), 9);
  EXPECT_EQ(api.set_read_format(s.get(), 3, 2, 24, nullptr), 9);
  // Saving a whole image takes depth before pitch (24, 12), while save_frame takes pitch before
  // depth (12, 24).
  EXPECT_EQ(api.save_image_file_w(s.get(), saved.c_str(), pixels.data(), 3, 2, 24, 12, nullptr, nullptr, 0), 15);
  EXPECT_EQ(api.save_frame(s.get(), pixels.data(), 3, 2, 12, 24, nullptr, 0, 0, 0, 0), 9);
  // The code 9 comes back through the unsigned size result, so it reads like a size of nine bytes.
  EXPECT_EQ(api.output_size(s.get()), 9u);
  EXPECT_STREQ(api.session_name_a(s.get()), "");

  EXPECT_EQ(api.select_by_index(s.get(), -1), 0);
  // One past the last index, as three plug-ins are loaded.
  EXPECT_EQ(api.select_by_index(s.get(), 3), 0);
  EXPECT_EQ(api.select_by_id(s.get(), Id("none")), 0);
  ASSERT_EQ(api.select_by_id(s.get(), kBmpId), 1);
  EXPECT_STREQ(api.session_name_a(s.get()), "Windows Bitmap");
  // A null name, null pixels and a zero width each give 14; the next two calls separate a bad
  // depth (10) from a folder that does not exist (3).
  EXPECT_EQ(api.save_image_file_w(s.get(), nullptr, pixels.data(), 3, 2, 24, 12, nullptr, nullptr, 0), 14);
  EXPECT_EQ(api.save_image_file_w(s.get(), saved.c_str(), nullptr, 3, 2, 24, 12, nullptr, nullptr, 0), 14);
  EXPECT_EQ(api.save_image_file_w(s.get(), saved.c_str(), pixels.data(), 0, 2, 24, 12, nullptr, nullptr, 0), 14);
  EXPECT_EQ(api.save_image_file_w(s.get(), saved.c_str(), pixels.data(), 3, 2, 12, 12, nullptr, nullptr, 0), 10);
  EXPECT_EQ(api.save_image_file_w(s.get(), nowhere.c_str(), pixels.data(), 3, 2, 24, 12, nullptr, nullptr, 0), 3);
  // The bitmap filter refuses to start a sequence, and go_to_frame below gets the same 8 from it.
  EXPECT_EQ(api.begin_save_w(s.get(), saved.c_str(), 3, 2, 24, 0, 0, 0, 0, 0, 0), 8);
  ASSERT_EQ(api.save_image_file_w(s.get(), saved.c_str(), pixels.data(), 3, 2, 24, 12, nullptr, nullptr, 0), 0);

  // Reading it back: the size must match, before and after the read format is set.
  ASSERT_EQ(api.open_file_w(s.get(), saved.c_str()), 0);
  // A session that already has an input open refuses another with 17, here even its own.
  EXPECT_EQ(api.open_input(s.get(), s->input), 17);
  EXPECT_EQ(api.set_read_format(s.get(), 4, 2, 24, nullptr), 13);
  EXPECT_EQ(api.read_image(s.get(), out, 3, 3, 12, 24, nullptr, nullptr, 0), 13);
  ASSERT_EQ(api.read_image(s.get(), out, 3, 2, 12, 24, nullptr, nullptr, 0), 0);
  // Only 9 of the 12 bytes per line are pixels (3 * 3); the padding is not compared.
  for (int y = 0; y < 2; ++y) EXPECT_EQ(memcmp(out + 12 * y, &pixels[size_t(12 * y)], 9), 0) << y;
  EXPECT_EQ(api.read_image(s.get(), out, 2, 2, 12, 24, nullptr, nullptr, 0), 13);
  EXPECT_EQ(api.go_to_frame(s.get(), out, 12, 0), 8);
  api.close(s.get());
  EXPECT_EQ(s->input, nullptr);
  EXPECT_EQ(api.go_to_frame(s.get(), out, 12, 0), 15);
  EXPECT_EQ(s->filter->GetFilterID(), kBmpId);  // the filter survives Close
}

// A failing final flush is the file layer's code, never success.
TEST_F(ImageFileSessionTest, SaveReportsAFailedFlush) {
  const std::u16string path = Path("full.bmp");
  const std::vector<uint8_t> pixels = Pattern(3, 2, 12, 1);
  Session s(api, manager.get());
  ASSERT_EQ(api.select_by_id(s.get(), kBmpId), 1);
  // Armed just before the save, so that opening the session and selecting the filter are not
  // affected.
  platform::SetFileFailure(platform::FileCall::kWrite, 1, platform::ERROR_DISK_FULL);
  EXPECT_EQ(api.save_image_file_w(s.get(), path.c_str(), pixels.data(), 3, 2, 24, 12, nullptr, nullptr, 0),
            0x40000004);
  // Nothing calls close here, so a count of zero shows that the failed save released its file
  // itself.
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

// GoToFrame on a stream of frames netpbm wrote: forward, beyond the count,
// backward (rewinding) and negative.
TEST_F(ImageFileSessionTest, GoToFrameOnNetpbmFrames) {
  const std::string path = folder.File("anim.ppm");
  Shell("{ ppmmake rgb:10/20/30 4 3; ppmmake rgb:40/50/60 4 3; ppmmake rgb:70/80/90 4 3; } > '" + path + "'");
  const std::u16string wide = U16(path);
  Session s(api, manager.get());
  ASSERT_EQ(api.open_file_w(s.get(), wide.c_str()), 0);
  ASSERT_EQ(s->filter->GetFilterID(), kPpmId);
  EXPECT_EQ(s->filter->GetFrameCount(), 3);
  // Four pixels of 32 bits make the 16-byte pitch used for the buffer below.
  ASSERT_EQ(api.set_read_format(s.get(), 4, 3, 32, nullptr), 0);
  uint8_t pixels[3 * 16];
  // Takes bytes 44 to 47, the last pixel of the last line, so a frame read only in part would
  // show.
  auto shown = [&] { return std::vector<uint8_t>(pixels + 16 * 2 + 12, pixels + 16 * 2 + 16); };
  struct Step {
    int frame;
    std::vector<uint8_t> bgrx;
  };
  // Colours are in blue, green, red order, so rgb:40/50/60 is expected as 0x60, 0x50, 0x40. Frame
  // 3 lies beyond the end and stops at frame 2; the next step asks for 2 and finds it current.
  const Step steps[] = {{1, {0x60, 0x50, 0x40, 0}}, {3, {0x90, 0x80, 0x70, 0}}, {2, {0x90, 0x80, 0x70, 0}},
                        {0, {0x30, 0x20, 0x10, 0}}, {1, {0x60, 0x50, 0x40, 0}}};
  for (const Step& step : steps) {
    // A fill that matches no frame, so pixels left from the previous step cannot pass as a fresh
    // read.
    memset(pixels, 0xEE, sizeof pixels);
    EXPECT_EQ(api.go_to_frame(s.get(), pixels, 16, step.frame), 0) << step.frame;
    EXPECT_EQ(s->filter->GetCurrentFrame(), std::min(step.frame, 2));
    // True only if the check above has failed, since min(frame, 2) equals the frame below 3;
    // comparing pixels would then just repeat the failure.
    if (s->filter->GetCurrentFrame() != step.frame && step.frame < 3) continue;
    if (step.frame == 2) continue;  // already there: nothing read
    EXPECT_EQ(shown(), step.bgrx) << step.frame;
  }
  // A negative frame succeeds and leaves the session before the first frame.
  EXPECT_EQ(api.go_to_frame(s.get(), pixels, 16, -1), 0);
  EXPECT_EQ(s->filter->GetCurrentFrame(), -1);
}

// Frames saved one by one: netpbm counts them, ImageMagick reads their
// pixels, and each comment holds the checksum of the previous frame as the
// filter received it, for top-down and bottom-up lines; frames laid out with
// a wider pitch than the ones before grow the kept copy.
TEST_F(ImageFileSessionTest, SequenceKeepsThePreviousFrame) {
  constexpr int w = 4, h = 3;
  for (bool bottom_up : {false, true}) {
    SCOPED_TRACE(bottom_up);
    const std::string path = folder.File(bottom_up ? "up.ppm" : "down.ppm");
    const std::u16string wide = U16(path);
    Session s(api, manager.get());
    ASSERT_EQ(api.select_by_id(s.get(), kPpmId), 1);
    ASSERT_EQ(api.begin_save_w(s.get(), wide.c_str(), w, h, 24, 0, 0, 0, 0, 0, 0), 0);
    std::vector<std::string> expected_comments;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> kept;  // what the session keeps: the last frame's lines from its lowest address
    for (int i = 0; i < 5; ++i) {
      // Frames 0 to 2 take 36 bytes each, frames 3 and 4 take 192.
      const int pitch = i >= 3 ? 64 : 12;
      const int given_pitch = bottom_up ? -pitch : pitch;
      // With a negative pitch the pointer must name the top line, which lies highest in memory: 24
      // bytes in at pitch 12, 128 at pitch 64.
      const size_t offset = bottom_up ? size_t(pitch * (h - 1)) : 0;
      char text[16] = "none";
      if (!kept.empty()) {
        // The previous frame is checksummed with the new frame's pitch. At frame 3 the 36 old
        // bytes are zero-extended to 192 and read in steps of 64, so two of the three lines are
        // zeros.
        kept.resize(std::max(kept.size(), size_t(pitch * h)), 0);
        snprintf(text, sizeof text, "%08x", plugin::FrameChecksum(kept.data() + offset, w, h, given_pitch, 24));
      }
      expected_comments.push_back(text);
      const std::vector<uint8_t> frame = Pattern(w, h, pitch, uint8_t(30 * i));
      ASSERT_EQ(api.save_frame(s.get(), frame.data() + offset, w, h, given_pitch, 24, nullptr, 0, 0, 0, 0), 0) << i;
      // The copy grows but never shrinks, and a new frame overwrites it from the front.
      kept.resize(std::max(kept.size(), frame.size()));
      std::copy(frame.begin(), frame.end(), kept.begin());
      frames.push_back(frame);
    }
    // Once the sequence has begun, another width gives 13 and another depth 10. Neither frame may
    // reach the file, which the count of 5 below confirms.
    EXPECT_EQ(api.save_frame(s.get(), frames[0].data(), w + 1, h, 12, 24, nullptr, 0, 0, 0, 0), 13);
    EXPECT_EQ(api.save_frame(s.get(), frames[0].data(), w, h, 12, 32, nullptr, 0, 0, 0, 0), 10);
    api.close(s.get());

    const std::string bytes = ReadBytes(path);
    std::vector<std::string> comments;
    const std::regex prev("# prev ([0-9a-f]+|none)\n");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), prev); it != std::sregex_iterator(); ++it)
      comments.push_back((*it)[1]);
    // Compares number, order and content, so a lost or repeated comment fails as well.
    EXPECT_EQ(comments, expected_comments);

    const std::string listing = Shell("pamfile -allimages '" + path + "'");
    // pamfile prints one line per image.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 5) << listing;
    EXPECT_NE(listing.find("4 by 3"), std::string::npos) << listing;
    // Frame 2, pixel (3, 1) as ImageMagick reads it: (3 * 40 + 60, 60 + 60, 60).
    const std::string rgb = Shell("/usr/bin/convert '" + path + "[2]' -depth 8 rgb:- | od -An -tu1 -v -j" +
                                std::to_string(3 * (w * 1 + 3)) + " -N3");
    // The same values hold for both directions: flipping three lines leaves the middle one, y = 1,
    // in place. od pads each number to a width of three after a space.
    EXPECT_EQ(rgb, " 180 120  60\n");
  }
}

}  // namespace
