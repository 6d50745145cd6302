#include "runtime/filters/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

#include "platform/files/Files.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/core/KorvexFiles.h"
#include "InTempDir.h"
#include "MixedData.h"

namespace korvex {
namespace {

using Bytes = std::vector<uint8_t>;
using platform::HANDLE;

Bytes Compress2(const Bytes& data, int level) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), level), Z_OK);
  out.resize(size);
  return out;
}

class CompressionTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.emplace().path();
  }
  void TearDown() override {
    CloseAll();
    platform::ResetFileHooks();
    folder_.reset();
  }

  void CloseAll() {
    for (HANDLE h : open_) platform::CloseHandle(h);
    open_.clear();
  }

  std::string Path(const char* name) { return (dir_ / name).string(); }

  HANDLE Create(const char* name) {
    HANDLE h = platform::CreateFileA(Path(name).c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE, 0,
                                     nullptr, platform::CREATE_ALWAYS, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, platform::INVALID_HANDLE_VALUE);
    open_.push_back(h);
    return h;
  }

  // Runs a wrapper on a new file's handle and closes it.
  template <typename Wrapper>
  uint32_t IntoFile(const char* name, Wrapper wrapper) {
    HANDLE h = Create(name);
    const uint32_t result = wrapper(h);
    platform::CloseHandle(h);
    open_.pop_back();
    return result;
  }

  HANDLE OpenWith(const char* name, const Bytes& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    HANDLE h = platform::CreateFileA(Path(name).c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                     nullptr, platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, platform::INVALID_HANDLE_VALUE);
    open_.push_back(h);
    return h;
  }

  Bytes Contents(const char* name) {
    std::ifstream file(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // Memory to memory through the stream routines.
  static uint32_t Deflate(const Bytes& data, int level, Bytes* out, uint32_t length = kWholeInput) {
    CInputMemFile in;
    in.Open(data.data(), uint32_t(data.size()));
    COutputMemFile mem;
    mem.Create(1 << 20);  // grows in large steps
    const uint32_t result = DeflateStream(&mem, &in, length, level);
    out->assign(mem.block, mem.block + mem.GetSize());
    return result;
  }
  static uint32_t Inflate(const Bytes& data, Bytes* out, uint32_t length = kWholeInput) {
    CInputMemFile in;
    in.Open(data.data(), uint32_t(data.size()));
    COutputMemFile mem;
    mem.Create(1 << 20);  // grows in large steps
    const uint32_t result = InflateStream(&mem, &in, length);
    out->assign(mem.block, mem.block + mem.GetSize());
    return result;
  }

  std::optional<TempFolder> folder_;
  std::filesystem::path dir_;
  std::vector<HANDLE> open_;
};

// Every wrapper pair gives the data back, at chunk edges and over megabytes.
TEST_F(CompressionTest, RoundTripsThroughEveryWrapper) {
  for (size_t size : {size_t(0), size_t(1), size_t(8191), size_t(8192), size_t(8193), size_t(3) << 20}) {
    SCOPED_TRACE(size);
    const Bytes data = MixedData(size, uint32_t(size));

    Bytes packed, back;
    ASSERT_EQ(Deflate(data, 6, &packed), 0u);
    ASSERT_EQ(Inflate(packed, &back), 0u);
    EXPECT_EQ(back, data);

    ASSERT_EQ(IntoFile("a.z", [&](HANDLE h) { return DeflateMemToFile(h, data.data(), uint32_t(data.size()), 6); }),
              0u);
    EXPECT_EQ(Contents("a.z"), packed);
    Bytes memory(data.size() + 1, 0xEE);
    ASSERT_EQ(InflateFileToMem(memory.data(), OpenWith("a.z", packed), kWholeInput), 0u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), memory.begin()));
    EXPECT_EQ(memory.back(), 0xEE);

    const HANDLE plain = OpenWith("b", data);
    ASSERT_EQ(IntoFile("b.z", [&](HANDLE h) { return DeflateFileToFile(h, plain, kWholeInput, 6); }), 0u);
    EXPECT_EQ(Contents("b.z"), packed);
    const HANDLE z = OpenWith("b.z2", packed);
    ASSERT_EQ(IntoFile("b.out", [&](HANDLE h) { return InflateFileToFile(h, z, kWholeInput); }), 0u);
    EXPECT_EQ(Contents("b.out"), data);
    ASSERT_EQ(IntoFile("c.out", [&](HANDLE h) { return InflateMemToFile(h, packed.data(), uint32_t(packed.size())); }),
              0u);
    EXPECT_EQ(Contents("c.out"), data);
    CloseAll();
  }
}

