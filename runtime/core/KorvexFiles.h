// The file classes handed to plug-ins and the host: CInputFile and
// COutputFile with their buffered-handle and memory kinds. Callers outside
// the library use the virtual operations, whose order below is part of the
// plug-in interface. Results are the library's status codes (0 success,
// 0x4000000x, see runtime/core/ErrorCodes.h); positions and sizes are 32-bit.
// Copies are shallow: a copy shares handle, buffer, names and block, and only
// one of the two may release them. Objects live on the library's heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

class CInputFile {
 public:
  CInputFile() = default;
  CInputFile(const CInputFile&) = default;
  CInputFile& operator=(const CInputFile&) = default;
  static void* operator new(size_t bytes) noexcept;
  static void operator delete(void* block) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  // Slot order, binding for plug-ins.
  virtual ~CInputFile();
  virtual void Delete();
  // Reads up to `size` bytes; *count gets how far the position moved.
  virtual uint32_t Read(void* buffer, uint32_t size, uint32_t* count);
  // Reads `size` bytes; a short read delivers what there was, then 0x40000002.
  virtual uint32_t ReadExact(void* buffer, uint32_t size);
  virtual uint32_t ReadByte(uint8_t* out);
  // Typed reads: little-endian, or BE most significant first; on failure the
  // out value is left unwritten (arrays: unswapped). Arrays of a negative
  // count or more than 32 bits of bytes give 0x40000001 and read nothing.
  virtual uint32_t ReadWord(uint16_t* out);
  virtual uint32_t ReadDword(uint32_t* out);
  virtual uint32_t ReadWordBE(uint16_t* out);
  virtual uint32_t ReadDwordBE(uint32_t* out);
  virtual uint32_t ReadLong(uint32_t* out);
  virtual uint32_t ReadLongBE(uint32_t* out);
  virtual uint32_t ReadWords(uint16_t* buffer, int32_t count);
  virtual uint32_t ReadDwords(uint32_t* buffer, int32_t count);
  virtual uint32_t ReadLongs(uint32_t* buffer, int32_t count);
  virtual uint32_t ReadWordsBE(uint16_t* buffer, int32_t count);
  virtual uint32_t ReadDwordsBE(uint32_t* buffer, int32_t count);
  virtual uint32_t ReadLongsBE(uint32_t* buffer, int32_t count);
  virtual uint32_t Tell();
  virtual uint32_t GetSize();
  // origin 0: from the start, 1: from here, 2: from the end; the new position.
  virtual uint32_t Seek(int32_t offset, int32_t origin);
  virtual uint32_t AttachHandle(platform::HANDLE file);
  virtual platform::HANDLE Detach();
  // `size` bytes read into a block (null for 0 or on failure); free it with FreeAlloc.
  virtual void* ReadAlloc(uint32_t size);
  virtual void FreeAlloc(void* block);
  virtual const char* GetFileNameA();
  virtual const char16_t* GetFileNameW();

  uint32_t Attach(platform::HANDLE file) { return AttachHandle(file); }
};

inline constexpr uint32_t kInputBufferBytes = 16384;

class CInputBufFile : public CInputFile {
 public:
  CInputBufFile() = default;
  CInputBufFile(const CInputBufFile&) = default;
  CInputBufFile& operator=(const CInputBufFile&) = default;
  ~CInputBufFile() override;
  static CInputBufFile* New();

  uint32_t Read(void* buffer, uint32_t size, uint32_t* count) override;
  uint32_t ReadExact(void* buffer, uint32_t size) override;
  uint32_t ReadByte(uint8_t* out) override;
  uint32_t Tell() override;
  uint32_t GetSize() override;
  uint32_t Seek(int32_t offset, int32_t origin) override;
  uint32_t AttachHandle(platform::HANDLE file) override;
  platform::HANDLE Detach() override;
  const char* GetFileNameA() override;
  const char16_t* GetFileNameW() override;

  // Open an existing file for reading (others may read) and own its handle:
  // 0, 0x40000005 when it cannot be opened, or the attach status.
  uint32_t OpenA(const char* path);
  uint32_t OpenW(const char16_t* path);
  uint32_t OpenRangeA(const char* path, uint32_t start, uint32_t length);
  uint32_t OpenRangeW(const char16_t* path, uint32_t start, uint32_t length);
  // Read [start, start + length) of a handle the caller owns (length 0:
  // reads to the end, seeks land on the start).
  uint32_t AttachRange(platform::HANDLE file, uint32_t start, uint32_t length);

  platform::HANDLE handle = reinterpret_cast<platform::HANDLE>(intptr_t(-1));
  uint32_t position = 0;      // absolute offset of the next byte delivered
  uint8_t* buffer = nullptr;  // kInputBufferBytes, kept until destruction
  uint8_t* cursor = nullptr;
  uint32_t left = 0;          // bytes of the buffer not yet delivered
  char16_t* wide_name = nullptr;  // a name means the object owns the handle
  char* ansi_name = nullptr;
  uint32_t range_start = 0;
  uint32_t range_length = 0;  // 0: reads are not limited

 private:
  template <typename Char>
  uint32_t open(const Char* path, bool ranged, uint32_t start, uint32_t length);
  uint32_t refill(uint32_t wanted);
  void free_names();
};

