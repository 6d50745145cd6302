#pragma once
// ZipHandle: what the archive object holds for an open archive, a reader or a
// writer behind one kind tag. The handle forms of the reader's and writer's
// operations below check the handle first: a null handle gives
// kZipBadArgument, a handle of the other kind kZipWrongKind, stored in the
// last result of the operation's side (LastReaderResult, LastWriterResult).

#include <cstdint>

#include "archive/zipformat/ZipEntry.h"
#include "archive/zipformat/ZipResult.h"

class UnzipHandle;
class ZipWriter;

enum ZipHandleKind : int32_t {
  kZipHandleReader = 1,
  kZipHandleWriter = 2,
};

struct ZipHandle {
  int32_t kind;  // a ZipHandleKind
  union {
    UnzipHandle* reader;  // kind 1
    ZipWriter* writer;    // kind 2
  };
};

// kZipBadArgument for null, an unknown kind or a handle without its reader or
// writer; kZipWrongKind for the other kind; kZipOk otherwise.
ZipResult CheckZipHandle(const ZipHandle* handle, ZipHandleKind wanted);

// ReaderOpen and WriterCreate behind a new handle; null when they fail.
ZipHandle* OpenReaderHandle(const char* fileName, const char* password);
ZipHandle* CreateWriterHandle(const char* target, uint32_t length, const char* password, int32_t kind);

// Closes the reader or writer and frees it and the handle; the result goes to
// the kind's last result.
ZipResult ArchiveClose(ZipHandle* handle);

ZipResult ReaderSetBaseDir(ZipHandle* handle, const char* directory);
ZipResult ReaderItem(ZipHandle* handle, int32_t index, ZipEntry* entry);
ZipResult ReaderFind(ZipHandle* handle, const char* name, bool ignoreCase, int32_t* index, ZipEntry* entry);
ZipResult ReaderExtract(ZipHandle* handle, int32_t index, void* target, uint32_t length, int32_t kind);
// "" for a handle that is no reader.
const char* ReaderCreatedFile(const ZipHandle* handle);

ZipResult ZipWriterAddFile(ZipHandle* handle, const char* entry_name, const char* path, int32_t level);
ZipResult ZipWriterAddFolder(ZipHandle* handle, const char* entry_name);