// Levels 1-9 (and the default) equal zlib's one-shot output: chunking does
// not change them. Out-of-range levels are clamped; stored data inflates.
TEST_F(CompressionTest, LevelsMatchZlib) {
  const Bytes data = MixedData(100000, 7);
  Bytes packed;
  for (int level = 1; level <= 9; ++level) {
    ASSERT_EQ(Deflate(data, level, &packed), 0u);
    EXPECT_EQ(packed, Compress2(data, level)) << "level " << level;
  }
  ASSERT_EQ(Deflate(data, -1, &packed), 0u);
  EXPECT_EQ(packed, Compress2(data, Z_DEFAULT_COMPRESSION));
  Bytes twelve;
  ASSERT_EQ(Deflate(data, 12, &twelve), 0u);
  EXPECT_EQ(twelve, Compress2(data, 9));

  Bytes stored, zero, back;
  ASSERT_EQ(Deflate(data, -5, &stored), 0u);
  ASSERT_EQ(Deflate(data, 0, &zero), 0u);
  EXPECT_EQ(stored, zero);
  EXPECT_GT(stored.size(), data.size());
  ASSERT_EQ(Inflate(stored, &back), 0u);
  EXPECT_EQ(back, data);
  // Stored blocks follow the chunks the stream is handed: a block in memory
  // gives the same bytes as the stream routine.
  ASSERT_EQ(IntoFile("stored.z", [&](HANDLE h) { return DeflateMemToFile(h, data.data(), uint32_t(data.size()), 0); }),
            0u);
  EXPECT_EQ(Contents("stored.z"), zero);

  Bytes empty;
  ASSERT_EQ(Deflate({}, 6, &empty), 0u);  // a complete empty stream
  EXPECT_EQ(empty, Compress2({}, 6));
}

// Lengths: a part of the input; bytes after the stream's end are not read; a
// length beyond the input ends with the file layer's end-of-file code.
TEST_F(CompressionTest, Lengths) {
  const Bytes data = MixedData(20000, 3);
  Bytes packed, back;
  ASSERT_EQ(Deflate(data, 6, &packed, 5000), 0u);
  EXPECT_EQ(packed, Compress2(Bytes(data.begin(), data.begin() + 5000), 6));

  Bytes trailing = packed;
  trailing.insert(trailing.end(), {1, 2, 3, 4});
  CInputMemFile in;
  in.Open(trailing.data(), uint32_t(trailing.size()));
  COutputMemFile mem;
  mem.Create(1 << 20);
  ASSERT_EQ(InflateStream(&mem, &in, kWholeInput), 0u);
  EXPECT_EQ(mem.GetSize(), 5000u);

  EXPECT_EQ(Deflate(data, 6, &packed, 20001), uint32_t(ErrEndOfFile));
  EXPECT_EQ(Inflate(Compress2(data, 6), &back, 100000), uint32_t(ErrEndOfFile));
}

// Corrupt and truncated streams are compression errors; output written so
// far stays.
TEST_F(CompressionTest, CorruptAndTruncatedInput) {
  const Bytes data = MixedData(50000, 5);
  const Bytes packed = Compress2(data, 6);
  Bytes back;
  Bytes corrupt = packed;
  corrupt[0] ^= 0xFF;  // header check
  EXPECT_EQ(Inflate(corrupt, &back), uint32_t(ErrStream));
  corrupt = packed;
  corrupt[packed.size() - 2] ^= 0x55;  // checksum
  EXPECT_EQ(Inflate(corrupt, &back), uint32_t(ErrStream));
  for (size_t cut : {size_t(1), size_t(2), packed.size() / 2, packed.size() - 1}) {
    EXPECT_EQ(Inflate(Bytes(packed.begin(), packed.begin() + long(cut)), &back), uint32_t(ErrStream)) << cut;
  }
  EXPECT_EQ(Inflate(Bytes(packed.begin(), packed.end() - 1), &back), uint32_t(ErrStream));
  EXPECT_GT(back.size(), 0u);
  EXPECT_EQ(Inflate({}, &back), uint32_t(ErrStream));

  // The same faults from a file straight into memory.
  std::vector<Bytes> bad = {Bytes(), Bytes(packed.begin(), packed.end() - 1),
                            Bytes(packed.begin(), packed.begin() + long(packed.size() / 2))};
  bad.push_back(packed);
  bad.back()[0] ^= 0xFF;
  bad.push_back(packed);
  bad.back()[packed.size() - 2] ^= 0x55;
  Bytes memory(data.size());
  for (size_t i = 0; i < bad.size(); i++) {
    EXPECT_EQ(InflateFileToMem(memory.data(), OpenWith("bad.z", bad[i]), kWholeInput), uint32_t(ErrStream)) << i;
  }
}

