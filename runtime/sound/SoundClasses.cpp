/*
 * Keeps the sounds of an output API grouped by manager, loads them, and drives their refills. On a
 * timer tick, control passes from SoundTimerProc through the API's Update to each registered
 * manager and on to its sounds. To load, a manager creates a sound, the sound takes a reader and
 * settles a playback format with the API, and the manager lists it only if that succeeded. A
 * manager must be opened before ticks reach its sounds. Device work belongs to derived classes, as
 * the playback operations here are empty.
 */
#include "runtime/sound/SoundClasses.h"

#include <algorithm>
#include <new>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/mmtimer/MmTimer.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/sound/CSoundFilter.h"
#include "runtime/sound/CSoundFilterMgr.h"

using Guard = std::lock_guard<std::recursive_mutex>;

namespace korvex {

std::recursive_mutex& SoundLock() {
  // Built on the first call, so constructors of static objects elsewhere can already take it.
  static std::recursive_mutex lock;
  return lock;
}

void SoundTimerProc(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* api = reinterpret_cast<CSoundAPI*>(user);
  // An old value of 1 means another tick or a list change holds the word. This tick is then
  // dropped, not queued; the next period tries again.
  if (!api || api->busy.exchange(1) == 1) return;
  // A thread holding the lock may be waiting for the busy word: give way.
  std::unique_lock<std::recursive_mutex> lock(SoundLock(), std::try_to_lock);
  if (lock.owns_lock()) {
    api->Update();
    // Left before the busy word is cleared, so whoever takes the word next does not find this tick
    // still inside the lock.
    lock.unlock();
  }
  api->busy.exchange(0);
}

}  // namespace korvex

namespace {

constexpr uint32_t kTimerPeriodMs = 50;
constexpr uint32_t kTimerResolutionMs = 10;
constexpr uint32_t kBusyRetryMs = 100;

// Takes the busy word, waiting for a tick in flight to end.
void TakeBusyWord(std::atomic<int32_t>& busy) {
  while (busy.exchange(1) != 0) {
    // A caller that finds the word taken pays at least one full sleep, however short the tick was.
    platform::Sleep(kBusyRetryMs);
    std::this_thread::yield();
  }
}

template <typename F>
void ForEachSound(SlotList* sounds, F f) {
  if (!sounds) return;
  int32_t at = sounds->head;
  // Index 0 ends the walk. Next advances the cursor before f runs, and null entries are skipped.
  while (at) {
    auto* sound = static_cast<CSound*>(sounds->Next(&at));
    if (sound) f(sound);
  }
}

template <typename F>
void ForEachManager(SlotList& managers, F f) {
  int32_t at = managers.head;
  while (at) {
    auto* manager = static_cast<CSoundManager*>(managers.Next(&at));
    if (manager) f(manager);
  }
}

// Paused counts as active, so StopTimerIfIdle keeps the timer for a sound that may still resume.
bool IsActive(CSound* sound) { return sound->playing || sound->paused; }

}  // namespace

// ---- CSoundAPI

CSoundAPI::CSoundAPI(CSoundFilterMgr* mgr) : filter_mgr(mgr) {}

CSoundAPI::~CSoundAPI() {
  Guard guard(korvex::SoundLock());
  StopTimer();
  managers.Free();
}

void CSoundAPI::Shutdown() {
  Guard guard(korvex::SoundLock());
  ForEachManager(managers, [](CSoundManager* m) { m->StopAll(1); });
}

// Takes no lock for the walk over managers; SoundTimerProc already holds SoundLock here, and any
// other caller must too.
void CSoundAPI::Update() {
  ForEachManager(managers, [](CSoundManager* m) { m->Update(); });
}

int32_t CSoundAPI::StartTimer() {
  Guard guard(korvex::SoundLock());
  if (!timer_running) {
    // StopTimer leaves the word at 1. Without this reset every tick of the new timer would return
    // at once and nothing would be refilled.
    busy.exchange(0);
    timer_id = platform::timeSetEvent(kTimerPeriodMs, kTimerResolutionMs,
                                      reinterpret_cast<platform::LPTIMECALLBACK>(&korvex::SoundTimerProc),
                                      reinterpret_cast<uintptr_t>(this), platform::TIME_PERIODIC);
    // timeSetEvent gives 0 on failure; timer_running then stays 0 and a later call can try again.
    timer_running = timer_id != 0;
  }
  return timer_running;
}

void CSoundAPI::StopTimer() {
  Guard guard(korvex::SoundLock());
  if (!timer_running) return;
  // Waits out a tick in flight. As the word is then kept, a late callback returns before it
  // touches a manager.
  TakeBusyWord(busy);
  platform::timeKillEvent(timer_id);
  timer_id = 0;
  timer_running = 0;
}

