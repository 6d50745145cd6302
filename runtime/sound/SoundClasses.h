// The sound classes: one output system (CSoundAPI), managers grouping the
// sounds of one window (CSoundManager) and sounds (CSound), each reading
// through a CSoundFilter. The order of the virtual operations is part of the
// library's interface.
//
// SoundLock guards every list, count, flag and device. A periodic timer
// refills streamed sounds; its tick and the operations that change what a tick
// reads keep apart through the API's busy word (LockUpdates/UnlockUpdates).
// The tick only try-enters SoundLock, so a thread may wait for the busy word
// while it holds SoundLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/base/Types.h"
#include "platform/sound/WaveFormat.h"
#include "runtime/core/KorvexApi.h"
#include "runtime/core/SlotList.h"

class CInputFile;
class CSoundFilter;
class CSoundFilterMgr;
class CSoundManager;
class CSound;

namespace korvex {
// Recursive, as a critical section is.
std::recursive_mutex& SoundLock();
// The tick of the sound timer (the multimedia timer's callback); user is the
// CSoundAPI whose timer it is.
void SoundTimerProc(uint32_t timer_id, uint32_t message, uintptr_t user, uintptr_t, uintptr_t);
}  // namespace korvex

class KORVEX_CLASS_API CSoundAPI {
 public:
  explicit CSoundAPI(CSoundFilterMgr* filter_mgr);
  CSoundAPI(const CSoundAPI&) = delete;
  CSoundAPI& operator=(const CSoundAPI&) = delete;

  // Slot order.
  // Stops the timer first, so no tick runs on a freed API.
  virtual ~CSoundAPI();
  virtual CSoundManager* CreateManager(platform::HWND window) = 0;
  // Stops every sound of every registered manager.
  virtual void Shutdown();
  virtual void GetOutputFormat(const platform::WAVEFORMATEX* requested,
                               platform::WAVEFORMATEX* out) = 0;
  virtual void Delete() = 0;
  // Every registered manager's Update.
  virtual void Update();

  // 1 when the timer runs.
  int32_t StartTimer();
  // The busy word stays taken until StartTimer clears it.
  void StopTimer();
  void LockUpdates();
  void UnlockUpdates();
  // Any registered manager with a sound playing or paused.
  bool AnySoundActive();

  SlotList managers;                 // registered CSoundManager pointers
  std::atomic<int32_t> busy{0};      // 1 while a tick or a list change runs
  int32_t timer_running = 0;
  uint32_t timer_id = 0;
  int32_t manager_count = 0;         // managers constructed on this API
  CSoundFilterMgr* filter_mgr = nullptr;
};

class KORVEX_CLASS_API CSoundManager {
 public:
  CSoundManager(CSoundAPI* api, platform::HWND window);
  // A copy starts unregistered with its own empty list.
  CSoundManager(const CSoundManager& other);
  CSoundManager& operator=(const CSoundManager& other);

  // Slot order.
  virtual ~CSoundManager();
  // 1 when registered by this call.
  virtual int32_t Open(platform::HWND window);
  virtual void Close();
  virtual void Delete();
  virtual CSound* CreateSound() = 0;
  virtual void RemoveSound(CSound* sound);

  // A new sound reading the file, or null.
  CSound* LoadSound(CInputFile* file, int32_t owns_file, uint32_t flags);
  // As LoadSound, with a reader already opened on the file (the manager
  // adopts it; on failure it is released).
  CSound* LoadSoundWithReader(CSoundFilter* reader, CInputFile* file, int32_t owns_file,
                              uint32_t flags);
  CSoundFilterMgr* GetFilterMgr();
  int32_t GetFirstSoundIndex();
  CSound* GetSoundAt(int32_t index);
  int32_t GetSoundCount();
  int32_t HasSounds();
  int32_t IsPlaying();
  void StopTimerIfIdle();
  void PauseAll();
  void ResumeAll();
  void PlayAll();
  void StopAll(int32_t release);
  void Update();
  // A sound of this manager plays or is paused (no lock taken).
  bool HasActiveSound();

  CSoundAPI* api = nullptr;
  int32_t registered = 0;
  int32_t reserved = 0;  // stays 0
  SlotList* sounds = nullptr;

 private:
  CSound* Adopt(CSound* sound, int32_t load_result);
};

class KORVEX_CLASS_API CSound {
 public:
  explicit CSound(CSoundManager* manager);
  CSound(const CSound& other);
  CSound& operator=(const CSound& other);

  // Slot order. The operations up to SetPosition and from FillBuffer on do
  // nothing here (output classes implement them).
  virtual int32_t Play();
  virtual int32_t Pause();
  virtual int32_t Resume();
  virtual void Stop(int32_t release_buffer, int32_t lock);
  virtual int32_t IsPlaying();
  virtual int32_t SetVolume(int32_t volume);
  virtual int32_t SetPan(int32_t pan);
  virtual int32_t SetFrequency(int32_t hz);
  virtual void SetPosition(uint32_t bytes, int32_t lock);
  virtual ~CSound();
  // 0, 2 when no plug-in reads the file, or the SetFormat result.
  virtual int32_t Load(CInputFile* file, int32_t owns_file, uint32_t flags);
  // 0, or 2 for a format other than PCM.
  virtual int32_t SetFormat(const platform::WAVEFORMATEX* format, uint32_t length,
                            int32_t stream);
  virtual int32_t FillBuffer();
  virtual void Update();
  virtual uint32_t GetPosition();

  // Load's steps after the reader was found (the sound adopts the reader).
  int32_t LoadWithReader(CSoundFilter* new_reader, CInputFile* file, int32_t owns_file,
                         uint32_t flags);
  // Leaves the manager, frees what the sound owns and deletes it.
  void Release();
  uint32_t GetLengthMs();
  uint32_t GetPositionMs();
  void SetPositionMs(uint32_t ms);
  uint32_t GetFrequency();
  void GetFormat(platform::WAVEFORMATEX* out);
  int32_t IsPaused() { return paused; }
  int32_t IsEnded();
  int32_t IsLooping();
  uint32_t GetLoopCount();
  void SetLoop(int32_t flag, uint32_t count);

  CSoundManager* manager = nullptr;
  CSoundFilter* reader = nullptr;
  uint32_t position = 0;        // output-format bytes, kept while not playing
  uint32_t start_position = 0;  // where the next Play starts
  CInputFile* file = nullptr;
  int32_t owns_file = 0;
  int32_t volume = 1000;        // 0..1000
  int32_t pan = 0;              // -1000..1000
  int32_t frequency = 0;        // Hz; 0: the sound's own
  uint8_t loop_set = 0;
  uint8_t loop = 0;             // in force
  uint32_t loop_count_set = 0;
  uint32_t loop_count = 0;      // in force; 0: endless
  int32_t unused = 0;
  int32_t playing = 0;
  int32_t paused = 0;
  int32_t is_static = 0;        // the whole sound in one buffer
  uint32_t buffer_size = 0;
  int32_t ended = 0;
  int32_t keep_without_focus = 0;

 protected:
  void CloseReader();
};

// Calls the object's virtual destructor with delete; null does nothing.
template <typename T>
inline void DeleteInstance(T* object) {
  delete object;
}
