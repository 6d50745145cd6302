// The sound output service: a DirectSound-shaped device with secondary
// buffers, mixed in software. No audio device is opened.
//
// The mixer runs at the primary buffer's rate. Each step of N frames moves the
// play cursor of every playing buffer by its frequency in 16.16 frame steps,
// mixes the frames under the cursors (integer gains from volume and pan, a
// saturating 16-bit stereo sum) and, while capture is on, records per buffer
// the exact bytes its cursor passed (the tap) and the mix. A thread steps the
// mixer every 10 ms unless manual mode is on, where only tests step it.
// Writes through Lock reach the buffer at Unlock.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"
#include "platform/sound/WaveFormat.h"

namespace platform {

using ULONG = uint32_t;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = HRESULT(0x80004005);
constexpr HRESULT DSERR_INVALIDPARAM = HRESULT(0x80070057);
constexpr HRESULT DSERR_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_OUTOFMEMORY = DSERR_OUTOFMEMORY;
constexpr HRESULT DSERR_BUFFERLOST = HRESULT(0x88780096);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032);

constexpr DWORD DSSCL_PRIORITY = 2;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_CTRL3D = 0x10;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_STICKYFOCUS = 0x4000;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;

constexpr LONG DSBVOLUME_MIN = -10000;  // hundredths of a decibel; silence
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 100000;

// dwSize is at least 20 (the record's size without the widening of the
// format pointer). Secondary buffers need a PCM format of 8 or 16 bits, mono
// or stereo, and a size of whole frames; the primary buffer takes no format.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
};

class IDirectSoundBuffer {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Byte offsets of the play cursor; the write cursor equals it here.
  virtual HRESULT GetCurrentPosition(DWORD* play_bytes, DWORD* write_bytes) = 0;
  virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD format_bytes, DWORD* written_bytes) = 0;
  virtual HRESULT GetStatus(DWORD* status) = 0;
  // Two parts when the range wraps past the buffer's end (else part 2 is null, 0).
  virtual HRESULT Lock(DWORD offset_bytes, DWORD bytes, void** part1, DWORD* part1_bytes,
                       void** part2, DWORD* part2_bytes, DWORD flags) = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD position_bytes) = 0;
  // Primary buffer only: the mixer's format.
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT SetPan(LONG pan) = 0;
  virtual HRESULT SetFrequency(DWORD frequency_hz) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(void* part1, DWORD part1_bytes, void* part2, DWORD part2_bytes) = 0;
  virtual HRESULT Restore() = 0;

 protected:
  ~IDirectSoundBuffer() = default;
};

class IDirectSound {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                    void* outer) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;

 protected:
  ~IDirectSound() = default;
};

// device_guid must be null (the default device).
HRESULT DirectSoundCreate(const void* device_guid, IDirectSound** device, void* outer);

// Test seam.
enum class DsCall {
  Create,
  SetCooperativeLevel,
  CreateSoundBuffer,
  GetCurrentPosition,
  GetFormat,
  GetStatus,
  Lock,
  Play,
  SetCurrentPosition,
  SetFormat,
  SetVolume,
  SetPan,
  SetFrequency,
  Stop,
  Unlock,
  Restore,
  kCount
};

// What a secondary buffer went through, kept after its release.
struct DsBufferRecord {
  int id = 0;  // 1, 2, ... in creation order since the last reset
  DWORD flags = 0;
  DWORD bytes = 0;
  WAVEFORMATEX format{};
  bool released = false;
  std::vector<LONG> volumes;       // every SetVolume that succeeded
  std::vector<LONG> pans;
  std::vector<DWORD> frequencies;
  std::vector<uint8_t> tap;        // bytes the play cursor passed while capturing
};

// Calls of that kind are counted from this call, the first being 1: calls
// nth to nth + count - 1 fail with DSERR_GENERIC (Create, CreateSoundBuffer:
// DSERR_OUTOFMEMORY). nth 0 fails nothing.
void SetDsCallFailure(DsCall call, uint32_t nth, uint32_t count = 1);
// Manual mode: no thread steps the mixer. Takes effect for the next device.
void SetDsManualMode(bool manual);
// Capture: taps and the mix are recorded while on.
void SetDsCapture(bool on);
// Advances the mixer by frames of the primary buffer's rate.
void DsMixerStep(uint32_t frames);
// The buffer stops, its status shows it lost and Lock and Play fail until
// Restore, which leaves it zero-filled. False for an unknown or released id.
bool MarkDsBufferLost(int id);
std::vector<DsBufferRecord> DsBufferRecords();
// The mix recorded so far as a WAV file: 16-bit stereo at the primary rate.
std::vector<uint8_t> DsMixWav();
WAVEFORMATEX DsPrimaryFormat();
int DsLiveDeviceCount();
// Clears the hooks, the record list, the mix, capture and the primary format
// and turns manual mode off; live buffers keep working, unlisted.
void ResetDirectSound();

}  // namespace platform
