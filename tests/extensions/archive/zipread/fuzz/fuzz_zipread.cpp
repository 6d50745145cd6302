// A libFuzzer target for the zip reader: the input is an archive. It is
// opened without and with a password, listed, searched by name with and
// without case, extracted into memory in blocks of varied sizes and to files
// under a private folder, also under a hostile target name. Whatever the
// archive holds, every file extraction creates lands inside its base folder.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zipread/UnzipHandle.h"

namespace {

namespace fs = std::filesystem;

// Entries looked at per archive and bytes taken from each, so that one input
// (a compression bomb) cannot take long.
constexpr int32_t kMaxEntries = 32;
constexpr size_t kMaxMemoryBytes = 1 << 20;
constexpr int kMaxMemoryCalls = 4096;
constexpr int32_t kMaxFileBytes = 1 << 20;

const fs::path& Root() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/zipread-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) abort();
      return fs::path(made);
  }();
  return root;
}

// Fails hard when `path` (as the reader made it) is not inside `base`.
void CheckInside(const std::string& path, const fs::path& base) {
  if (path.empty()) return;
  const fs::path made = fs::weakly_canonical(path);
  const std::string inside = fs::weakly_canonical(base).string() + "/";
  if (made.string().rfind(inside, 0) != 0) {
    std::fprintf(stderr, "extracted outside its folder: %s\n", made.c_str());
    abort();
  }
}

// One block for every extraction into memory, made once.
uint8_t* Block() {
  static std::vector<uint8_t> block(kMaxMemoryBytes);
  return block.data();
}

void ExtractToMemory(UnzipHandle* reader, int32_t index, uint32_t block, uint32_t size) {
  size_t total = 0;
  ZipResult result = kZipMoreData;
  for (int calls = 0; result == kZipMoreData && total < kMaxMemoryBytes && calls < kMaxMemoryCalls; ++calls) {
    result = ReaderExtract(reader, index, Block(), block, kZipDataMemory);
    total += block;
  }
  // A whole extraction in one block of the announced size.
  if (size <= kMaxMemoryBytes) ReaderExtract(reader, index, Block(), size, kZipDataMemory);
}

void Explore(const std::string& archive, const char* password, uint32_t choice) {
  UnzipHandle* reader = ReaderOpen(archive.c_str(), password);
  if (reader == nullptr) return;
  const fs::path base = Root() / "base" / "inner";
  fs::create_directories(Root() / "base");
  ReaderSetBaseDir(reader, base.c_str());
  ZipEntry entry{};
  ReaderItem(reader, -1, &entry);
  const int32_t count = std::min(entry.index, kMaxEntries);
  static constexpr uint32_t kBlocks[] = {1, 7, 23, 512, 777, 16384, 65536};
  static constexpr const char* kHostile[] = {"../../escape.txt", "/abs/escape.txt", "C:\\..\\..\\escape.txt",
                                              "a/../../../escape.txt", "..\\..\\escape.txt"};
  for (int32_t i = 0; i < count; ++i) {
    if (ReaderItem(reader, i, &entry) != kZipOk) continue;
    const std::string name = entry.name;
    const uint32_t size = static_cast<uint32_t>(std::max(entry.uncompressedSize, 0));

    int32_t found = -1;
    ZipEntry again{};
    ReaderFind(reader, name.c_str(), false, &found, &again);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ReaderFind(reader, upper.c_str(), true, &found, nullptr);

    ExtractToMemory(reader, i, kBlocks[(choice + static_cast<uint32_t>(i)) % std::size(kBlocks)], size);

    if (entry.uncompressedSize <= kMaxFileBytes) {
      if (!name.empty()) {
        ReaderExtract(reader, i, const_cast<char*>(name.c_str()), 0, kZipDataFile);
        CheckInside(ReaderCreatedFile(reader), base);
      }
      const char* hostile = kHostile[(choice + static_cast<uint32_t>(i)) % std::size(kHostile)];
      ReaderExtract(reader, i, const_cast<char*>(hostile), 0, kZipDataFile);
      CheckInside(ReaderCreatedFile(reader), base);
    }
  }
  ReaderClose(reader);
  // Nothing but the archive and the base folder may be in the private root,
  // and nothing may be beside the base folder's inner folder.
  for (const auto& item : fs::directory_iterator(Root())) {
    if (item.path() != Root() / "base" && item.path() != fs::path(archive)) {
      std::fprintf(stderr, "extracted outside its folder: %s\n", item.path().c_str());
      abort();
    }
  }
  for (const auto& item : fs::directory_iterator(Root() / "base")) {
    if (item.path() != base) {
      std::fprintf(stderr, "extracted outside its folder: %s\n", item.path().c_str());
      abort();
    }
  }
  fs::remove_all(Root() / "base");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::create_directories(Root());
  const std::string archive = (Root() / "input.zip").string();
  std::FILE* file = std::fopen(archive.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const uint32_t choice = size > 0 ? data[size - 1] : 0;
  Explore(archive, nullptr, choice);
  Explore(archive, "secret", choice + 1);
  // Nothing is left behind when the fuzzer stops.
  fs::remove_all(Root());
  return 0;
}
