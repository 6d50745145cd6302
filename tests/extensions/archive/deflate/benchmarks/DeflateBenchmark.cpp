// Our deflate compressor against the system zlib (raw deflate) at the
// archive object's levels 1 to 8, on about 10 MB each of source text, a
// binary and random data. Reports input MB/s and the compressed size;
// scripts/bench-deflate.sh turns them into ratios.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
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

void Report(benchmark::State& state, size_t input_bytes, uint64_t output_bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_bytes));
  state.counters["compressed"] = static_cast<double>(output_bytes);
  state.counters["ratio_%"] = 100.0 * static_cast<double>(output_bytes) / static_cast<double>(input_bytes);
}

void BM_Ours(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  int level = static_cast<int>(state.range(1));
  DeflateEngine engine;
  static std::array<uint8_t, kDeflateOutputBufferBytes> buffer;
  uint64_t output_bytes = 0;
  for (auto _ : state) {
    CountingIo io(input);
    engine.DeflateEntry(io, buffer, level);
    output_bytes = io.output_bytes;
  }
  Report(state, input.size(), output_bytes);
}

void BM_Zlib(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  int level = static_cast<int>(state.range(1));
  Bytes output(compressBound(static_cast<uLong>(input.size())));
  uint64_t output_bytes = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    deflate(&z, Z_FINISH);
    output_bytes = z.total_out;
    deflateEnd(&z);
  }
  Report(state, input.size(), output_bytes);
}

// Every input at every level, ours and zlib's side by side so that both
// meet the same load of the machine.
void RegisterCases() {
  const char* names[] = {"text", "binary", "random"};
  for (int input = 0; input < 3; input++) {
    for (int level = 1; level <= 8; level++) {
      using Run = void (*)(benchmark::State&);
      for (auto [side, run] : {std::pair<const char*, Run>{"ours", BM_Ours}, std::pair<const char*, Run>{"zlib", BM_Zlib}}) {
        std::string name = std::string(side) + "/" + names[input] + "/" + std::to_string(level);
        benchmark::RegisterBenchmark(name.c_str(), run)->Args({input, level})->Unit(benchmark::kMillisecond);
      }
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
