#include "archive/RewriteArchive.h"

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"
#include "platform/files/Files.h"

namespace {

// Two rewrites of one archive at once would lose one's change: one at a time.
std::mutex& RewriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// Size of the regular file `path`, which must open for reading.
bool ReadableFileSize(const char* path, uint64_t* size) {
  platform::HANDLE file = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, nullptr,
                                                platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == platform::INVALID_HANDLE_VALUE) return false;
  platform::DWORD high = 0;
  const platform::DWORD low = platform::GetFileSize(file, &high);
  const bool ok = platform::GetFileType(file) == platform::FILE_TYPE_DISK && low != platform::INVALID_FILE_SIZE;
  platform::CloseHandle(file);
  *size = uint64_t{high} << 32 | low;
  return ok;
}

// Copies every entry of `reader` but those named `dropName` to `writer`.
ZipResult CopyEntries(UnzipHandle* reader, ZipWriter* writer, const std::string& dropName, int32_t level) {
  ZipEntry entry;
  if (ZipResult r = ReaderItem(reader, -1, &entry); r != kZipOk) return r;
  const int32_t count = entry.index;
  std::vector<uint8_t> transfer;
  for (int32_t i = 0; i < count; ++i) {
    if (ZipResult r = ReaderItem(reader, i, &entry); r != kZipOk) return r;
    if (strcasecmp(entry.name, dropName.c_str()) == 0) continue;
    ZipResult result;
    const auto size = static_cast<uint32_t>(std::max(entry.uncompressedSize, 0));
    if (entry.attributes & kZipAttrFolder) {
      result = ZipWriterAddFolder(writer, entry.name);
    } else if (size == 0) {
      result = ZipWriterAddEmpty(writer, entry.name);
    } else {
      if (transfer.size() < size) {
        try {
          transfer.assign(2 * size_t{size}, 0);
        } catch (const std::bad_alloc&) {
          return kZipWriteFailed;
        }
      }
      result = ReaderExtract(reader, i, transfer.data(), size, kZipDataMemory);
      if (result == kZipOk) result = ZipWriterAddMemory(writer, entry.name, transfer.data(), size, level);
    }
    if (result != kZipOk) return result;
  }
  return kZipOk;
}

// Puts `image` in place of the file `path` (a symbolic link's target is
// replaced), keeping its permissions: the new file is written beside it and
// takes its place only once complete, so a process killed part-way leaves the
// old archive and nothing else.
ZipResult ReplaceFile(const std::string& path, const uint8_t* image, uint32_t length) {
  platform::HANDLE file = platform::CreateReplacementFileA(path.c_str());
  if (file == platform::INVALID_HANDLE_VALUE) return kZipWriteFailed;
  platform::DWORD written = 0;
  if (!platform::WriteFile(file, image, length, &written, nullptr) || written != length) {
    platform::CloseHandle(file);
    return kZipWriteFailed;
  }
  return platform::CommitReplacementFile(file) ? kZipOk : kZipWriteFailed;
}

}  // namespace

ZipResult RewriteArchive(const std::string& archivePath, const std::string& dropName, const char* addPath,
                         int32_t level) {
  std::lock_guard lock(RewriteMutex());
  uint64_t archiveSize = 0, addSize = 0;
  if (!ReadableFileSize(archivePath.c_str(), &archiveSize)) return kZipOpenFailed;
  if (addPath != nullptr && !ReadableFileSize(addPath, &addSize)) return kZipOpenFailed;
  // Room for the new archive: twice the old one and the added file. The
  // memory output cannot hold more than 32 bits count.
  const uint64_t capacity = std::min<uint64_t>(2 * (archiveSize + addSize), UINT32_MAX);

  UnzipHandle* reader = ReaderOpen(archivePath.c_str(), nullptr);
  if (reader == nullptr) return kZipReadFailed;
  ZipWriter* writer = WriterCreate(nullptr, static_cast<uint32_t>(capacity), nullptr, kZipDataMemory);
  if (writer == nullptr) {
    ReaderClose(reader);
    return kZipWriteFailed;
  }

  ZipResult result = CopyEntries(reader, writer, dropName, level);
  if (result == kZipOk && addPath != nullptr) result = ZipWriterAddFile(writer, dropName.c_str(), addPath, level);
  const ZipResult readerClosed = ReaderClose(reader);
  if (result == kZipOk) result = readerClosed;
  const uint8_t* image = nullptr;
  uint32_t length = 0;
  if (result == kZipOk) result = WriterMemory(writer, &image, &length);
  if (result == kZipOk) result = ReplaceFile(archivePath, image, length);
  const ZipResult writerClosed = WriterClose(writer);
  return result != kZipOk ? result : writerClosed;
}
