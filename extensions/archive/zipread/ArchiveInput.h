#pragma once
// Internal to the zip reader: the archive file under the minizip reader.

#include <minizip/ioapi.h>

#include <cstdint>

#include "archive/zipformat/ZipResult.h"
#include "platform/files/Files.h"

class ArchiveInput {
 public:
  ArchiveInput() = default;
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;
  ~ArchiveInput();

  // Opens an existing file for reading, with read sharing. kZipOpenFailed when it cannot be
  // opened, or when it is no archive this reader takes: no whole end record,
  // larger than the 32-bit offsets reach, or a zip64 archive.
  ZipResult Open(const char* path);
  void Close();

  // minizip's file functions over this input; pass `this` as the path to unzOpen2_64.
  static zlib_filefunc64_def Functions();

 private:
  // Reads up to `size` bytes at `offset` into `buffer`: the count, -1 on a read error.
  int64_t ReadAt(uint64_t offset, uint8_t* buffer, uint32_t size);
  bool HasReadableEndRecord();

  static voidpf OpenStream(voidpf opaque, const void* input, int mode);
  static uLong ReadStream(voidpf opaque, voidpf stream, void* buffer, uLong size);
  static uLong WriteStream(voidpf opaque, voidpf stream, const void* buffer, uLong size);
  static ZPOS64_T TellStream(voidpf opaque, voidpf stream);
  static long SeekStream(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int CloseStream(voidpf opaque, voidpf stream);
  static int StreamError(voidpf opaque, voidpf stream);

  platform::HANDLE file_ = platform::INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
  uint64_t position_ = 0;  // from the start of the file
  bool failed_ = false;    // a read failed
  uint8_t ahead_[4096];    // bytes read ahead for small reads
  uint64_t aheadStart_ = 0;
  uint32_t aheadLength_ = 0;
};
