// The page driver on the bundled sample page and on command lines it
// refuses: its exit status, what it prints and the picture file it writes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "InTempDir.h"
#include "test_files.h"

namespace {

class PageDriver : public InTempDir {
 protected:
  // Runs the driver with `args` in the test's folder; its exit status, with
  // its standard output in out_.
  int Run(const std::string& args) {
    const int status = std::system((std::string("'") + PAGE_DRIVER + "' " + args + " > out.txt 2> err.txt").c_str());
    out_ = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out_;
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
  friend void PrintTo(const Rgb& c, std::ostream* out) { *out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")"; }
};

// The pixel at (x, y) of a binary PPM whose header is "P6\nW H\n255\n".
Rgb PixelAt(const std::string& ppm, size_t header_bytes, int32_t width, int32_t x, int32_t y) {
  const size_t at = header_bytes + (static_cast<size_t>(y) * width + x) * 3;
  return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
          static_cast<unsigned char>(ppm[at + 2])};
}

TEST_F(PageDriver, DrawsTheSamplePageWithItsScriptsRun) {
  ASSERT_EQ(Run(std::string("grab '") + SAMPLE_PAGE + "' page.ppm"), 0) << read_file("err.txt");
  EXPECT_EQ(out_.rfind("drawn in ", 0), 0u) << out_;
  const std::string ppm = read_file("page.ppm");
  const std::string header = "P6\n1000 2000\n255\n";
  ASSERT_EQ(ppm.substr(0, header.size()), header);
  ASSERT_EQ(ppm.size(), header.size() + size_t{1000} * 2000 * 3);
  // The banner at the top, the box the page's script coloured red (grey in
  // the markup), and the white page far below the content.
  EXPECT_EQ(PixelAt(ppm, header.size(), 1000, 5, 5), (Rgb{0x1f, 0x4e, 0x79}));
  EXPECT_EQ(PixelAt(ppm, header.size(), 1000, 120, 290), (Rgb{0xc0, 0, 0}));
  EXPECT_EQ(PixelAt(ppm, header.size(), 1000, 900, 1900), (Rgb{255, 255, 255}));
}

TEST_F(PageDriver, RefusesAMissingPageAndAWrongCommandLineWithoutAPicture) {
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"grab missing.html page.ppm", 1},
      {"draw page.html page.ppm", 2},
      {"grab page.html", 2},
  };
  write_file("page.html", "<p>x</p>");
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args;
    EXPECT_FALSE(std::filesystem::exists("page.ppm")) << c.args;
  }
}

}  // namespace
