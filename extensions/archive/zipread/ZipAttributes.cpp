/*
 * Reduces an entry's external attributes to Windows bits, masking them for DOS-like hosts and
 * testing Unix mode bits for the others.
 */
#include "archive/zipread/ZipAttributes.h"

#include "archive/zipformat/ZipEntry.h"

namespace {

constexpr uint32_t kDosAttributeMask =
    kZipAttrReadOnly | kZipAttrHidden | kZipAttrSystem | kZipAttrFolder | kZipAttrArchive;
constexpr uint32_t kUnixFolderBit = 0x40000000;  // S_IFDIR in the high 16 bits
constexpr uint32_t kUnixOwnerWrite = 0x800000;   // S_IWUSR in the high 16 bits

}  // namespace

uint32_t MapZipAttributes(uint32_t versionMadeBy, uint32_t external) {
  const uint32_t host = (versionMadeBy >> 8) & 0xFF;
  if (host == 0 || host == 7 || host == 11 || host == 14) return external & kDosAttributeMask;
  uint32_t attributes = kZipAttrArchive;
  // Mode 0100444 arrives as 0x81240000: no folder bit and no owner-write bit, so the result is
  // archive plus read-only.
  if (external & kUnixFolderBit) attributes |= kZipAttrFolder;
  if (!(external & kUnixOwnerWrite)) attributes |= kZipAttrReadOnly;
  return attributes;
}