// Takes nothing when no timer runs. Otherwise the word is held until UnlockUpdates and does not
// nest: a second call by the same thread before that would wait forever.
void CSoundAPI::LockUpdates() {
  int32_t running;
  {
    Guard guard(korvex::SoundLock());
    running = timer_running;
  }
  if (running) TakeBusyWord(busy);
}

void CSoundAPI::UnlockUpdates() {
  Guard guard(korvex::SoundLock());
  if (timer_running) busy.exchange(0);
}

bool CSoundAPI::AnySoundActive() {
  Guard guard(korvex::SoundLock());
  bool any = false;
  ForEachManager(managers, [&](CSoundManager* m) { any = any || m->HasActiveSound(); });
  return any;
}

// ---- CSoundManager

CSoundManager::CSoundManager(CSoundAPI* owner, platform::HWND) : api(owner) {
  // A failed allocation leaves sounds null. The list methods test for that, and Adopt then turns
  // down every sound.
  sounds = new (std::nothrow) SlotList();
  Guard guard(korvex::SoundLock());
  if (api) ++api->manager_count;
}

CSoundManager::CSoundManager(const CSoundManager& other) : CSoundManager(other.api, nullptr) {}

CSoundManager& CSoundManager::operator=(const CSoundManager& other) {
  // The list stays this manager's own: sounds belong to one manager.
  if (this != &other && api != other.api) {
    Guard guard(korvex::SoundLock());
    // Must run while api still names the old API, because Close takes the manager off that API's
    // list. Afterwards the manager is unregistered and needs Open again.
    if (registered) Close();
    if (api) --api->manager_count;
    api = other.api;
    if (api) ++api->manager_count;
  }
  return *this;
}

CSoundManager::~CSoundManager() {
  {
    Guard guard(korvex::SoundLock());
    if (api) --api->manager_count;
    // Inside a destructor the virtual call runs this class's Close, not a derived override.
    if (registered) Close();
  }
  if (sounds) {
    sounds->Free();
    delete sounds;
  }
}

int32_t CSoundManager::Open(platform::HWND) {
  Guard guard(korvex::SoundLock());
  if (registered || !api) return 0;
  if (!api->managers.Add(this)) return 0;
  registered = 1;
  return 1;
}

void CSoundManager::Close() {
  StopAll(1);
  if (api) {
    api->LockUpdates();
    {
      Guard guard(korvex::SoundLock());
      api->managers.Remove(api->managers.Find(this));
    }
    api->UnlockUpdates();
  }
  // Release removes each sound from the list.
  while (sounds && sounds->head) {
    // Each pass starts from the head again, since releasing a sound changes the list and a kept
    // cursor could name a removed slot.
    int32_t at = sounds->head;
    auto* sound = static_cast<CSound*>(sounds->Next(&at));
    if (sound)
      sound->Release();
    else
      sounds->Remove(sounds->head);
  }
  registered = 0;
}

void CSoundManager::Delete() { delete this; }

void CSoundManager::RemoveSound(CSound* sound) {
  if (!sounds || !sound) return;
  if (api) api->LockUpdates();
  {
    Guard guard(korvex::SoundLock());
    sounds->Remove(sounds->Find(sound));
  }
  if (api) api->UnlockUpdates();
}

// Owns the sound from here on: it is either listed and returned, or deleted, which also closes the
// reader it adopted.
CSound* CSoundManager::Adopt(CSound* sound, int32_t load_result) {
  if (load_result != 0 || !sounds) {
    delete sound;
    return nullptr;
  }
  if (api) api->LockUpdates();
  int32_t index;
  {
    Guard guard(korvex::SoundLock());
    index = sounds->Add(sound);
  }
  if (api) api->UnlockUpdates();
  if (!index) {
    delete sound;
    return nullptr;
  }
  return sound;
}

CSound* CSoundManager::LoadSound(CInputFile* file, int32_t owns_file, uint32_t flags) {
  CSound* sound = CreateSound();
  if (!sound) return nullptr;
  return Adopt(sound, sound->Load(file, owns_file, flags));
}

CSound* CSoundManager::LoadSoundWithReader(CSoundFilter* reader, CInputFile* file,
                                           int32_t owns_file, uint32_t flags) {
  CSound* sound = CreateSound();
  if (!sound) {
    // No sound exists to adopt the reader, so it has to be released here.
    if (reader) reader->Release();
    return nullptr;
  }
  return Adopt(sound, sound->LoadWithReader(reader, file, owns_file, flags));
}

CSoundFilterMgr* CSoundManager::GetFilterMgr() { return api ? api->filter_mgr : nullptr; }

int32_t CSoundManager::GetFirstSoundIndex() { return sounds ? sounds->head : 0; }

CSound* CSoundManager::GetSoundAt(int32_t index) {
  return sounds ? static_cast<CSound*>(sounds->Get(index)) : nullptr;
}

