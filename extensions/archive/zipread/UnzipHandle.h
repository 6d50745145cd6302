#pragma once
// The zip reader: opens an archive with an optional password, looks entries up
// by index or by name, and extracts an entry to a file under a base folder or
// into memory (continuable).
//
// Every operation returns a ZipResult and stores it in LastReaderResult; a
// null handle gives kZipBadArgument. Names and paths are limited to 259
// characters; longer ones are refused with kZipBadArgument. Stored names are sanitised (ZipNames.h), and so is every
// extraction target: nothing is written outside the base folder, and entries
// are always written as regular files.

#include <minizip/unzip.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/zipformat/ZipEntry.h"
#include "archive/zipformat/ZipRecords.h"
#include "archive/zipformat/ZipResult.h"
#include "archive/zipread/ArchiveInput.h"
#include "archive/zipread/EntryStream.h"

class UnzipHandle;

// Result of the reader's last operation, process-wide.
extern std::atomic<ZipResult> LastReaderResult;

// Opens the archive `fileName` for reading. `password` (may be null: none; an
// empty text stays an empty password) is copied and used for encrypted entries.
// The base folder is the current folder. Returns the reader, or null
// (kZipOpenFailed: missing, unreadable, not a zip archive, a zip64 archive
// or one beyond 4 GiB).
UnzipHandle* ReaderOpen(const char* fileName, const char* password);

// Sets the folder entries are extracted under; a separator is appended when
// the text does not end in one (an empty text gives "/").
ZipResult ReaderSetBaseDir(UnzipHandle* handle, const char* directory);

// Describes entry `index` in `*entry`. Index -1 asks for the count: entry->index
// gets the number of entries. kZipBadArgument for an index out of range;
// kZipBadLocalHeader, kZipReadFailed for damaged archives; kZipOpenFailed for an
// entry larger than 2 GiB - 1.
ZipResult ReaderItem(UnzipHandle* handle, int32_t index, ZipEntry* entry);

// Locates `name` among the stored names (ASCII case ignored when `ignoreCase`).
// Found: `*index` is its position and `*entry` (may be null) is filled as by
// ReaderItem. Not found: `*index` = -1, the entry zeroed with index -1, kZipNotFound.
ZipResult ReaderFind(UnzipHandle* handle, const char* name, bool ignoreCase, int32_t* index, ZipEntry* entry);

// Extracts entry `index`. kind kZipDataFile: `target` is the text naming the
// file under the base folder (folders are made; a folder entry only makes its
// folder). kind kZipDataMemory: `target` is a block of `length` bytes; the
// entry stays open between calls so successive calls continue: kZipOk once its
// end was delivered, kZipMoreData while bytes remain; a block of 0 bytes closes
// the entry and gives kZipOk.
// kZipWrongPassword, kZipCodecFailed (bad data or CRC-32), kZipOpenFailed (file
// cannot be created), kZipWriteFailed. A partial file is left in place.
ZipResult ReaderExtract(UnzipHandle* handle, int32_t index, void* target, uint32_t length, int32_t kind);

// The file the last extraction to a file created (its path as the file system
// takes it), or an empty text when that extraction created none; "" for a
// null handle. Lets a caller remove what a failed extraction left.
const char* ReaderCreatedFile(const UnzipHandle* handle);

// Closes the reader and frees it.
ZipResult ReaderClose(UnzipHandle* handle);

class UnzipHandle {
 public:
  UnzipHandle() = default;
  UnzipHandle(const UnzipHandle&) = delete;
  UnzipHandle& operator=(const UnzipHandle&) = delete;
  ~UnzipHandle();

  ZipResult Open(const char* fileName, const char* password);
  ZipResult SetBaseDir(const char* directory);
  ZipResult Item(int32_t index, ZipEntry* entry);
  ZipResult Find(const char* name, bool ignoreCase, int32_t* index, ZipEntry* entry);
  ZipResult ExtractToFile(int32_t index, const char* target);
  ZipResult ExtractToMemory(int32_t index, uint8_t* block, uint32_t length);
  void Close();
  const std::string& CreatedFile() const { return createdFile_; }

 private:
  ZipResult GoTo(int32_t index);
  ZipResult CurrentInfo(unz_file_info64* info, char* name);
  ZipResult ReadLocalExtra(std::vector<uint8_t>* extra);
  ZipResult OpenEntry(int32_t index);
  void CloseOpenEntry();
  ZipResult WriteEntry(platform::HANDLE file);

  unzFile zip_ = nullptr;
  int32_t openEntry_ = -1;  // entry open for reading (memory extraction), -1 none
  ZipEntry cached_{};
  int32_t cachedIndex_ = -1;
  std::optional<std::string> password_;
  std::vector<uint8_t> transfer_;  // made at the first extraction to a file
  std::string baseDir_;            // ends in a separator
  std::string createdFile_;        // made by the last extraction to a file, "" none
  ArchiveInput input_;
  EntryStream stream_;
  int32_t entryCount_ = 0;
  int32_t position_ = 0;  // minizip's current entry
};
