#include "archive/RewriteArchive.h"

#include <errno.h>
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
#include <random>
#include <string>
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

bool WriteAll(int fd, const uint8_t* data, uint32_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

// Writes the whole image to `fd` and makes it durable, with `mode`.
bool WriteImage(int fd, mode_t mode, const uint8_t* image, uint32_t length) {
  return fchmod(fd, mode) == 0 && WriteAll(fd, image, length) && fsync(fd) == 0;
}

// Gives the unnamed file `fd` a free name: `*name` with its last six
// characters made random.
bool LinkUnnamedFile(int fd, std::string* name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = name->size() - 6; i < name->size(); ++i) (*name)[i] = kLetters[random() % (sizeof kLetters - 1)];
    if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Puts `image` in place of the file `path` (a symbolic link's target is
// replaced), keeping its permissions. The new file is written unnamed in the
// same folder and gets a name only once complete, which is then renamed over
// the old one: a process killed part-way leaves the old archive and nothing
// else. File systems without unnamed files get a named temporary file.
ZipResult ReplaceFile(const std::string& path, mode_t mode, const uint8_t* image, uint32_t length) {
  char resolved[PATH_MAX];
  const std::string target = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "/." + base + ".XXXXXX";

  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  bool ok;
  if (fd >= 0) {
    ok = WriteImage(fd, mode, image, length) && LinkUnnamedFile(fd, &temporary);
    if (!ok) temporary.clear();  // nothing was named
  } else {
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return kZipWriteFailed;
    ok = WriteImage(fd, mode, image, length);
  }
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    if (!temporary.empty()) unlink(temporary.c_str());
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
  if (result == kZipOk) result = ReplaceFile(archivePath, mode, image, length);
  const ZipResult writerClosed = WriterClose(writer);
  return result != kZipOk ? result : writerClosed;
}
