/*
 * Checks a tagged handle and forwards each call to the overload that takes the bare reader or
 * writer. Reader and Writer return that implementation, or store the failure in their side's last
 * result and return null, in which case the calling function returns the stored value. Handles
 * start in the two opening functions and end in ArchiveClose.
 */
#include "archive/ZipHandle.h"

#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"

namespace {

// The reader behind `handle`, or null with the check's failure stored.
UnzipHandle* Reader(const ZipHandle* handle) {
  const ZipResult check = CheckZipHandle(handle, kZipHandleReader);
  if (check == kZipOk) return handle->reader;
  LastReaderResult = check;
  return nullptr;
}

ZipWriter* Writer(const ZipHandle* handle) {
  const ZipResult check = CheckZipHandle(handle, kZipHandleWriter);
  if (check == kZipOk) return handle->writer;
  LastWriterResult = check;
  return nullptr;
}

}  // namespace

ZipResult CheckZipHandle(const ZipHandle* handle, ZipHandleKind wanted) {
  if (handle == nullptr) return kZipBadArgument;
  if (handle->kind != kZipHandleReader && handle->kind != kZipHandleWriter) return kZipBadArgument;
  if (handle->kind != wanted) return kZipWrongKind;
  // A handle of the right kind without its implementation cannot be used.
  if (wanted == kZipHandleReader ? handle->reader == nullptr : handle->writer == nullptr) return kZipBadArgument;
  return kZipOk;
}

ZipHandle* OpenReaderHandle(const char* fileName, const char* password) {
  UnzipHandle* reader = ReaderOpen(fileName, password);
  if (reader == nullptr) return nullptr;
  // Allocated only after the reader has opened, so a failed open leaves no handle to free.
  auto* handle = new ZipHandle{};
  handle->kind = kZipHandleReader;
  handle->reader = reader;
  return handle;
}

ZipHandle* CreateWriterHandle(const char* target, uint32_t length, const char* password, int32_t kind) {
  ZipWriter* writer = WriterCreate(target, length, password, kind);
  if (writer == nullptr) return nullptr;
  auto* handle = new ZipHandle{};
  handle->kind = kZipHandleWriter;
  handle->writer = writer;
  return handle;
}

ZipResult ArchiveClose(ZipHandle* handle) {
  // A null handle has no kind to pick a side by; its failure is stored on the reader's side.
  if (handle == nullptr) return LastReaderResult = kZipBadArgument;
  ZipResult result;
  // The kind is read before it is checked: an unknown one takes the reader branch, where Reader
  // rejects it with kZipBadArgument.
  if (handle->kind == kZipHandleWriter) {
    ZipWriter* writer = Writer(handle);
    if (writer == nullptr) return LastWriterResult;
    result = WriterClose(writer);
  } else {
    UnzipHandle* reader = Reader(handle);
    if (reader == nullptr) return LastReaderResult;
    result = ReaderClose(reader);
  }
  // Reached even when closing reported an error, so the handle must not be used again. A handle
  // that failed its check returned earlier and is not freed.
  delete handle;
  return result;
}

ZipResult ReaderSetBaseDir(ZipHandle* handle, const char* directory) {
  UnzipHandle* reader = Reader(handle);
  // The argument's type selects the UnzipHandle overload, so this is not a recursive call.
  return reader != nullptr ? ReaderSetBaseDir(reader, directory) : LastReaderResult.load();
}

ZipResult ReaderItem(ZipHandle* handle, int32_t index, ZipEntry* entry) {
  UnzipHandle* reader = Reader(handle);
  return reader != nullptr ? ReaderItem(reader, index, entry) : LastReaderResult.load();
}

ZipResult ReaderFind(ZipHandle* handle, const char* name, bool ignoreCase, int32_t* index, ZipEntry* entry) {
  UnzipHandle* reader = Reader(handle);
  return reader != nullptr ? ReaderFind(reader, name, ignoreCase, index, entry) : LastReaderResult.load();
}

ZipResult ReaderExtract(ZipHandle* handle, int32_t index, void* target, uint32_t length, int32_t kind) {
  UnzipHandle* reader = Reader(handle);
  return reader != nullptr ? ReaderExtract(reader, index, target, length, kind) : LastReaderResult.load();
}

const char* ReaderCreatedFile(const ZipHandle* handle) {
  // Calls the check directly, so asking with a wrong handle leaves LastReaderResult unchanged.
  return CheckZipHandle(handle, kZipHandleReader) == kZipOk ? ReaderCreatedFile(handle->reader) : "";
}

ZipResult ZipWriterAddFile(ZipHandle* handle, const char* entry_name, const char* path, int32_t level) {
  // A reader handle passed here stores kZipWrongKind in LastWriterResult, not in LastReaderResult.
  ZipWriter* writer = Writer(handle);
  return writer != nullptr ? ZipWriterAddFile(writer, entry_name, path, level) : LastWriterResult.load();
}

ZipResult ZipWriterAddFolder(ZipHandle* handle, const char* entry_name) {
  ZipWriter* writer = Writer(handle);
  return writer != nullptr ? ZipWriterAddFolder(writer, entry_name) : LastWriterResult.load();
}
