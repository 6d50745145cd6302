#include "archive/RewriteArchive.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"

namespace {

// Two rewrites of one archive at once would lose one's change: one at a time.
std::mutex& RewriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// Size of the regular file `path`, which must open for reading.
bool ReadableFileSize(const char* path, uint64_t* size, mode_t* mode = nullptr) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!ok) return false;
  *size = static_cast<uint64_t>(st.st_size);
  if (mode != nullptr) *mode = st.st_mode & 07777;
  return true;
}

// Copies every entry of `reader` but those named `dropName` to `writer`.
ZipResult CopyEntries(ZipHandle* reader, ZipHandle* writer, const std::string& dropName, int32_t level) {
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
// replaced), keeping its permissions: written in full to a temporary file
// beside it, then renamed over it.
ZipResult ReplaceFile(const std::string& path, mode_t mode, const uint8_t* image, uint32_t length) {
  char resolved[PATH_MAX];
  const std::string target = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "/." + base + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return kZipWriteFailed;
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(temporary.c_str());
    return kZipWriteFailed;
  }
  bool ok = fchmod(fd, mode) == 0 && std::fwrite(image, 1, length, file) == length && std::fflush(file) == 0 &&
            fsync(fd) == 0;
  ok = std::fclose(file) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return kZipWriteFailed;
  }
  return kZipOk;
}

}  // namespace

ZipResult RewriteArchive(const std::string& archivePath, const std::string& dropName, const char* addPath,
                         int32_t level) {
  std::lock_guard lock(RewriteMutex());
  uint64_t archiveSize = 0, addSize = 0;
  mode_t mode = 0;
  if (!ReadableFileSize(archivePath.c_str(), &archiveSize, &mode)) return kZipOpenFailed;
  if (addPath != nullptr && !ReadableFileSize(addPath, &addSize)) return kZipOpenFailed;
  // Room for the new archive: twice the old one and the added file. The
  // memory output cannot hold more than 32 bits count.
  const uint64_t capacity = std::min<uint64_t>(2 * (archiveSize + addSize), UINT32_MAX);

  ZipHandle* reader = ReaderOpen(archivePath.c_str(), nullptr);
  if (reader == nullptr) return kZipReadFailed;
  ZipHandle* writer = WriterCreate(nullptr, static_cast<uint32_t>(capacity), nullptr, kZipDataMemory);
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
  if (result == kZipOk) result = ReplaceFile(archivePath, mode, image, length);
  const ZipResult writerClosed = WriterClose(writer);
  return result != kZipOk ? result : writerClosed;
}
