// Image sources from outside: byte-run packed streams and run-length blocks
// as AddImage receives them. The source is followed by zero bytes (a packed
// stream's terminator), as many as a plain source of that size would need.
#include <cstring>
#include <vector>

#include "runtime/surface/BankImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int32_t w = 1 + data[0] % 40, h = 1 + data[1] % 12;
  static const uint16_t kModes[] = {3, 4, 6, 7, 8};
  AppContext context{};
  context.mode_word = kModes[data[2] % 5];
  uint32_t flags = uint32_t(data[3]) | uint32_t(data[4]) << 8;
  flags &= 0x4FFF;
  flags |= (data[5] & 1) ? 0x4000 : 0;
  std::vector<uint8_t> source(data + 6, data + size);
  if (flags & 0x4000) {
    // A run-length source declares its size; the host owns that many bytes.
    uint32_t total = 0;
    if (source.size() >= 4) std::memcpy(&total, source.data(), 4);
    if (total > source.size()) return 0;
  }
  source.resize(source.size() + size_t(w) * h * 4 + ((w + 3) & ~3) * h + 64, 0);
  const int32_t n = korvex::AddImage(&context, w, h, 0, 0, 0, 0, 0x00FF00FF, flags, source.data(), nullptr);
  if (n) {
    std::vector<uint8_t> out(korvex::ExportImagePixels(&context, n, 1, nullptr));
    korvex::ExportImagePixels(&context, n, 1, out.data());
    korvex::GetImageMask(&context, n, 1);
    korvex::IsImageTransparent(&context, n);
  }
  korvex::FreeBank(&context, 0);
  return 0;
}