int32_t CSoundManager::GetSoundCount() { return sounds ? sounds->GetUsedCount() : 0; }

int32_t CSoundManager::HasSounds() { return GetSoundCount() != 0; }

bool CSoundManager::HasActiveSound() {
  bool any = false;
  ForEachSound(sounds, [&](CSound* s) { any = any || IsActive(s); });
  return any;
}

// Paused sounds count as playing here.
int32_t CSoundManager::IsPlaying() {
  Guard guard(korvex::SoundLock());
  return HasActiveSound();
}

// The timer serves all managers of the API, so one manager falling silent is not enough to stop
// it.
void CSoundManager::StopTimerIfIdle() {
  if (!api) return;
  Guard guard(korvex::SoundLock());
  if (api->timer_running && !api->AnySoundActive()) api->StopTimer();
}

void CSoundManager::PauseAll() {
  ForEachSound(sounds, [](CSound* s) {
    if (s->playing && !s->paused) s->Pause();
  });
}

void CSoundManager::ResumeAll() {
  ForEachSound(sounds, [](CSound* s) {
    if (s->paused) s->Resume();
  });
}

void CSoundManager::PlayAll() {
  ForEachSound(sounds, [](CSound* s) {
    if (!s->playing) s->Play();
  });
}

// A nonzero release also reaches idle sounds, which may still hold a buffer. With 0, only active
// sounds are stopped and the timer is left alone.
void CSoundManager::StopAll(int32_t release) {
  ForEachSound(sounds, [&](CSound* s) {
    if (release || IsActive(s)) s->Stop(release, 1);
  });
  if (release) StopTimerIfIdle();
}

void CSoundManager::Update() {
  Guard guard(korvex::SoundLock());
  ForEachSound(sounds, [](CSound* s) { s->Update(); });
}

// ---- CSound

CSound::CSound(CSoundManager* owner) : manager(owner) {}

CSound::CSound(const CSound& other) { *this = other; }

// Playing, paused and ended are not copied. The manager pointer is, but the sound is not added to
// that manager's list.
CSound& CSound::operator=(const CSound& other) {
  // Reader and file stay with the sound that owns them.
  if (this == &other) return *this;
  manager = other.manager;
  position = other.position;
  start_position = other.start_position;
  volume = other.volume;
  pan = other.pan;
  frequency = other.frequency;
  loop_set = other.loop_set;
  loop = other.loop;
  loop_count_set = other.loop_count_set;
  loop_count = other.loop_count;
  is_static = other.is_static;
  buffer_size = other.buffer_size;
  keep_without_focus = other.keep_without_focus;
  return *this;
}

int32_t CSound::Play() { return 0; }
int32_t CSound::Pause() { return 0; }
int32_t CSound::Resume() { return 0; }
void CSound::Stop(int32_t, int32_t) {}
int32_t CSound::IsPlaying() { return 0; }
int32_t CSound::SetVolume(int32_t) { return 0; }
int32_t CSound::SetPan(int32_t) { return 0; }
int32_t CSound::SetFrequency(int32_t) { return 0; }
void CSound::SetPosition(uint32_t, int32_t) {}
int32_t CSound::FillBuffer() { return 0; }
void CSound::Update() {}
uint32_t CSound::GetPosition() { return position; }

// Does not take the sound off its manager's list; a listed sound must go through Release.
CSound::~CSound() {
  if (owns_file) delete file;
  CloseReader();
}

void CSound::CloseReader() {
  if (!reader) return;
  reader->Close();
  reader->Release();
  // Cleared so that a repeated call does nothing, as when Release is followed by the destructor.
  reader = nullptr;
}

int32_t CSound::Load(CInputFile* input, int32_t owns, uint32_t flags) {
  CloseReader();
  CSoundFilterMgr* filters = manager ? manager->GetFilterMgr() : nullptr;
  CSoundFilter* found = filters ? filters->OpenSoundFile(input) : nullptr;
  if (!found) return 2;
  return LoadWithReader(found, input, owns, flags);
}

int32_t CSound::LoadWithReader(CSoundFilter* new_reader, CInputFile* input, int32_t owns,
                               uint32_t flags) {
  is_static = 0;  // the next SetFormat decides
  // Bit 1 of flags sets this, while bit 0 goes to SetFormat as stream: flags 3 turns on both,
  // flags 2 only this one.
  keep_without_focus = (flags & 2) != 0;
  CloseReader();
  if (!new_reader) return 2;
  reader = new_reader;
  platform::WAVEFORMATEX playback{};
  CSoundAPI* api = manager ? manager->api : nullptr;
  if (api)
    api->GetOutputFormat(reader->GetOutputFormat(), &playback);
  else
    playback = *reader->GetOutputFormat();
  reader->SetOutputFormat(&playback);
  // Passes on what the reader reports after the change, so the buffer is sized for the data it
  // will deliver.
  const int32_t result = SetFormat(reader->GetOutputFormat(), reader->GetLength(), flags & 1);
  if (result == 0) {
    // Taken only on success, so a failed load leaves the file with the caller. The reader is
    // already held by then and goes with the sound.
    file = input;
    owns_file = owns;
  }
  return result;
}

