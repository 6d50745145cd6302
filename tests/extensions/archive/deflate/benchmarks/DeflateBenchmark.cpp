// Our deflate compressor against the system zlib (raw deflate) at the
// archive object's levels 1 to 8, on about 10 MB each of source text, a
// binary and random data, in pairs of runs; scripts/bench-deflate.sh prints
// the medians over repetitions.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive/deflate/DeflateEngine.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kInputBytes = 10 << 20;

Bytes RepeatTo(const Bytes& piece, size_t size) {
  Bytes b;
  while (b.size() < size) b.insert(b.end(), piece.begin(), piece.end());
  b.resize(size);
  return b;
}

Bytes ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// This project's own sources, concatenated.
Bytes SourceText() {
  Bytes all;
  for (const char* folder : {"extensions", "kubrel", "runtime", "platform", "tests"}) {
    std::filesystem::path root = std::filesystem::path(SOURCE_TREE) / folder;
    if (!std::filesystem::exists(root)) continue;
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".txt")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
      Bytes text = ReadWhole(f);
      all.insert(all.end(), text.begin(), text.end());
    }
  }
  return RepeatTo(all, kInputBytes);
}

// This benchmark's own executable.
Bytes Binary() { return RepeatTo(ReadWhole("/proc/self/exe"), kInputBytes); }

Bytes Random() {
  std::mt19937_64 rng(1);
  Bytes b(kInputBytes);
  for (size_t i = 0; i < b.size(); i += 8) {
    uint64_t v = rng();
    std::memcpy(&b[i], &v, 8);
  }
  return b;
}

const Bytes& Input(int which) {
  static const Bytes inputs[] = {SourceText(), Binary(), Random()};
  return inputs[which];
}

class CountingIo : public DeflateIo {
 public:
  explicit CountingIo(const Bytes& input) : input_(input) {}
  int32_t ReadInput(uint8_t* dst, uint32_t size_bytes) override {
    size_t n = std::min<size_t>(size_bytes, input_.size() - position_);
    if (n > 0) std::memcpy(dst, input_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  void WriteOutput(const uint8_t*, uint32_t size_bytes) override { output_bytes += size_bytes; }
  uint64_t output_bytes = 0;

 private:
  const Bytes& input_;
  size_t position_ = 0;
};

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Compresses `input` once; returns the processor time taken and the output size.
std::pair<double, uint64_t> RunOurs(DeflateEngine& engine, const Bytes& input, int level) {
  static std::array<uint8_t, kDeflateOutputBufferBytes> buffer;
  CountingIo io(input);
  double start = ThreadSeconds();
  engine.DeflateEntry(io, buffer, level);
  return {ThreadSeconds() - start, io.output_bytes};
}

std::pair<double, uint64_t> RunZlib(Bytes& output, const Bytes& input, int level) {
  double start = ThreadSeconds();
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  deflate(&z, Z_FINISH);
  deflateEnd(&z);
  return {ThreadSeconds() - start, z.total_out};
}

// Each iteration compresses the input with both, one right after the other
// and taking turns at going first, so that both meet the same load of the
// machine. Reports the processor time of each per iteration, the speed
// ratio (zlib's time over ours: above 1 we are faster) and the size ratio
// (our output over zlib's).
void BM_Pair(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  DeflateEngine engine;
  Bytes output(compressBound(static_cast<uLong>(input.size())));
  double ours_seconds = 0, zlib_seconds = 0;
  uint64_t ours_bytes = 0, zlib_bytes = 0;
  bool zlib_first = false;
  for (auto _ : state) {
    std::pair<double, uint64_t> ours, zlib;
    if (zlib_first) {
      zlib = RunZlib(output, input, level);
      ours = RunOurs(engine, input, level);
    } else {
      ours = RunOurs(engine, input, level);
      zlib = RunZlib(output, input, level);
    }
    zlib_first = !zlib_first;
    ours_seconds += ours.first;
    zlib_seconds += zlib.first;
    ours_bytes = ours.second;
    zlib_bytes = zlib.second;
  }
  using benchmark::Counter;
  state.counters["ours_ms"] = Counter(ours_seconds * 1e3, Counter::kAvgIterations);
  state.counters["zlib_ms"] = Counter(zlib_seconds * 1e3, Counter::kAvgIterations);
  state.counters["speed"] = zlib_seconds / ours_seconds;
  state.counters["size"] = static_cast<double>(ours_bytes) / static_cast<double>(zlib_bytes);
}

void RegisterCases() {
  const char* names[] = {"text", "binary", "random"};
  for (int input = 0; input < 3; input++) {
    for (int level = 1; level <= 8; level++) {
      std::string name = std::string(names[input]) + "/" + std::to_string(level);
      benchmark::RegisterBenchmark(name.c_str(), BM_Pair)->Args({input, level})->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
