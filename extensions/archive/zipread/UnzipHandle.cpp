/*
 * Opens a zip archive through minizip and finds, describes and extracts its entries; the Reader
 * functions at the end guard against a null handle and, ReaderCreatedFile aside, record the
 * outcome in LastReaderResult. Lookups and extractions move one minizip cursor, which position_
 * mirrors, and CurrentInfo, ReadLocalExtra and stream_ work on the entry under it. Extraction to a
 * file finishes within one call, while extraction to memory keeps stream_ open between calls, with
 * openEntry_ holding its index.
 */
#include "archive/zipread/UnzipHandle.h"

#include <climits>
#include <cstring>

#include "archive/zipread/MakeFolders.h"
#include "archive/zipread/ZipAttributes.h"
#include "archive/zipread/ZipNames.h"
#include "archive/zipread/ZipTime.h"
#include "platform/files/FileMove.h"
#include "platform/files/Files.h"
#include "platform/files/Folders.h"

// One value for all handles: a call on another handle or thread replaces it, so it has to be read
// right after the call of interest.
std::atomic<ZipResult> LastReaderResult{kZipOk};

namespace {

constexpr uint32_t kTransferSize = 16384;
constexpr int kCaseSensitive = 1;  // minizip's comparison modes
constexpr int kCaseInsensitive = 2;

bool TooLong(size_t length) { return length > static_cast<size_t>(kZipNameMaxLength); }

// Creates (or replaces) the regular file `path` for writing. A symbolic link
// in its place is replaced, never followed.
platform::HANDLE CreateOutputFile(const std::string& path, bool readOnly) {
  const platform::DWORD there = platform::GetFileAttributesA(path.c_str());
  if (there != platform::INVALID_FILE_ATTRIBUTES && (there & platform::FILE_ATTRIBUTE_REPARSE_POINT))
    platform::DeleteFileA(path.c_str());
  const platform::DWORD attributes = (readOnly ? platform::FILE_ATTRIBUTE_READONLY : platform::FILE_ATTRIBUTE_NORMAL) |
                                     platform::FILE_FLAG_OPEN_REPARSE_POINT;
  return platform::CreateFileA(path.c_str(), platform::GENERIC_WRITE, 0, nullptr, platform::CREATE_ALWAYS, attributes,
                               nullptr);
}

bool WriteAll(platform::HANDLE file, const uint8_t* data, uint32_t size) {
  platform::DWORD written = 0;
  // A short write counts as a failure even when WriteFile itself succeeds.
  return platform::WriteFile(file, data, size, &written, nullptr) && written == size;
}

platform::FILETIME ToFileTime(FileTime time) {
  return platform::FILETIME{static_cast<platform::DWORD>(time), static_cast<platform::DWORD>(time >> 32)};
}

void SetFileTimes(platform::HANDLE file, const ZipEntry& entry) {
  const platform::FILETIME creation = ToFileTime(entry.creationTime), access = ToFileTime(entry.accessTime),
                           modification = ToFileTime(entry.modificationTime);
  platform::SetFileTime(file, &creation, &access, &modification);
}

ZipResult Report(ZipResult result) {
  LastReaderResult = result;
  return result;
}

}  // namespace

UnzipHandle::~UnzipHandle() { Close(); }

ZipResult UnzipHandle::Open(const char* fileName, const char* password) {
  if (password != nullptr) password_ = password;
  char cwd[PATH_MAX];
  // GetCurrentDirectoryA returns the needed size when the buffer is too small, so a length of
  // sizeof cwd or more means that `cwd` holds no usable path.
  const platform::DWORD length = platform::GetCurrentDirectoryA(sizeof cwd, cwd);
  SetBaseDir(length > 0 && length < sizeof cwd ? cwd : ".");
  const ZipResult input = input_.Open(fileName);
  if (input != kZipOk) return input;
  zlib_filefunc64_def functions = ArchiveInput::Functions();
  zip_ = unzOpen2_64(&input_, &functions);
  unz_global_info64 global;
  // Indexes are int32_t throughout, so an archive with more entries than that can number is
  // refused.
  if (zip_ == nullptr || unzGetGlobalInfo64(zip_, &global) != UNZ_OK || global.number_entry > INT32_MAX) {
    Close();
    return kZipOpenFailed;
  }
  entryCount_ = static_cast<int32_t>(global.number_entry);
  position_ = 0;
  return kZipOk;
}

