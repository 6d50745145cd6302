// Pages from outside, as the engine takes them in: the bytes decoded in the
// encoding they declare (again when a late <meta> declares another), parsed,
// laid out at a fixed view size with the depth the layout gets, and painted
// once into a memory surface. Whatever the bytes, nothing crashes, leaks or
// hangs. Scripts are not run.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/Charset.h"
#include "platform/browser/Dom.h"
#include "platform/browser/Layout.h"

using namespace platform::browser;

// fontconfig leaves a few blocks unreachable while it reads the system's
// configuration, once per process, at the first font looked up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kWidth = 320, kHeight = 240;
  static Layout layout;  // its master style sheet is read once
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool tentative = false;
  std::string encoding = SniffPageEncoding(bytes, "", &tentative);
  std::unique_ptr<Dom> dom = ParsePage(DecodeText(bytes, encoding), bytes, &encoding, tentative);
  layout.Build(Serialize(dom->root(), true, nullptr, kMaxTreeDepth), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  layout.Draw(cr, 0, 0, kWidth, kHeight);
  cairo_destroy(cr);
  return 0;
}
