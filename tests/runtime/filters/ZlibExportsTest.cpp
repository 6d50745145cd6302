/*
 * Drives zlib through functions fetched from a loaded host by ordinal number and compares the
 * results with the zlib linked into the test. One repetitive text is deflated through the
 * ordinals, matched byte for byte with the output of compress2, then inflated through the ordinals
 * back to the text. The packed buffer carries the data between these steps, so a failed deflate
 * stops the test. Known checksums, an error text, the version and two refused calls follow.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "KorvexHost.h"

namespace {

// The re-exported zlib functions are the installed zlib's: a stream made
// through the ordinals inflates with zlib itself, and the checksums, texts
// and version agree.
TEST(ZlibExportsTest, OrdinalsAreTheInstalledZlib) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  auto deflate_init = host.Get<decltype(korvex_ord_211)>(211);
  auto deflate_ = host.Get<decltype(korvex_ord_207)>(207);
  auto deflate_end = host.Get<decltype(korvex_ord_209)>(209);
  auto inflate_init = host.Get<decltype(korvex_ord_219)>(219);
  auto inflate_ = host.Get<decltype(korvex_ord_216)>(216);
  auto inflate_end = host.Get<decltype(korvex_ord_217)>(217);
  auto adler = host.Get<decltype(korvex_ord_206)>(206);
  auto crc = host.Get<decltype(korvex_ord_226)>(226);
  auto crc_table = host.Get<decltype(korvex_ord_215)>(215);
  auto error_text = host.Get<decltype(korvex_ord_224)>(224);
  auto version = host.Get<decltype(korvex_ord_225)>(225);
  // Asserted, not just expected, because every later step calls through these pointers.
  ASSERT_TRUE(deflate_init && deflate_ && deflate_end && inflate_init && inflate_ && inflate_end && adler &&
              crc && crc_table && error_text && version);

  std::string text;
  for (int i = 0; i < 500; ++i) text += "sound bank entry " + std::to_string(i % 7) + "\n";
  // compressBound is the worst case for this length, so one call with Z_FINISH can reach
  // Z_STREAM_END.
  std::vector<uint8_t> packed(compressBound(text.size()));
  z_stream out{};
  ASSERT_EQ(deflate_init(&out, 6, ZLIB_VERSION, int(sizeof(z_stream))), Z_OK);
  out.next_in = reinterpret_cast<Bytef*>(text.data());
  out.avail_in = uInt(text.size());
  out.next_out = packed.data();
  out.avail_out = uInt(packed.size());
  ASSERT_EQ(deflate_(&out, Z_FINISH), Z_STREAM_END);
  packed.resize(out.total_out);
  EXPECT_EQ(deflate_end(&out), Z_OK);

  std::vector<uint8_t> expected(compressBound(text.size()));
  uLongf expected_size = expected.size();
  compress2(expected.data(), &expected_size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
  expected.resize(expected_size);
  EXPECT_EQ(packed, expected);

  std::string back(text.size(), '\0');
  z_stream in{};
  ASSERT_EQ(inflate_init(&in, ZLIB_VERSION, int(sizeof(z_stream))), Z_OK);
  in.next_in = packed.data();
  in.avail_in = uInt(packed.size());
  in.next_out = reinterpret_cast<Bytef*>(back.data());
  in.avail_out = uInt(back.size());
  EXPECT_EQ(inflate_(&in, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(inflate_end(&in), Z_OK);
  EXPECT_EQ(back, text);

  const auto* abc = reinterpret_cast<const uint8_t*>("abc");
  // For "abc" the low sum runs 98, 196, 295 (0x127) and the high sum adds those up to 589 (0x24D).
  EXPECT_EQ(adler(1, abc, 3), 0x024D0127u);
  EXPECT_EQ(crc(0, abc, 3), 0x352441C2u);
  EXPECT_EQ(crc_table()[1], 0x77073096u);
  EXPECT_STREQ(error_text(Z_DATA_ERROR), "data error");
  EXPECT_STREQ(version(), zlibVersion());
  EXPECT_EQ(deflate_(nullptr, Z_FINISH), Z_STREAM_ERROR);
  // zlib checks the version's first character before it touches the stream, so the ended stream
  // can be passed again.
  EXPECT_EQ(inflate_init(&in, "0.9", int(sizeof(z_stream))), Z_VERSION_ERROR);
}

}  // namespace