void UnzipHandle::Close() {
  // The order matters: stream_ closes its entry through zip_, so it must go before unzClose, and
  // input_ stays open until minizip has let go of it.
  CloseOpenEntry();
  if (zip_ != nullptr) unzClose(zip_);
  zip_ = nullptr;
  input_.Close();
  password_.reset();
  transfer_ = {};
  cachedIndex_ = -1;
  entryCount_ = 0;
}

ZipResult UnzipHandle::SetBaseDir(const char* directory) {
  if (directory == nullptr) return kZipBadArgument;
  std::string base(directory);
  if (base.empty() || !IsZipSeparator(base.back())) base += '/';
  // Checked after the separator is added: 259 characters without one become 260 and are refused.
  // On refusal the previous baseDir_ stays in force.
  if (TooLong(base.size())) return kZipBadArgument;
  baseDir_ = base;
  return kZipOk;
}

// minizip steps only forwards, so going from entry 5 to entry 3 means a rewind and three steps,
// while going from 3 to 5 takes two. After a failure position_ is INT32_MAX, which is above any
// valid index and so forces a rewind on the next call.
ZipResult UnzipHandle::GoTo(int32_t index) {
  if (index < position_) {
    if (unzGoToFirstFile(zip_) != UNZ_OK) {
      position_ = INT32_MAX;  // unknown: start over next time
      return kZipReadFailed;
    }
    position_ = 0;
  }
  while (position_ < index) {
    if (unzGoToNextFile(zip_) != UNZ_OK) {
      position_ = INT32_MAX;
      return kZipReadFailed;
    }
    ++position_;
  }
  return kZipOk;
}

// The current entry's directory record and stored name (kZipNameCapacity bytes).
ZipResult UnzipHandle::CurrentInfo(unz_file_info64* info, char* name) {
  if (unzGetCurrentFileInfo64(zip_, info, name, kZipNameCapacity, nullptr, 0, nullptr, 0) != UNZ_OK)
    return kZipReadFailed;
  // This must precede the terminator: a name of 259 characters puts it into the last byte of the
  // buffer, a longer one would put it outside.
  if (TooLong(info->size_filename)) return kZipBadArgument;
  name[info->size_filename] = '\0';
  // The record's sizes are signed 32-bit.
  if (info->compressed_size > INT32_MAX || info->uncompressed_size > INT32_MAX) return kZipOpenFailed;
  return kZipOk;
}

ZipResult UnzipHandle::ReadLocalExtra(std::vector<uint8_t>* extra) {
  // Opening checks the local header against the directory record.
  if (unzOpenCurrentFile2(zip_, nullptr, nullptr, 1) != UNZ_OK) return kZipBadLocalHeader;
  // Called with a null buffer, minizip returns the size of the local extra field; 0 means there is
  // none and leaves `extra` empty.
  const int size = unzGetLocalExtrafield(zip_, nullptr, 0);
  ZipResult result = size < 0 ? kZipReadFailed : kZipOk;
  if (size > 0) {
    extra->resize(static_cast<size_t>(size));
    if (unzGetLocalExtrafield(zip_, extra->data(), static_cast<unsigned>(size)) != size) result = kZipReadFailed;
  }
  unzCloseCurrentFile(zip_);
  return result;
}

// Index -1 asks for the number of entries. These three fields are cleared before any check, so
// they hold no old values after a failure; the others are then left as the caller had them.
ZipResult UnzipHandle::Item(int32_t index, ZipEntry* entry) {
  entry->index = 0;
  entry->name[0] = '\0';
  entry->uncompressedSize = 0;
  if (index < -1 || index >= entryCount_) return kZipBadArgument;
  // minizip has one open entry at a time and ReadLocalExtra needs it, so a lookup ends an
  // extraction to memory that is under way. The next block would start from the beginning of the
  // entry.
  CloseOpenEntry();
  // cachedIndex_ is -1 while nothing is cached, which must not be taken for a match with the count
  // query.
  if (index == cachedIndex_ && index != -1) {
    *entry = cached_;
    return kZipOk;
  }
  if (index == -1) {
    *entry = ZipEntry{};
    entry->index = entryCount_;
    return kZipOk;
  }
  ZipResult result = GoTo(index);
  unz_file_info64 info;
  char stored[kZipNameCapacity];
  if (result == kZipOk) result = CurrentInfo(&info, stored);
  std::vector<uint8_t> extra;
  if (result == kZipOk) result = ReadLocalExtra(&extra);
  if (result != kZipOk) return result;

  ZipEntry filled{};
  filled.index = index;
  const std::string name = SanitizeZipName(stored);
  // The copy includes the terminator, so the sanitised name must not exceed 259 characters.
  std::memcpy(filled.name, name.c_str(), name.size() + 1);
  filled.attributes = MapZipAttributes(static_cast<uint32_t>(info.version), static_cast<uint32_t>(info.external_fa));
  filled.compressedSize = static_cast<int32_t>(info.compressed_size);
  filled.uncompressedSize = static_cast<int32_t>(info.uncompressed_size);
  // The directory record has a single DOS stamp, used for all three times. ApplyExtendedTimestamp
  // has to follow, as this assignment would overwrite times set before it.
  filled.accessTime = filled.creationTime = filled.modificationTime =
      DosDateTimeToFileTime(static_cast<uint32_t>(info.dosDate));
  ApplyExtendedTimestamp(extra.data(), extra.size(), filled);
  *entry = cached_ = filled;
  cachedIndex_ = index;
  return kZipOk;
}

