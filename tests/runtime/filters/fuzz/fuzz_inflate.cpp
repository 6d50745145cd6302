// zlib streams from outside through the inflate routines: block to file,
// file to block, file to file (with the length cut in half) and the stream
// routine between memory files. Whatever they accept or refuse, nothing is
// read or written out of bounds and nothing leaks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "runtime/core/FileApi.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/filters/Compression.h"

namespace {

// InflateFileToMem's destination: the most it ever writes, and not a byte
// more, so that a write past it is caught.
constexpr size_t kMemoryOutputBytes = 0x7FFFFFF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t* const destination = static_cast<uint8_t*>(std::malloc(kMemoryOutputBytes));
  static const std::string path = "/tmp/fuzz_inflate_" + std::to_string(getpid()) + ".z";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const uint32_t length = uint32_t(size);

  platform::HANDLE sink = korvex::FileOpenA("/dev/null", 1);
  korvex::InflateMemToFile(sink, data, length);
  platform::HANDLE input = korvex::FileOpenA(path.c_str(), 0);
  korvex::InflateFileToMem(destination, input, korvex::kWholeInput);
  korvex::FileSeek(input, 0);
  korvex::InflateFileToFile(sink, input, length / 2);
  korvex::FileClose(input);
  korvex::FileClose(sink);

  CInputMemFile in;
  in.Open(data, length);
  static uint8_t block[65536];
  COutputMemFile out;
  out.Open(block, sizeof block);
  korvex::InflateStream(&out, &in, korvex::kWholeInput);

  std::remove(path.c_str());
  return 0;
}
