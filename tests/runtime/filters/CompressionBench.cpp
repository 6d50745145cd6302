// Not a test: scripts/bench-compression.sh runs it. DeflateMemToFile and
// InflateFileToMem on mixed data against zlib doing the same work through the
// same file calls: compress2 of the block, its output written to a file in
// one call; the file read whole into a block kept across calls, then
// uncompress. Levels 1, 6 and 9, timed in turns (BenchTiming.h); prints
// median times, the median of the per-round ratios ours / zlib (below 1 we
// are faster), the goal and whether it is met.
// Argument: the size in MB (64).
#include <zlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "MixedData.h"
#include "platform/files/Files.h"
#include "runtime/filters/Compression.h"

namespace {

platform::HANDLE Open(const std::string& path, bool create) {
  return platform::CreateFileA(path.c_str(), platform::GENERIC_READ | (create ? platform::GENERIC_WRITE : 0),
                               create ? 0 : platform::FILE_SHARE_READ, nullptr,
                               create ? platform::CREATE_ALWAYS : platform::OPEN_EXISTING,
                               platform::FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  platform::HANDLE in = Open(path, false);
  platform::DWORD read = 0;
  platform::ReadFile(in, bytes.data(), platform::DWORD(bytes.size()), &read, nullptr);
  platform::CloseHandle(in);
  bytes.resize(read);
  return bytes;
}

void Row(const char* what, int level, const bench::Turns& turns, bench::Goal goal) {
  const double ratio = turns.MedianRatio(0, 1);
  std::printf("%-30s level %d  ours %8.1f ms  zlib %8.1f ms  ours/zlib %5.3f   %s\n", what, level, turns.MedianMs(0),
              turns.MedianMs(1), ratio, goal.Verdict(ratio).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 64;
  const auto data = MixedData(megabytes << 20, 42);
  const auto temp = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid());
  const std::string ours_path = (temp / ("bench-compression-ours-" + tag + ".z")).string();
  const std::string zlib_path = (temp / ("bench-compression-zlib-" + tag + ".z")).string();
  std::vector<uint8_t> packed(compressBound(data.size()));
  std::vector<uint8_t> back(data.size()), zlib_back(data.size());
  // zlib's side reads the file into a block kept across calls, as ours reads
  // into its own: a new block each call would charge it for the pages.
  std::vector<uint8_t> zlib_file(packed.size());
  int failures = 0;
  std::printf("%zu MB of mixed data, memory to file and file to memory on both sides; 5 rounds in turns, medians of\n"
              "processor time\n",
              megabytes);
  for (int level : {1, 6, 9}) {
    uLongf packed_size = 0;
    const bench::Work ours_deflate = [&] {
      platform::HANDLE out = Open(ours_path, true);
      failures += korvex::DeflateMemToFile(out, data.data(), uint32_t(data.size()), level) != 0;
      platform::CloseHandle(out);
    };
    const bench::Work zlib_deflate = [&] {
      packed_size = packed.size();
      compress2(packed.data(), &packed_size, data.data(), data.size(), level);
      platform::HANDLE out = Open(zlib_path, true);
      platform::DWORD written = 0;
      platform::WriteFile(out, packed.data(), platform::DWORD(packed_size), &written, nullptr);
      platform::CloseHandle(out);
    };
    const bench::Work ours_inflate = [&] {
      platform::HANDLE in = Open(ours_path, false);
      failures += korvex::InflateFileToMem(back.data(), in, korvex::kWholeInput) != 0;
      platform::CloseHandle(in);
    };
    const bench::Work zlib_inflate = [&] {
      platform::HANDLE in = Open(zlib_path, false);
      platform::DWORD read = 0;
      platform::ReadFile(in, zlib_file.data(), platform::DWORD(zlib_file.size()), &read, nullptr);
      platform::CloseHandle(in);
      uLongf back_size = zlib_back.size();
      uncompress(zlib_back.data(), &back_size, zlib_file.data(), read);
    };
    // Both sides must have made the same file and got the data back.
    ours_deflate();
    zlib_deflate();
    ours_inflate();
    zlib_inflate();
    if (ReadWhole(ours_path) != ReadWhole(zlib_path) || back != data || zlib_back != data) {
      std::printf("level %d: the files or the data read back differ\n", level);
      ++failures;
    }
    const bench::Goal deflate_goal = bench::Goal::AtMost(level == 9 ? 1.1 : 1.05);
    Row("DeflateMemToFile vs compress2", level, bench::TimeInTurns({ours_deflate, zlib_deflate}, 5), deflate_goal);
    Row("InflateFileToMem vs uncompress", level, bench::TimeInTurns({ours_inflate, zlib_inflate}, 5),
        bench::Goal::AtMost(1.1));
  }
  std::filesystem::remove(ours_path);
  std::filesystem::remove(zlib_path);
  if (failures) std::printf("failures: %d\n", failures);
  return failures ? 1 : 0;
}
