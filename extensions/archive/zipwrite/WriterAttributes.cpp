#include "archive/zipwrite/WriterAttributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include "archive/zipformat/LittleEndian.h"
#include "archive/zipformat/ZipEntry.h"

namespace {

// The Windows attribute bits kept in the low byte.
constexpr uint32_t kKeptAttributes =
    kZipAttrReadOnly | kZipAttrHidden | kZipAttrSystem | kZipAttrFolder | kZipAttrArchive;

// Unix mode bits of the high 16 bits.
constexpr uint32_t kUnixRegular = 0x8000;
constexpr uint32_t kUnixFolder = 0x4000;
constexpr uint32_t kUnixOwnerRead = 0x0100;
constexpr uint32_t kUnixOwnerWrite = 0x0080;
constexpr uint32_t kUnixOwnerExecute = 0x0040;

// The execute probe: a file longer than kProbeMinSize whose first 16 bits are
// kProbeSignature and whose 32-bit value v at kProbeHeaderOffset points
// (v + kProbeSlack < size) at one of kProbeHeaders.
constexpr uint64_t kProbeMinSize = 40;
constexpr uint16_t kProbeSignature = 0x54AD;
constexpr off_t kProbeHeaderOffset = 36;
constexpr uint64_t kProbeSlack = 52;
constexpr uint32_t kProbeHeaders[] = {0x5A4D, 0x4550, 0x454E, 0x454C};

bool ReadExactAt(int fd, uint8_t* dst, size_t size, off_t offset) {
  return pread(fd, dst, size, offset) == static_cast<ssize_t>(size);
}

bool PassesExecuteProbe(int fd, uint64_t size_bytes) {
  if (size_bytes <= kProbeMinSize) return false;
  uint8_t start[kProbeHeaderOffset + 4];
  if (!ReadExactAt(fd, start, sizeof(start), 0) || ReadLE16(start) != kProbeSignature) return false;
  uint32_t v = ReadLE32(start + kProbeHeaderOffset);
  if (uint64_t{v} + kProbeSlack >= size_bytes) return false;
  uint8_t header[4];
  if (!ReadExactAt(fd, header, sizeof(header), static_cast<off_t>(v))) return false;
  for (uint32_t h : kProbeHeaders) {
    if (ReadLE32(header) == h) return true;
  }
  return false;
}

// The Windows attributes of a file here: archive, and read-only when its
// owner may not write it.
uint32_t WindowsAttributes(uint32_t mode) {
  uint32_t attributes = S_ISDIR(mode) ? kZipAttrFolder : kZipAttrArchive;
  if ((mode & S_IWUSR) == 0) attributes |= kZipAttrReadOnly;
  return attributes;
}

}  // namespace

uint32_t FileExternalAttributes(int fd, uint32_t mode, uint64_t size_bytes) {
  uint32_t windows = WindowsAttributes(mode);
  uint32_t unix_mode = (windows & kZipAttrFolder) != 0 ? kUnixFolder : kUnixRegular;
  unix_mode |= kUnixOwnerRead;
  if ((windows & kZipAttrReadOnly) == 0) unix_mode |= kUnixOwnerWrite;
  if (PassesExecuteProbe(fd, size_bytes)) unix_mode |= kUnixOwnerExecute;
  return unix_mode << 16 | (windows & kKeptAttributes);
}
