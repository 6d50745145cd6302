/*
 * Drives sound filters through the exported functions, using a reader over bytes in memory in
 * place of a file. One test sets an output format and then reads converted data; the other builds
 * filters in stack storage, where each one built must also be destroyed by hand. Both get their
 * functions from a KorvexHost and stop early if one is missing.
 */
#include <gtest/gtest.h>

#include "KorvexHost.h"
#include "PcmTestSupport.h"

namespace {

using korvex::test::MakeFormat;
using korvex::test::MemoryReader;

// A plug-in's reader driven through the exports: the output format is set
// and read converted; the formats are the reader's own records.
TEST(SoundFilterExportsTest, ReaderThroughTheOrdinals) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  auto set_output = host.Get<decltype(korvex_ord_738)>(738);
  auto read_output = host.Get<decltype(korvex_ord_661)>(661);
  auto source_format = host.Get<decltype(korvex_ord_522)>(522);
  auto output_format = host.Get<decltype(korvex_ord_543)>(543);
  ASSERT_TRUE(set_output && read_output && source_format && output_format);

  // Three frames at 11025 Hz become six at 22050 Hz, and at 4 bytes a frame that makes the 24
  // bytes read below.
  MemoryReader reader({0, 128, 255}, MakeFormat(8, 1, 11025));
  const auto to = MakeFormat(16, 2, 22050);
  EXPECT_EQ(set_output(&reader, &to), 1);
  EXPECT_EQ(source_format(&reader), reader.GetSourceFormat());
  EXPECT_EQ(output_format(&reader)->nChannels, 2);
  // The 8 bytes past the 24 asked for keep their 0xEE unless the read writes too far.
  std::vector<uint8_t> out(32, 0xEE);
  uint32_t got = 0;
  EXPECT_EQ(read_output(&reader, out.data(), 24, &got), 0);
  EXPECT_EQ(got, 24u);
  // The unsigned sample 0 becomes -32768, stored as 00 80. It fills both channels, and the doubled
  // rate repeats it in a second frame.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
            (std::vector<uint8_t>{0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80}));
  EXPECT_EQ(out[24], 0xEE);
  EXPECT_EQ(read_output(&reader, nullptr, 4, &got), 0x40000001);

  EXPECT_EQ(set_output(nullptr, &to), 0);
  EXPECT_EQ(set_output(&reader, nullptr), 0);
  EXPECT_EQ(read_output(nullptr, out.data(), 4, &got), 0);
  EXPECT_EQ(output_format(nullptr), nullptr);
}

// The base part built, copied, assigned and destroyed in place through the
// exports; each copy has its own work buffer.
TEST(SoundFilterExportsTest, ConstructionInPlace) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  auto construct = host.Get<decltype(korvex_ord_259)>(259);
  auto copy = host.Get<decltype(korvex_ord_258)>(258);
  auto destruct = host.Get<decltype(korvex_ord_283)>(283);
  auto assign = host.Get<decltype(korvex_ord_305)>(305);
  ASSERT_TRUE(construct && copy && destruct && assign);

  MemoryReader reader({1, 2, 3, 4}, MakeFormat(8, 2, 8000));
  const auto to = MakeFormat(8, 1, 8000);
  ASSERT_EQ(reader.SetOutputFormat(&to), 1);

  alignas(CSoundFilter) unsigned char base[sizeof(CSoundFilter)];
  alignas(CSoundFilter) unsigned char twin[sizeof(CSoundFilter)];
  auto* a = reinterpret_cast<CSoundFilter*>(base);
  auto* b = reinterpret_cast<CSoundFilter*>(twin);
  EXPECT_EQ(construct(a), a);
  EXPECT_EQ(a->GetOutputFormat()->nChannels, 0);
  // The reader is only the source here: its base part, with the mono output format set above, is
  // copied into `a`.
  EXPECT_EQ(assign(a, &reader), a);
  EXPECT_EQ(a->GetOutputFormat()->nChannels, 1);
  EXPECT_EQ(copy(b, a), b);
  destruct(a);
  // Read after `a` is destroyed, so the copy must hold its formats itself. The 2 channels are
  // those of the reader's source format.
  EXPECT_EQ(b->GetSourceFormat()->nChannels, 2);
  destruct(b);
  EXPECT_EQ(construct(nullptr), nullptr);
  EXPECT_EQ(copy(b, nullptr), nullptr);
}

}  // namespace