ZipResult UnzipHandle::Find(const char* name, bool ignoreCase, int32_t* index, ZipEntry* entry) {
  auto notFound = [&](ZipResult result) {
    *index = -1;
    if (entry != nullptr) {
      *entry = ZipEntry{};
      entry->index = -1;
    }
    return result;
  };
  if (name == nullptr || *name == '\0' || TooLong(std::strlen(name))) return notFound(kZipBadArgument);
  char wanted[kZipNameCapacity];
  std::strcpy(wanted, name);
  // A successful search moves minizip's cursor, so position_ is taken from it below; without that,
  // GoTo would count its steps from the wrong entry.
  if (unzLocateFile(zip_, wanted, ignoreCase ? kCaseInsensitive : kCaseSensitive) != UNZ_OK)
    return notFound(kZipNotFound);
  CloseOpenEntry();
  unz64_file_pos pos;
  if (unzGetFilePos64(zip_, &pos) != UNZ_OK) return notFound(kZipReadFailed);
  position_ = static_cast<int32_t>(pos.num_of_file);
  *index = position_;
  // `*index` is already set here and keeps the found position even if Item then fails.
  return entry != nullptr ? Item(position_, entry) : kZipOk;
}

ZipResult UnzipHandle::OpenEntry(int32_t index) {
  ZipResult result = GoTo(index);
  unz_file_info64 info;
  char stored[kZipNameCapacity];
  if (result == kZipOk) result = CurrentInfo(&info, stored);
  if (result == kZipOk) result = stream_.Open(zip_, info, password_);
  // Set only once the stream is open, so ExtractToMemory never continues an entry that failed to
  // open.
  openEntry_ = result == kZipOk ? index : -1;
  return result;
}

void UnzipHandle::CloseOpenEntry() {
  stream_.Close();
  openEntry_ = -1;
}

ZipResult UnzipHandle::ExtractToFile(int32_t index, const char* target) {
  // Empty until the output file exists, then kept even if decoding fails, so the caller can tell
  // whether a file was left behind.
  createdFile_.clear();
  if (index < 0 || index >= entryCount_ || target == nullptr) return kZipBadArgument;
  ZipEntry entry;
  // Besides the attributes and times, this checks the local header before any folder or file is
  // created.
  const ZipResult item = Item(index, &entry);
  if (item != kZipOk) return item;

  // The caller's target obeys the same rules as stored names.
  const std::string relative = SanitizeZipName(target);
  if (TooLong(baseDir_.size() + relative.size())) return kZipBadArgument;
  if (entry.attributes & kZipAttrFolder) {
    MakeFolders(baseDir_, relative);
    // MakeFolders reports nothing, so its success is judged by whether the folder is there now.
    return IsFolder(baseDir_ + relative) ? kZipOk : kZipWriteFailed;
  }
  const size_t split = relative.find_last_of("\\/");
  // "a/b.txt" gives the folder "a/". For "a/" the folder is the whole text, and for an empty text
  // both are empty; either way no file name remains.
  const std::string folder = split == std::string::npos ? std::string() : relative.substr(0, split + 1);
  if (folder.size() == relative.size()) return kZipBadArgument;  // no file name
  MakeFolders(baseDir_, folder);

  const std::string path = ToNativePath(baseDir_ + relative);
  const platform::HANDLE file = CreateOutputFile(path, (entry.attributes & kZipAttrReadOnly) != 0);
  if (file == platform::INVALID_HANDLE_VALUE) return kZipOpenFailed;
  createdFile_ = path;
  ZipResult result = OpenEntry(index);
  if (result == kZipOk) result = WriteEntry(file);
  // Done after the last write, which would otherwise change the modification time again, and while
  // the handle is still open.
  if (result == kZipOk) SetFileTimes(file, entry);
  platform::CloseHandle(file);
  CloseOpenEntry();
  return result;
}

