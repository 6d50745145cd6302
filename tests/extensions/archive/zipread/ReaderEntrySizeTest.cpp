// Entries of every size around the extraction block sizes, from the archives
// of three independent tools, extract whole to files and to memory in blocks
// of any size. Highly compressible data makes the inflater hold output after
// it has consumed the last input byte, which is where reading must go on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZipTestFixture.h"
#include "case_names.h"

namespace {

std::vector<int> EntrySizes() {
  std::vector<int> sizes;
  for (int size = 16380; size <= 16460; ++size) sizes.push_back(size);
  for (int around : {32768, 65536})
    for (int size = around - 8; size <= around + 8; ++size) sizes.push_back(size);
  sizes.push_back(24);  // 23 bytes of it fit one block of the memory table
  return sizes;
}

std::string Content(int size) {
  std::string content;
  while (static_cast<int>(content.size()) < size) content += "compressible text, ";
  content.resize(size);
  return content;
}

std::string EntryName(int size) { return "s" + std::to_string(size) + ".txt"; }

struct SizeToolCase {
  const char* name;
  const char* command;  // makes sizes.zip from the files in sizes/
  friend void PrintTo(const SizeToolCase& tool, std::ostream* os) { *os << tool.name; }
};

constexpr SizeToolCase kSizeTools[] = {
    {"InfoZip", "cd sizes && zip -q -9 ../sizes.zip *"},
    {"InfoZipDefault", "cd sizes && zip -q ../sizes.zip *"},
    {"SevenZip", "cd sizes && 7z a -tzip -bd ../sizes.zip . >/dev/null"},
    {"Python", "cd sizes && python3 -c \"import zipfile, os; z = zipfile.ZipFile('../sizes.zip', 'w', "
               "zipfile.ZIP_DEFLATED); [z.write(n) for n in sorted(os.listdir('.'))]\""},
};

class EntrySizeTest : public ZipTestFixture, public ::testing::WithParamInterface<SizeToolCase> {
 protected:
  void SetUp() override {
    ZipTestFixture::SetUp();
    for (int size : EntrySizes()) WriteFile("sizes/" + EntryName(size), Content(size));
    Run(GetParam().command);
  }
};

TEST_P(EntrySizeTest, EverySizeExtractsWholeToFilesAndMemory) {
  OpenReader reader(Path("sizes.zip"));
  ASSERT_NE(reader.handle, nullptr);
  ASSERT_EQ(ReaderSetBaseDir(reader.handle, Path("out").c_str()), kZipOk);
  for (int size : EntrySizes()) {
    const std::string name = EntryName(size);
    const std::string expected = Content(size);
    int32_t index = -1;
    ZipEntry entry;
    ASSERT_EQ(ReaderFind(reader.handle, name.c_str(), false, &index, &entry), kZipOk) << name;
    ASSERT_EQ(entry.uncompressedSize, size);

    EXPECT_EQ(ReaderExtract(reader.handle, index, entry.name, 0, kZipDataFile), kZipOk) << name;
    EXPECT_EQ(ReadFile(Path("out/" + name)), expected) << name;

    for (uint32_t block : {1u, 23u, 777u, 65536u}) {
      std::string got;
      std::vector<char> buffer(block);
      ZipResult result = kZipMoreData;
      for (size_t calls = 0; result == kZipMoreData && calls <= expected.size(); ++calls) {
        result = ReaderExtract(reader.handle, index, buffer.data(), block, kZipDataMemory);
        // Every call but the last fills its block; the last brings the rest.
        got.append(buffer.data(), result == kZipMoreData ? block : std::min<size_t>(block, expected.size() - got.size()));
      }
      EXPECT_EQ(result, kZipOk) << name << " in blocks of " << block;
      EXPECT_EQ(got, expected) << name << " in blocks of " << block;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, EntrySizeTest, ::testing::ValuesIn(kSizeTools), CaseName());

}  // namespace
