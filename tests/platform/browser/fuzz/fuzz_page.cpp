// Pages from outside, as the engine takes them in: the bytes decoded in the
// encoding they declare (again when a late <meta> declares another), parsed,
// laid out at a fixed view size with the depth the layout gets, and painted
// once into a memory surface. Whatever the bytes, nothing crashes, leaks or
// hangs. Scripts are not run.
//
// Bytes after the first two NULs are what every picture and style sheet the
// page names turns out to hold: decoded as a picture (within a page's
// bounds) and read as a sheet, its imports included.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/Charset.h"
#include "platform/browser/Dom.h"
#include "platform/browser/ImageDecoder.h"
#include "platform/browser/Layout.h"
#include "platform/browser/LayoutResources.h"

using namespace platform::browser;

namespace {

class Resources final : public LayoutResources {
 public:
  explicit Resources(std::string_view bytes) : bytes_(bytes) {}
  ~Resources() {
    if (picture_) cairo_surface_destroy(picture_);
  }
  _cairo_surface* Image(const std::string& src, const std::string&) override {
    if (src.empty() || bytes_.empty()) return nullptr;
    if (!decoded_) {
      decoded_ = true;
      PixelBudget budget(kMaxPagePixelBytes);
      picture_ = DecodeImage(bytes_, budget);
    }
    return picture_;
  }
  bool ImageBroken(const std::string& src, const std::string& base) override { return !Image(src, base); }
  bool StyleSheet(const std::string& href, const std::string&, std::string* text, std::string* url) override {
    if (href.empty() || bytes_.empty()) return false;
    *text = std::string(bytes_);
    *url = "file:///fuzz/" + href;
    return true;
  }

 private:
  std::string_view bytes_;
  bool decoded_ = false;
  _cairo_surface* picture_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kWidth = 320, kHeight = 240;
  static Layout layout;  // its master style sheet is read once
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(std::string_view("\0\0", 2));
  std::string_view bytes = input.substr(0, split);
  Resources resources(split == std::string_view::npos ? std::string_view() : input.substr(split + 2));
  layout.SetResources(&resources);
  bool tentative = false;
  std::string encoding = SniffPageEncoding(bytes, "", &tentative);
  std::unique_ptr<Dom> dom = ParsePage(DecodeText(bytes, encoding), bytes, &encoding, tentative);
  layout.Build(Serialize(dom->root(), true, nullptr, kMaxTreeDepth), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  layout.Draw(cr, 0, 0, kWidth, kHeight);
  cairo_destroy(cr);
  // The next input's build must not reach this one's resources.
  layout.SetResources(nullptr);
  return 0;
}
