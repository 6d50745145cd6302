// Times DeflateMemToFile and InflateFileToMem on mixed data against zlib's
// one-shot compress2 and uncompress in memory, at levels 1, 6 and 9, and
// prints each processor time (best of three) with its ratio to zlib's.
// Argument: the size in MB (64).
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/files/Files.h"
#include "runtime/filters/Compression.h"
#include "MixedData.h"

namespace {

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor time (user and system, so file writes count) of the best of
// three runs: the machine may be shared, which stretches wall-clock times.
template <typename F>
double Seconds(F f) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const double start = CpuSeconds();
    f();
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

platform::HANDLE Open(const std::string& path, bool create) {
  return platform::CreateFileA(path.c_str(), platform::GENERIC_READ | (create ? platform::GENERIC_WRITE : 0),
                               create ? 0 : platform::FILE_SHARE_READ, nullptr,
                               create ? platform::CREATE_ALWAYS : platform::OPEN_EXISTING,
                               platform::FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 64;
  const auto data = MixedData(megabytes << 20, 42);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench-sound-" + std::to_string(getpid()) + ".z")).string();
  std::vector<uint8_t> packed(compressBound(data.size()));
  std::vector<uint8_t> back(data.size());
  int failures = 0;
  std::printf("%zu MB of mixed data; processor seconds, ratio = ours / zlib\n", megabytes);
  for (int level : {1, 6, 9}) {
    uLongf packed_size = 0;
    const double zlib_deflate = Seconds([&] {
      packed_size = packed.size();
      compress2(packed.data(), &packed_size, data.data(), data.size(), level);
    });
    uint32_t result = 0;
    const double ours_deflate = Seconds([&] {
      platform::HANDLE out = Open(path, true);
      result |= korvex::DeflateMemToFile(out, data.data(), uint32_t(data.size()), level);
      platform::CloseHandle(out);
    });
    const double zlib_inflate = Seconds([&] {
      uLongf back_size = back.size();
      uncompress(back.data(), &back_size, packed.data(), packed_size);
    });
    const double ours_inflate = Seconds([&] {
      platform::HANDLE in = Open(path, false);
      result |= korvex::InflateFileToMem(back.data(), in, korvex::kWholeInput);
      platform::CloseHandle(in);
    });
    if (result != 0 || back != data) ++failures;
    std::printf("level %d: DeflateMemToFile %.3f vs compress2 %.3f (%.2fx); "
                "InflateFileToMem %.3f vs uncompress %.3f (%.2fx)\n",
                level, ours_deflate, zlib_deflate, ours_deflate / zlib_deflate, ours_inflate, zlib_inflate,
                ours_inflate / zlib_inflate);
  }
  std::filesystem::remove(path);
  if (failures) std::printf("round trips failed: %d\n", failures);
  return failures ? 1 : 0;
}
