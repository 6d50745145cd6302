#include "archive/zipwrite/WriterAttributes.h"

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
constexpr uint32_t kProbeHeaderOffset = 36;
constexpr uint64_t kProbeSlack = 52;
constexpr uint32_t kProbeHeaders[] = {0x5A4D, 0x4550, 0x454E, 0x454C};

bool ReadExactAt(platform::HANDLE file, uint8_t* dst, uint32_t size, uint32_t offset) {
  platform::DWORD got = 0;
  platform::LONG high = 0;  // with a high word the offset is read unsigned
  return platform::SetFilePointer(file, static_cast<platform::LONG>(offset), &high, platform::FILE_BEGIN) == offset &&
         platform::ReadFile(file, dst, size, &got, nullptr) && got == size;
}

bool PassesExecuteProbe(platform::HANDLE file, uint64_t size_bytes) {
  if (size_bytes <= kProbeMinSize) return false;
  uint8_t start[kProbeHeaderOffset + 4];
  if (!ReadExactAt(file, start, sizeof(start), 0) || ReadLE16(start) != kProbeSignature) return false;
  uint32_t v = ReadLE32(start + kProbeHeaderOffset);
  if (uint64_t{v} + kProbeSlack >= size_bytes) return false;
  uint8_t header[4];
  if (!ReadExactAt(file, header, sizeof(header), v)) return false;
  for (uint32_t h : kProbeHeaders) {
    if (ReadLE32(header) == h) return true;
  }
  return false;
}

}  // namespace

uint32_t FileExternalAttributes(platform::HANDLE file, uint32_t windows_attributes, uint64_t size_bytes) {
  const uint32_t windows = windows_attributes & kKeptAttributes;
  uint32_t unix_mode = (windows & kZipAttrFolder) != 0 ? kUnixFolder : kUnixRegular;
  unix_mode |= kUnixOwnerRead;
  if ((windows & kZipAttrReadOnly) == 0) unix_mode |= kUnixOwnerWrite;
  if (PassesExecuteProbe(file, size_bytes)) unix_mode |= kUnixOwnerExecute;
  platform::SetFilePointer(file, 0, nullptr, platform::FILE_BEGIN);
  return unix_mode << 16 | windows;
}
