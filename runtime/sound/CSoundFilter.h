// Base of the sound readers that sound filter plug-ins create.
//
// A reader opens a file and delivers PCM in its source format (Read). The
// library asks it for an output format (SetOutputFormat) and reads through
// ReadOutput, which converts when the two differ. The order of the virtual
// operations is part of the plug-in interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/WaveFormat.h"
#include "runtime/core/KorvexApi.h"
#include "runtime/sound/PcmConverter.h"

class CInputFile;

class KORVEX_CLASS_API CSoundFilter {
 public:
  CSoundFilter();
  // A copy shares nothing: it gets a work buffer of its own.
  CSoundFilter(const CSoundFilter& other);
  CSoundFilter& operator=(const CSoundFilter& other);
  virtual ~CSoundFilter();

  // The plug-in's operations.
  virtual void Release() = 0;
  // 0 when the reader accepts the file; it then fills the source format.
  virtual int32_t Open(CInputFile* file) = 0;
  virtual void Close() = 0;
  // Length in bytes of the output format.
  virtual uint32_t GetLength() = 0;
  virtual int32_t Unused() = 0;  // never called by the library
  // position: a byte offset in the output format.
  virtual int32_t Seek(uint32_t position) = 0;
  // Up to bytes of the source format; 0 on success. A read that delivers
  // nothing ends the data.
  virtual int32_t Read(void* buffer, uint32_t bytes, uint32_t* bytes_read) = 0;

  // Stores the output format and prepares the conversion to it. Answers 1, or
  // 0 when the conversion is refused (a format not 8 or 16 bits, mono or
  // stereo, a rate of 0, no memory for the work buffer): the output format is
  // then the source format and reads are not converted. Null: 0, no change.
  virtual int32_t SetOutputFormat(const platform::WAVEFORMATEX* format);

  // Reads up to bytes of the output format: whole output frames, never more
  // than bytes, all of them while the source lasts. *bytes_read counts the
  // bytes written (null allowed). Answers the status of the reader's Read (0
  // success), 0x40000000 when a conversion has no work buffer, 0x40000001 for
  // a null buffer.
  int32_t ReadOutput(void* buffer, uint32_t bytes, uint32_t* bytes_read);

  platform::WAVEFORMATEX* GetSourceFormat() { return &source_format; }
  platform::WAVEFORMATEX* GetOutputFormat() { return &output_format; }

  // For callers that construct the base part through the exports: builds it
  // at where (the caller's own construction then sets its table).
  static CSoundFilter* ConstructAt(void* where);
  static CSoundFilter* CopyConstructAt(void* where, const CSoundFilter& other);

 protected:
  platform::WAVEFORMATEX output_format{};
  platform::WAVEFORMATEX source_format{};
  int32_t conversion = 0;     // 1 while reads are converted
  float rate_factor = 1.0f;   // output bytes per source byte
  uint8_t* work_buffer = nullptr;  // source frames on their way to the converter
  korvex::PcmConverter converter = nullptr;
  uint32_t skip_ratio = 1;    // source frames per kept frame (rate lowered)
  uint32_t repeat_ratio = 1;  // writes per kept frame (rate raised)
  uint32_t work_bytes = 0;    // size of work_buffer, a whole number of source frames

 private:
  void FreeWorkBuffer();
  bool AllocateWorkBuffer(uint64_t bytes);
};