// A stream of highly repetitive data: one input chunk inflates to far more
// than an output buffer, also at the very end of the input.
TEST_F(CompressionTest, ExpandingStreams) {
  const Bytes zeros(5 << 20, 0);
  Bytes back;
  ASSERT_EQ(Inflate(Compress2(zeros, 9), &back), 0u);
  EXPECT_EQ(back, zeros);
}

// InflateFileToMem's destination holds 0x7FFFFFF bytes; more is "memory full".
TEST_F(CompressionTest, InflateToMemoryPastItsCapacity) {
  const uint32_t limit = 0x7FFFFFF;
  // Run-length matches of one repeated megabyte make the stream quickly.
  const Bytes piece(1 << 20, 'k');
  const size_t total = size_t(limit) + 1;
  Bytes packed(1 << 20);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
  z.next_out = packed.data();
  z.avail_out = uInt(packed.size());
  for (;;) {
    const size_t n = std::min(piece.size(), total - size_t(z.total_in));
    const bool last = size_t(z.total_in) + n == total;
    z.next_in = const_cast<Bytef*>(piece.data());
    z.avail_in = uInt(n);
    ASSERT_EQ(deflate(&z, last ? Z_FINISH : Z_NO_FLUSH), last ? Z_STREAM_END : Z_OK);
    if (last) break;
  }
  packed.resize(z.total_out);
  deflateEnd(&z);
  Bytes destination(size_t(limit) + 1);
  EXPECT_EQ(InflateFileToMem(destination.data(), OpenWith("big.z", packed), kWholeInput),
            uint32_t(ErrMemoryFileFull));
}

// The wrappers flush before answering: a full disk at the last write is an
// error, not success.
TEST_F(CompressionTest, DiskFullAtTheFinalFlush) {
  const Bytes data = MixedData(1000, 9);
  platform::SetFileFailure(platform::FileCall::kWrite, 1, platform::ERROR_DISK_FULL);
  EXPECT_EQ(DeflateMemToFile(Create("full.z"), data.data(), uint32_t(data.size()), 6), uint32_t(ErrDiskFull));
  platform::ResetFileHooks();
  const Bytes packed = Compress2(data, 6);
  platform::SetFileFailure(platform::FileCall::kWrite, 1, platform::ERROR_DISK_FULL);
  EXPECT_EQ(InflateMemToFile(Create("full.out"), packed.data(), uint32_t(packed.size())), uint32_t(ErrDiskFull));
  platform::ResetFileHooks();
  // A failure in the middle of a large output is reported as it happens.
  const Bytes big = MixedData(200000, 2);
  platform::SetFileFailure(platform::FileCall::kWrite, 3, platform::ERROR_DISK_FULL);
  EXPECT_EQ(DeflateMemToFile(Create("mid.z"), big.data(), uint32_t(big.size()), 0), uint32_t(ErrDiskFull));
}

// Null objects, blocks and handles are refused; nothing is written.
TEST_F(CompressionTest, RefusesMissingObjectsAndHandles) {
  const Bytes data = MixedData(100);
  const HANDLE none = platform::INVALID_HANDLE_VALUE;
  CInputMemFile in;
  in.Open(data.data(), uint32_t(data.size()));
  COutputMemFile out;
  out.Create(0);
  EXPECT_EQ(DeflateStream(nullptr, &in, kWholeInput, 6), uint32_t(ErrStream));
  EXPECT_EQ(DeflateStream(&out, nullptr, kWholeInput, 6), uint32_t(ErrStream));
  EXPECT_EQ(InflateStream(&out, nullptr, kWholeInput), uint32_t(ErrStream));
  EXPECT_EQ(DeflateMemToFile(nullptr, data.data(), 100, 6), uint32_t(ErrStream));
  EXPECT_EQ(DeflateMemToFile(none, data.data(), 100, 6), uint32_t(ErrStream));
  EXPECT_EQ(DeflateMemToFile(Create("x"), nullptr, 100, 6), uint32_t(ErrStream));
  EXPECT_EQ(DeflateFileToFile(nullptr, nullptr, 0, 0), uint32_t(ErrStream));
  EXPECT_EQ(InflateMemToFile(nullptr, nullptr, 0), uint32_t(ErrStream));
  EXPECT_EQ(InflateFileToMem(nullptr, Create("y"), kWholeInput), uint32_t(ErrStream));
  EXPECT_EQ(InflateFileToFile(none, none, kWholeInput), uint32_t(ErrStream));
  EXPECT_EQ(out.GetSize(), 0u);
  EXPECT_EQ(Contents("x").size(), 0u);
  EXPECT_EQ(ReferenceLibraryRoutines(), 0u);
}

}  // namespace
}  // namespace korvex
