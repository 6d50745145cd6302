// The object's handle: a reader or a writer behind one kind tag, checked
// before every operation.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "InTempDir.h"
#include "archive/ZipHandle.h"
#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"

namespace {

class ZipHandleTest : public InTempDir {};

TEST_F(ZipHandleTest, EveryOperationChecksTheHandleFirst) {
  ZipEntry entry;
  int32_t index;
  // The cast gives the null pointer a type, so that the ZipHandle form of ReaderItem is the one
  // called.
  EXPECT_EQ(ReaderItem(static_cast<ZipHandle*>(nullptr), 0, &entry), kZipBadArgument);
  EXPECT_EQ(LastReaderResult, kZipBadArgument);

  const std::string path = (dir / "handle-test.zip").string();
  ZipHandle* writer = CreateWriterHandle(path.c_str(), 0, nullptr, kZipDataFile);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->kind, kZipHandleWriter);
  // A writer where a reader is needed: the reader's last result says so.
  EXPECT_EQ(ReaderItem(writer, 0, &entry), kZipWrongKind);
  EXPECT_EQ(LastReaderResult, kZipWrongKind);
  EXPECT_EQ(ReaderFind(writer, "a", true, &index, &entry), kZipWrongKind);
  EXPECT_EQ(ReaderExtract(writer, 0, &entry, 1, kZipDataMemory), kZipWrongKind);
  EXPECT_EQ(ReaderSetBaseDir(writer, "x"), kZipWrongKind);
  // This call returns text and has no result code to give, so a handle of the wrong kind yields an
  // empty string.
  EXPECT_STREQ(ReaderCreatedFile(writer), "");
  // The refused reader calls leave the writer usable. This folder becomes the archive's one entry,
  // counted below.
  EXPECT_EQ(ZipWriterAddFolder(writer, "d"), kZipOk);
  // The writer has to be closed before the same path is opened for reading.
  EXPECT_EQ(ArchiveClose(writer), kZipOk);

  ZipHandle* reader = OpenReaderHandle(path.c_str(), nullptr);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->kind, kZipHandleReader);
  EXPECT_EQ(ZipWriterAddFolder(reader, "e"), kZipWrongKind);
  EXPECT_EQ(LastWriterResult, kZipWrongKind);
  EXPECT_EQ(ZipWriterAddFile(reader, "f", path.c_str(), 4), kZipWrongKind);
  // Index -1 asks for no single entry: it puts the number of entries in `entry.index`. That is 1,
  // for "d", since "e" and "f" were refused.
  EXPECT_EQ(ReaderItem(reader, -1, &entry), kZipOk);
  EXPECT_EQ(entry.index, 1);
  EXPECT_EQ(ArchiveClose(reader), kZipOk);

  // Kind 7 is neither reader nor writer. The handle lives on the stack, so ArchiveClose must
  // reject it without freeing it.
  ZipHandle unknown{};
  unknown.kind = 7;
  EXPECT_EQ(ReaderSetBaseDir(&unknown, "x"), kZipBadArgument);
  EXPECT_EQ(ArchiveClose(&unknown), kZipBadArgument);
  EXPECT_EQ(ArchiveClose(nullptr), kZipBadArgument);
  // A failed open returns null, and the cause is found in LastReaderResult.
  EXPECT_EQ(OpenReaderHandle((path + ".missing").c_str(), nullptr), nullptr);
  EXPECT_EQ(LastReaderResult, kZipOpenFailed);
}

}  // namespace
