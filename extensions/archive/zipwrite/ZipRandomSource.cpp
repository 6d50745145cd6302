/*
 * Fills buffers with random bytes from the kernel, and takes whatever is still missing from
 * std::random_device, through one shared instance.
 */
#include "archive/zipwrite/ZipRandomSource.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace {

class SystemRandom : public ZipRandomSource {
 public:
  void Fill(uint8_t* dst, size_t size) override {
    while (size > 0) {
      // getrandom may return fewer bytes than asked, so the loop advances by what arrived.
      ssize_t n = getrandom(dst, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      dst += n;
      size -= static_cast<size_t>(n);
    }
    // Only a kernel without getrandom gets here.
    std::random_device device;
    for (; size > 0; size--) *dst++ = static_cast<uint8_t>(device());
  }
};

}  // namespace

ZipRandomSource& SystemRandomSource() {
  static SystemRandom source;
  return source;
}