ZipResult UnzipHandle::WriteEntry(platform::HANDLE file) {
  if (transfer_.empty()) transfer_.resize(kTransferSize);
  // The last block is written before Finished is asked, and an empty entry finishes with `got` at
  // 0. No bytes without a finish would otherwise loop forever. Earlier blocks are already in the
  // file when the CRC-32 is checked at the end.
  for (;;) {
    uint32_t got = 0;
    const ZipResult result = stream_.Read(transfer_.data(), kTransferSize, &got);
    if (result != kZipOk) return result;
    if (got > 0 && !WriteAll(file, transfer_.data(), got)) return kZipWriteFailed;
    if (stream_.Finished()) return kZipOk;
    if (got == 0) return kZipCodecFailed;
  }
}

// Continues where the previous call for the same index stopped. A 10-byte entry read in blocks of
// 4 returns kZipMoreData twice and then kZipOk with 2 bytes. That count is not handed back, so the
// caller works it out from uncompressedSize.
ZipResult UnzipHandle::ExtractToMemory(int32_t index, uint8_t* block, uint32_t length) {
  if (index < 0 || index >= entryCount_ || (block == nullptr && length > 0)) return kZipBadArgument;
  if (index != openEntry_) {
    CloseOpenEntry();
    const ZipResult open = OpenEntry(index);
    if (open != kZipOk) return open;
  }
  // Nothing asked, nothing read: the entry is closed, so a caller looping
  // while more data remains stops.
  if (length == 0) {
    CloseOpenEntry();
    return kZipOk;
  }
  uint32_t got = 0;
  const ZipResult result = stream_.Read(block, length, &got);
  if (result != kZipOk || stream_.Finished()) {
    // Closed after an error as well as at the end, so another call with this index starts the
    // entry anew.
    CloseOpenEntry();
    return result;
  }
  return kZipMoreData;
}

UnzipHandle* ReaderOpen(const char* fileName, const char* password) {
  auto* reader = new UnzipHandle;
  // The caller gets only a null pointer on failure; the reason is in LastReaderResult. A returned
  // handle belongs to the caller until ReaderClose deletes it.
  const ZipResult result = Report(reader->Open(fileName, password));
  if (result != kZipOk) {
    delete reader;
    return nullptr;
  }
  return reader;
}

ZipResult ReaderSetBaseDir(UnzipHandle* handle, const char* directory) {
  return Report(handle == nullptr ? kZipBadArgument : handle->SetBaseDir(directory));
}

ZipResult ReaderItem(UnzipHandle* handle, int32_t index, ZipEntry* entry) {
  if (handle == nullptr || entry == nullptr) return Report(kZipBadArgument);
  return Report(handle->Item(index, entry));
}

ZipResult ReaderFind(UnzipHandle* handle, const char* name, bool ignoreCase, int32_t* index, ZipEntry* entry) {
  if (handle == nullptr || index == nullptr) return Report(kZipBadArgument);
  return Report(handle->Find(name, ignoreCase, index, entry));
}

// `kind` decides what `target` is: a path text, for which `length` is ignored, or a block of
// `length` bytes.
ZipResult ReaderExtract(UnzipHandle* handle, int32_t index, void* target, uint32_t length, int32_t kind) {
  if (handle == nullptr) return Report(kZipBadArgument);
  switch (kind) {
    case kZipDataFile: return Report(handle->ExtractToFile(index, static_cast<const char*>(target)));
    case kZipDataMemory: return Report(handle->ExtractToMemory(index, static_cast<uint8_t*>(target), length));
    default: return Report(kZipBadArgument);
  }
}

const char* ReaderCreatedFile(const UnzipHandle* handle) {
  // Leaves LastReaderResult alone, so asking for the path does not hide the result of the
  // extraction.
  return handle == nullptr ? "" : handle->CreatedFile().c_str();
}

ZipResult ReaderClose(UnzipHandle* handle) {
  if (handle == nullptr) return Report(kZipBadArgument);
  delete handle;
  return Report(kZipOk);
}
