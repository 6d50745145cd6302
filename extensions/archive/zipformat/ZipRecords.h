#pragma once
// The zip records both the reader and the writer meet: signatures, fixed
// sizes, general-purpose flag bits and methods. All integers in the records
// are little-endian (LittleEndian.h).

#include <cstdint>

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;    // "PK" 3 4
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;  // "PK" 1 2
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50; // "PK" 7 8
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;      // "PK" 5 6
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;   // "PK" 6 7

// Record sizes without their variable parts (name, extra field, comment).
inline constexpr uint32_t kLocalHeaderSize = 30;
inline constexpr uint32_t kCentralHeaderSize = 46;
inline constexpr uint32_t kDataDescriptorSize = 16;
inline constexpr uint32_t kEndRecordSize = 22;
inline constexpr uint32_t kZip64LocatorSize = 20;

// General-purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagMaximumCompression = 0x0002;  // deflate option bits 1-2
inline constexpr uint16_t kFlagFastCompression = 0x0004;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr uint16_t kFlagUtf8Name = 0x0800;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// What a zip operation reads from or writes to: extraction targets of the
// reader, outputs and sources of the writer.
enum ZipDataKind : int32_t {
  kZipDataFile = 2,    // a file named by a text
  kZipDataMemory = 3,  // a memory block and its length
  kZipDataFolder = 4,  // a folder entry, no data (writer)
};
