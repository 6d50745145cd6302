/*
 * Writes an archive through the writer under test and takes the bytes apart again with an
 * independent parser. WriteArchive hides the difference between file, memory and pipe output, so a
 * test passes just its adds and gets plain bytes back. ParseArchive starts at the end record,
 * walks the central directory and follows each record to its local header, checking that the
 * copies agree.
 */
#include "ArchiveBytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <thread>

#include "archive/zipwrite/ZipWriter.h"

Bytes WriteArchive(Output output, const char* password, const ScratchDir& dir,
                   const std::function<void(ZipWriter*)>& adds) {
  std::string path = dir.Path(output == Output::kPipe ? "archive.pipe" : "archive.zip");
  Bytes piped;
  std::thread drain;
  if (output == Output::kPipe) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader, and a full pipe blocks the writer, so the
    // draining thread must run before WriterCreate is called.
    drain = std::thread([&] {
      FILE* in = std::fopen(path.c_str(), "rb");
      int c;
      while ((c = std::fgetc(in)) != EOF) piped.push_back(static_cast<uint8_t>(c));
      std::fclose(in);
    });
  }
  ZipWriter* h = output == Output::kMemory ? WriterCreate(nullptr, 16 << 20, password, kZipDataMemory)
                                           : WriterCreate(path.c_str(), 0, password, kZipDataFile);
  EXPECT_NE(h, nullptr);
  adds(h);
  Bytes result;
  if (output == Output::kMemory) {
    const uint8_t* start = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(WriterMemory(h, &start, &length), kZipOk);
    // Copied while the writer is still open, since start points into memory obtained from it.
    result.assign(start, start + length);
  }
  EXPECT_EQ(WriterClose(h), kZipOk);
  if (output == Output::kFile) result = ReadFile(path);
  if (output == Output::kPipe) {
    // Closing the writer ended the stream, so the thread sees EOF and finishes. Only after the
    // join may piped be read.
    drain.join();
    result = piped;
  }
  return result;
}

std::vector<ParsedEntry> ParseArchive(const Bytes& a) {
  std::vector<ParsedEntry> entries;
  if (a.size() < 22) {
    ADD_FAILURE() << "no end record";
    return entries;
  }
  // Assumes an archive without a comment, where the end record is exactly the last 22 bytes.
  size_t end = a.size() - 22;
  EXPECT_EQ(Le32(a, end), 0x06054B50u);
  uint16_t count = Le16(a, end + 10);
  EXPECT_EQ(Le16(a, end + 8), count);
  size_t at = Le32(a, end + 16);
  EXPECT_EQ(at + Le32(a, end + 12), end) << "directory size";
  for (uint16_t i = 0; i < count; i++) {
    ParsedEntry e{};
    e.central_at = at;
    EXPECT_EQ(Le32(a, at), 0x02014B50u);
    e.central_flags = Le16(a, at + 8);
    e.method = Le16(a, at + 10);
    e.dos_time = Le32(a, at + 12);
    e.crc = Le32(a, at + 16);
    e.compressed_size = Le32(a, at + 20);
    e.uncompressed_size = Le32(a, at + 24);
    uint16_t name_length = Le16(a, at + 28);
    uint16_t extra_length = Le16(a, at + 30);
    e.external_attributes = Le32(a, at + 38);
    e.local_at = Le32(a, at + 42);
    e.name.assign(a.begin() + static_cast<long>(at) + 46, a.begin() + static_cast<long>(at) + 46 + name_length);
    at += 46 + name_length + extra_length + Le16(a, at + 32);

    size_t l = e.local_at;
    EXPECT_EQ(Le32(a, l), 0x04034B50u);
    e.local_flags = Le16(a, l + 6);
    EXPECT_EQ(Le16(a, l + 8), e.method);
    EXPECT_EQ(Le32(a, l + 10), e.dos_time);
    e.local_crc = Le32(a, l + 14);
    EXPECT_EQ(Le16(a, l + 26), name_length);
    // Uses the local extra length, which may differ from the central one: the writer stores 17
    // bytes locally and 9 centrally.
    e.data_at = l + 30 + name_length + Le16(a, l + 28);
    size_t after = e.data_at + e.compressed_size;
    // Recognised by its signature right behind the data, provided that 16 bytes remain.
    e.has_descriptor = after + 16 <= a.size() && Le32(a, after) == 0x08074B50u;
    if (e.has_descriptor) {
      EXPECT_EQ(Le32(a, after + 4), e.crc);
      EXPECT_EQ(Le32(a, after + 8), e.compressed_size);
      EXPECT_EQ(Le32(a, after + 12), e.uncompressed_size);
    }
    entries.push_back(e);
  }
  return entries;
}
