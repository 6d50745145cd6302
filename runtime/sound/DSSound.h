// Sound output through the platform's DirectSound device: one device for the
// API, a primary buffer per manager, one secondary buffer per sound holding
// either the whole sound (static) or 1.2 seconds of it that the sound timer
// keeps refilling (streamed).
#pragma once

#include "platform/sound/DirectSound.h"
#include "runtime/sound/SoundClasses.h"
#include "runtime/sound/SoundWindow.h"

class CDSSoundManager;

// Forwards to the buffer; every operation answers 0 without one.
class DSBufferHolder {
 public:
  DSBufferHolder() = default;
  DSBufferHolder(const DSBufferHolder&) = delete;
  DSBufferHolder& operator=(const DSBufferHolder&) = delete;
  ~DSBufferHolder() { Release(); }

  void Release();
  platform::HRESULT GetCurrentPosition(platform::DWORD* play, platform::DWORD* write);
  platform::HRESULT GetStatus(platform::DWORD* status);
  platform::HRESULT Lock(platform::DWORD offset, platform::DWORD bytes, void** part1,
                         platform::DWORD* bytes1, void** part2, platform::DWORD* bytes2);
  platform::HRESULT Play(platform::DWORD flags);
  platform::HRESULT SetCurrentPosition(platform::DWORD position);
  platform::HRESULT SetVolume(platform::LONG volume);
  platform::HRESULT SetPan(platform::LONG pan);
  platform::HRESULT SetFrequency(platform::DWORD hz);
  platform::HRESULT Stop();
  platform::HRESULT Unlock(void* part1, platform::DWORD bytes1, void* part2, platform::DWORD bytes2);
  platform::HRESULT Restore();

  platform::IDirectSoundBuffer* buffer = nullptr;
};
static_assert(sizeof(DSBufferHolder) == sizeof(void*));

class KORVEX_CLASS_API CDSSoundAPI : public CSoundAPI {
 public:
  explicit CDSSoundAPI(CSoundFilterMgr* filter_mgr);
  ~CDSSoundAPI() override;
  CSoundManager* CreateManager(platform::HWND window) override;
  void Shutdown() override;
  // The requested format unchanged: the mixer takes every PCM format.
  void GetOutputFormat(const platform::WAVEFORMATEX* requested,
                       platform::WAVEFORMATEX* out) override;
  void Delete() override;

  // Device users: a new first user tests that a device can be made.
  bool AddDeviceUser();
  // The manager's primary buffer, making the device when there is none.
  platform::HRESULT MakePrimaryBuffer(CDSSoundManager* manager, platform::HWND window);
  void ReleaseDevice();

  int32_t device_users = 0;
  int32_t primary_users = 0;
  platform::IDirectSound* device = nullptr;
  const char* class_name = korvex::kSoundWindowClass;
  int32_t class_registered = 0;
  platform::HWND window = nullptr;
  int32_t owns_window = 1;
};

class KORVEX_CLASS_API CDSSoundManager : public CSoundManager {
 public:
  CDSSoundManager(CDSSoundAPI* api, platform::HWND window);
  CDSSoundManager(const CDSSoundManager&) = delete;
  CDSSoundManager& operator=(const CDSSoundManager&) = delete;
  ~CDSSoundManager() override;
  int32_t Open(platform::HWND window) override;
  void Delete() override;
  CSound* CreateSound() override;

  // Makes the device when it is gone; whether one exists.
  bool EnsureDevice();

  CDSSoundAPI* ds_api = nullptr;
  platform::IDirectSoundBuffer* primary = nullptr;
  platform::HWND window = nullptr;
};

class KORVEX_CLASS_API CDSSound : public CSound {
 public:
  explicit CDSSound(CDSSoundManager* manager);
  CDSSound(const CDSSound&) = delete;
  CDSSound& operator=(const CDSSound&) = delete;

  int32_t Play() override;
  int32_t Pause() override;
  int32_t Resume() override;
  void Stop(int32_t release_buffer, int32_t lock) override;
  int32_t IsPlaying() override;
  int32_t SetVolume(int32_t volume) override;
  int32_t SetPan(int32_t pan) override;
  int32_t SetFrequency(int32_t hz) override;
  void SetPosition(uint32_t bytes, int32_t lock) override;
  ~CDSSound() override;
  int32_t SetFormat(const platform::WAVEFORMATEX* format, uint32_t length, int32_t stream) override;
  int32_t FillBuffer() override;
  void Update() override;
  uint32_t GetPosition() override;

  CDSSoundManager* ds_manager = nullptr;
  uint32_t write_cursor = 0;
  uint32_t end_offset = 0;   // data bytes still ahead of the play cursor
  int32_t end_reached = 0;
  DSBufferHolder holder;
  uint32_t last_play = 0;
  int64_t running = 0;       // output bytes since the start, within the length

 private:
  // Fills part with data, looping as the loop settings say; answers the data
  // bytes written and whether no further pass is to be played.
  uint32_t ReadLooping(uint8_t* part, uint32_t bytes, bool* data_ended);
  void Silence(uint8_t* part, uint32_t bytes);
  void Advance(uint32_t play_cursor);
};

CSoundAPI* CreateDSSoundAPI(CSoundFilterMgr* filter_mgr);
