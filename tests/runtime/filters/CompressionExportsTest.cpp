/*
 * Calls the compression exports by ordinal through a loaded host, to check that each number leads
 * to a working routine. One text is deflated to a file, and that file feeds the later steps:
 * zlib's own uncompress, then the inflating exports to memory and to a file. The remaining exports
 * are called only with null arguments, for their error code.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "InTempDir.h"
#include "KorvexHost.h"
#include "platform/files/Files.h"

namespace {

using platform::HANDLE;

// Creating empties an existing file and shares it with nobody, so such a handle is closed before
// the file is opened again. Otherwise the file must exist and is opened for shared reading.
HANDLE Open(const std::string& path, bool create) {
  return platform::CreateFileA(path.c_str(), platform::GENERIC_READ | (create ? platform::GENERIC_WRITE : 0),
                               create ? 0 : platform::FILE_SHARE_READ, nullptr,
                               create ? platform::CREATE_ALWAYS : platform::OPEN_EXISTING,
                               platform::FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The compression exports on handles and blocks, and the refusals of export
// 327's empty arguments.
TEST(CompressionExportsTest, WrappersThroughTheOrdinals) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  // The type comes from the declaration with the same number; the two numbers must agree, or the
  // call goes through the wrong signature.
  auto deflate_mem_to_file = host.Get<decltype(korvex_ord_780)>(780);
  auto deflate_file_to_file = host.Get<decltype(korvex_ord_782)>(782);
  auto inflate_file_to_mem = host.Get<decltype(korvex_ord_765)>(765);
  auto inflate_file_to_file = host.Get<decltype(korvex_ord_766)>(766);
  auto inflate_mem_to_file = host.Get<decltype(korvex_ord_763)>(763);
  auto deflate_stream = host.Get<decltype(korvex_ord_781)>(781);
  auto inflate_stream = host.Get<decltype(korvex_ord_764)>(764);
  auto reference = host.Get<decltype(korvex_ord_327)>(327);
  ASSERT_TRUE(deflate_mem_to_file && deflate_file_to_file && inflate_file_to_mem && inflate_file_to_file &&
              inflate_mem_to_file && deflate_stream && inflate_stream && reference);

  const TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "channel " + std::to_string(i % 32) + "\n";

  HANDLE packed = Open((dir / "t.z").string(), true);
  ASSERT_EQ(deflate_mem_to_file(packed, text.data(), uint32_t(text.size()), 9), 0u);
  platform::CloseHandle(packed);
  std::ifstream file(dir / "t.z", std::ios::binary);
  const std::string z((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string back(text.size(), '\0');
  uLongf back_size = back.size();
  // zlib is the independent judge here: a fault shared by the library's own deflate and inflate
  // would otherwise cancel out.
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &back_size,
                       reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  EXPECT_EQ(back, text);

  std::string memory(text.size(), '\0');
  HANDLE in = Open((dir / "t.z").string(), false);
  // 0xFFFFFFFF sets no limit: the stream's own end stops the reading.
  ASSERT_EQ(inflate_file_to_mem(memory.data(), in, 0xFFFFFFFFu), 0u);
  platform::CloseHandle(in);
  EXPECT_EQ(memory, text);

  HANDLE out = Open((dir / "t.out").string(), true);
  ASSERT_EQ(inflate_mem_to_file(out, z.data(), uint32_t(z.size())), 0u);
  platform::CloseHandle(out);
  // Only the size is compared here, not the contents.
  EXPECT_EQ(std::filesystem::file_size(dir / "t.out"), text.size());

  const int open_before = platform::OpenFileCount();
  EXPECT_EQ(reference(), 0u);
  // Export 327 must answer 0 and leave no file open behind it.
  EXPECT_EQ(platform::OpenFileCount(), open_before);
  // Null arguments are an error even with a length of 0, not an empty success.
  EXPECT_EQ(deflate_stream(nullptr, nullptr, 0, 6), 0x40000009u);
  EXPECT_EQ(inflate_stream(nullptr, nullptr, 0), 0x40000009u);
  EXPECT_EQ(deflate_file_to_file(nullptr, nullptr, 0, 6), 0x40000009u);
  EXPECT_EQ(inflate_file_to_file(nullptr, nullptr, 0), 0x40000009u);
}

}  // namespace