class CInputMemFile : public CInputFile {
 public:
  CInputMemFile() = default;
  CInputMemFile(const CInputMemFile&) = default;
  CInputMemFile& operator=(const CInputMemFile&) = default;
  ~CInputMemFile() override;
  static CInputMemFile* New();

  uint32_t Read(void* buffer, uint32_t size, uint32_t* count) override;
  uint32_t ReadExact(void* buffer, uint32_t size) override;
  uint32_t ReadByte(uint8_t* out) override;
  uint32_t Tell() override;
  uint32_t GetSize() override;
  uint32_t Seek(int32_t offset, int32_t origin) override;
  uint32_t AttachHandle(platform::HANDLE file) override;
  platform::HANDLE Detach() override;
  // A pointer into the block (no copy), null beyond the remaining bytes.
  void* ReadAlloc(uint32_t size) override;
  void FreeAlloc(void* block) override;
  const char* GetFileNameA() override;
  const char16_t* GetFileNameW() override;

  // Read the caller's block (not owned).
  uint32_t Open(const void* data, uint32_t size);
  // A new owned block of `size` bytes (contents undefined): 0 or 0x40000000.
  uint32_t Alloc(uint32_t size);

  uint8_t* block = nullptr;
  uint8_t* cursor = nullptr;
  uint32_t position = 0;
  uint32_t remaining = 0;
  int32_t owned = 0;
};

class COutputFile {
 public:
  COutputFile() = default;
  COutputFile(const COutputFile&) = default;
  COutputFile& operator=(const COutputFile&) = default;
  static void* operator new(size_t bytes) noexcept;
  static void operator delete(void* block) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  // Slot order, binding for plug-ins.
  virtual ~COutputFile();
  virtual uint32_t Write(const void* data, uint32_t size);
  virtual uint32_t Flush();
  virtual uint32_t GetSize();
  virtual uint32_t Tell();
  virtual uint32_t Seek(int32_t offset, int32_t origin);
  virtual const char* GetFileNameA();
  virtual const char16_t* GetFileNameW();

  uint32_t WriteDword(const uint32_t* value);
  uint32_t WriteWord(const uint16_t* value);
  uint32_t WriteDwordBE(const uint32_t* value);
  uint32_t WriteWordBE(const uint16_t* value);
};

class COutputBufFile : public COutputFile {
 public:
  COutputBufFile() = default;
  COutputBufFile(const COutputBufFile&) = default;
  COutputBufFile& operator=(const COutputBufFile&) = default;
  // Writes out buffered bytes (a failure is ignored: the host flushes).
  ~COutputBufFile() override;

  uint32_t Write(const void* data, uint32_t size) override;
  uint32_t Flush() override;
  uint32_t GetSize() override;
  uint32_t Tell() override;
  uint32_t Seek(int32_t offset, int32_t origin) override;
  const char* GetFileNameA() override;
  const char16_t* GetFileNameW() override;

  // Create or truncate (not shared) and own the handle; writes go through a
  // buffer of `buffer_bytes` (0, or no memory for it: straight to the file).
  // 0, or 0x40000006.
  uint32_t CreateA(const char* path, uint32_t buffer_bytes);
  uint32_t CreateW(const char16_t* path, uint32_t buffer_bytes);
  // The same on a handle the caller owns.
  uint32_t Attach(platform::HANDLE file, uint32_t buffer_bytes);

  platform::HANDLE handle = reinterpret_cast<platform::HANDLE>(intptr_t(-1));
  char16_t* wide_name = nullptr;
  uint8_t* buffer = nullptr;
  uint8_t* cursor = nullptr;
  uint32_t buffered = 0;
  uint32_t buffer_size = 0;
  int32_t buffer_mode = 1;  // 1: writes at the end go through the buffer
  char* ansi_name = nullptr;

 private:
  void set_buffer(uint32_t buffer_bytes);
  uint32_t write_through(const void* data, uint32_t size);
  void free_names();
};

class COutputMemFile : public COutputFile {
 public:
  COutputMemFile() = default;
  COutputMemFile(const COutputMemFile&) = default;
  COutputMemFile& operator=(const COutputMemFile&) = default;
  ~COutputMemFile() override;

  // Grows the block when growable (0x40000007 when full and not; 0x40000000
  // without memory or past 32 bits); nothing is written on failure.
  uint32_t Write(const void* data, uint32_t size) override;
  uint32_t Flush() override;
  uint32_t GetSize() override;
  uint32_t Tell() override;
  uint32_t Seek(int32_t offset, int32_t origin) override;
  const char* GetFileNameA() override;
  const char16_t* GetFileNameW() override;

  // Write into the caller's block of `size` bytes; it does not grow.
  uint32_t Open(void* data, uint32_t size);
  // A new block growing in steps of `size` (0: 512): 0 or 0x40000000.
  uint32_t Create(uint32_t size);
  // Hands the block (shrunk to the size written) to the caller; the object
  // is then empty.
  void* DetachBlock();

  uint8_t* block = nullptr;
  uint8_t* cursor = nullptr;
  uint32_t capacity = 0;
  uint32_t size = 0;          // highest offset ever written
  uint32_t growth_step = 512;
  int32_t growable = 1;       // the object owns, grows and frees the block
};
