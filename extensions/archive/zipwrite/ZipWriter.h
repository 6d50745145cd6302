#pragma once
// The zip writer: creates an archive in a file or in memory, adds files,
// memory blocks and folder entries one at a time (deflated with our own
// compressor, or stored), optionally with the traditional zip encryption, and
// finishes with the central directory and the end record.
//
// Every operation returns a ZipResult and stores it in LastWriterResult; a
// null writer gives kZipBadArgument.
// Output failures stick: the add that meets one returns it, every later add
// kZipWriterFailed. An archive never grows past what 32-bit zip fields
// describe: a 65536th entry, an input or an output beyond 4 GiB - 2 bytes are
// refused.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/deflate/DeflateEngine.h"
#include "archive/zipformat/ZipCipher.h"
#include "archive/zipformat/ZipRecords.h"
#include "archive/zipformat/ZipResult.h"
#include "archive/zipwrite/WriterInput.h"
#include "archive/zipwrite/WriterOutput.h"
#include "archive/zipwrite/ZipRandomSource.h"
#include "archive/zipwrite/ZipWriterEntry.h"

class ZipWriter;

// Result of the writer's last operation, process-wide.
extern std::atomic<ZipResult> LastWriterResult;

// Most entries an archive holds: the end record counts them in 16 bits.
inline constexpr size_t kZipMaxEntries = 0xFFFF;

// Creates a writer. kind kZipDataFile: `target` names the file to create (an
// existing one is emptied); kZipOpenFailed when it cannot be created.
// kind kZipDataMemory: `target` is ignored and `length` is the capacity in
// bytes of the memory output (kZipMemoryFull for 0, kZipNoMapping when it
// cannot be mapped). Other kinds: kZipBadArgument. `password` may be null; a
// null or empty password means no encryption. Returns the writer, or null.
ZipWriter* WriterCreate(const char* target, uint32_t length, const char* password, int32_t kind);

// Adds an entry named `entry_name` ("\" becomes "/"; a folder's name gets a
// trailing "/"; at most 259 characters). kind kZipDataFile: `source` is the
// text naming the file; kZipDataMemory: `source` is a block of `length` bytes
// (not empty); kZipDataFolder: no source. `level` (1 .. 8) is the deflate
// level; entries whose names end in an archive's extension are stored.
// Failures: kZipWriterFailed or the sticking output failure, kZipDirectoryWritten,
// kZipBadArgument, kZipOpenFailed, kZipWriteFailed (also a failed compression,
// e.g. a level outside 1 .. 8), kZipSizeMismatch (the input changed size
// while read), kZipNotSeekable, kZipStoredSizeChanged. A failed add is not
// listed in the central directory.
ZipResult ZipWriterAdd(ZipWriter* handle, const char* entry_name, const void* source, uint32_t length, int32_t kind,
                       int32_t level);
ZipResult ZipWriterAddFile(ZipWriter* handle, const char* entry_name, const char* path, int32_t level);
ZipResult ZipWriterAddMemory(ZipWriter* handle, const char* entry_name, const void* data, uint32_t length,
                             int32_t level);
ZipResult ZipWriterAddFolder(ZipWriter* handle, const char* entry_name);
// Adds an entry of no bytes, stored, with a memory block's attributes and the
// current time: what a memory add cannot do, as it refuses an empty block.
ZipResult ZipWriterAddEmpty(ZipWriter* handle, const char* entry_name);

// Finishes a memory archive (central directory and end record, once) and
// gives its start and the bytes written; the block stays the writer's until
// it is closed. kZipNotInMemory for a file writer. Returns the failure of the
// central directory or the output's sticking failure, if any: the image is
// then incomplete.
ZipResult WriterMemory(ZipWriter* handle, const uint8_t** address, uint32_t* length);

// Finishes the archive unless WriterMemory did, closes the output and frees
// the writer. Returns the result of the central directory.
ZipResult WriterClose(ZipWriter* handle);

class ZipWriter : private DeflateIo {
 public:
  ZipWriter() = default;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter() override = default;

  ZipResult Create(const char* target, uint32_t length, const char* password, int32_t kind);
  ZipResult Add(const char* entry_name, const void* source, uint32_t length, int32_t kind, int32_t level);
  ZipResult AddEmpty(const char* entry_name);
  ZipResult Memory(const uint8_t** address, uint32_t* length);
  ZipResult Close();

  // Replaces the system random source of the encryption headers (tests);
  // `source` must outlive the writer.
  void SetRandomSource(ZipRandomSource* source) { random_ = source; }

 private:
  int32_t ReadInput(uint8_t* dst, uint32_t size_bytes) override;
  void WriteOutput(const uint8_t* src, uint32_t size_bytes) override;

  // Writes through the encryption while encrypting_ is set.
  bool Write(const uint8_t* data, uint32_t size);
  bool WriteRecord(const std::vector<uint8_t>& record);
  ZipResult OpenInput(const void* source, uint32_t length, int32_t kind);
  ZipResult AddOpened(const char* entry_name, int32_t kind, const void* source, uint32_t length, int32_t level);
  void StartEntry(ZipWriterEntry& entry, const std::string& name, uint16_t method, bool encrypt);
  void WriteEncryptionHeader(const ZipWriterEntry& entry, bool encrypt);
  bool CompressEntry(ZipWriterEntry& entry, int32_t level, uint64_t* compressed_bytes);
  ZipResult FinishLocalHeader(ZipWriterEntry& entry, bool encrypt, uint32_t first_compressed_size);
  void CheckPosition();
  ZipResult WriteCentralDirectory();
  uint64_t Position() const { return uint64_t{output_.Offset()} + written_; }

  std::string password_;  // empty: none
  WriterOutput output_;
  uint64_t written_ = 0;  // bytes written from the output's offset on
  bool directory_written_ = false;
  bool encrypting_ = false;
  std::unique_ptr<ZipCipher> cipher_;
  std::vector<uint8_t> encryption_buffer_;
  std::vector<ZipWriterEntry> entries_;
  std::unique_ptr<DeflateEngine> engine_;  // made at the first deflated add
  WriterInput input_;
  ZipRandomSource* random_ = &SystemRandomSource();
  std::array<uint8_t, kDeflateOutputBufferBytes> buffer_;  // stored copies and compressor output
};