int32_t CSound::SetFormat(const platform::WAVEFORMATEX* format, uint32_t, int32_t) {
  if (!format || format->wFormatTag != platform::WAVE_FORMAT_PCM) return 2;
  // Room for 1.2 seconds. At 22254 Hz, 16-bit stereo, that is 89016 * 120 / 100 = 106819 bytes,
  // cut below to 106816, a multiple of the 4-byte frame.
  const uint64_t bytes = uint64_t(format->nChannels) * (format->wBitsPerSample / 8) *
                         format->nSamplesPerSec * 120 / 100;
  // Whole frames, so buffers stay frame-aligned.
  const uint64_t frame = std::max<uint64_t>(1, uint64_t(format->nChannels) * (format->wBitsPerSample / 8));
  // The 32-bit limit is cut to whole frames as well, so clamping keeps the alignment. The minimum
  // frame of 1 avoids dividing by zero when there are no channels or fewer than 8 bits.
  buffer_size = uint32_t(std::min<uint64_t>(bytes / frame * frame, UINT32_MAX / frame * frame));
  is_static = 0;
  return 0;
}

void CSound::Release() {
  // Comes first, so a tick cannot reach the sound while it is being taken apart.
  if (manager) manager->RemoveSound(this);
  if (owns_file) delete file;
  // Cleared because the destructor, run by the delete below, would otherwise delete the file
  // again.
  file = nullptr;
  owns_file = 0;
  CloseReader();
  delete this;
}

namespace {
uint32_t BytesToMs(uint32_t bytes, uint32_t average_bytes) {
  const double per_ms = double(average_bytes) / 1000.0;
  // A zero rate gives 0 instead of a division by zero. At 176400 bytes per second, per_ms is 176.4
  // and 88200 bytes make 500 ms.
  if (per_ms <= 0) return 0;
  const double ms = double(bytes) / per_ms;
  return ms >= 4294967295.0 ? UINT32_MAX : uint32_t(ms);
}
}  // namespace

uint32_t CSound::GetLengthMs() {
  if (!reader) return 0;
  return BytesToMs(reader->GetLength(), reader->GetOutputFormat()->nAvgBytesPerSec);
}

uint32_t CSound::GetPositionMs() {
  if (!reader) return 0;
  return BytesToMs(GetPosition(), reader->GetOutputFormat()->nAvgBytesPerSec);
}

void CSound::SetPositionMs(uint32_t ms) {
  if (!reader) {
    SetPosition(ms, 1);
    return;
  }
  const platform::WAVEFORMATEX* format = reader->GetOutputFormat();
  // At 176400 bytes per second with 4-byte blocks, 333 ms gives 58741, rounded down to 58740.
  // Clamping to the length comes before rounding, so a seek past the end also lands on a block
  // boundary.
  uint64_t bytes = uint64_t(double(format->nAvgBytesPerSec) * ms / 1000.0);
  bytes = std::min<uint64_t>(bytes, reader->GetLength());
  if (format->nBlockAlign) bytes -= bytes % format->nBlockAlign;
  SetPosition(uint32_t(bytes), 1);
}

uint32_t CSound::GetFrequency() {
  if (frequency) return uint32_t(frequency);
  return reader ? reader->GetOutputFormat()->nSamplesPerSec : 0;
}

void CSound::GetFormat(platform::WAVEFORMATEX* out) {
  if (out && reader) *out = *reader->GetOutputFormat();
}

int32_t CSound::IsEnded() {
  // A static sound that is playing or paused reports not ended, whatever the flag holds; a
  // streamed one reports the flag itself.
  if (is_static && (playing || paused)) return 0;
  return ended;
}

int32_t CSound::IsLooping() { return loop_count == 1 ? 0 : loop; }

uint32_t CSound::GetLoopCount() {
  // Gives the repeats left after the current pass: a count of 3 reads 2 while active and 3 when
  // idle. An active count of 1 reads 0, as endless does; IsLooping tells them apart.
  if ((playing || paused) && loop_count != 0) return loop_count - 1;
  return loop_count;
}

void CSound::SetLoop(int32_t flag, uint32_t count) {
  loop_set = loop = flag ? 1 : 0;
  loop_count_set = loop_count = count;
  // Asking a static sound to loop endlessly stops it and drops its static mark, so it must be
  // started again. A finite count leaves playback untouched.
  if (is_static && flag && count == 0) {
    Stop(1, 1);
    is_static = 0;
  }
}
