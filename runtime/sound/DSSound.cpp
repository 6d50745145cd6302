/*
 * Plays sounds through DirectSound. One device is shared by all managers, each manager may hold a
 * primary buffer, and each sound owns a secondary buffer made by Play. A short sound is static:
 * its whole data is loaded once and DirectSound plays it alone. A longer one streams: its buffer
 * is a ring that plays in a loop while Update overwrites the bytes already heard with new data,
 * and with silence once the data has ended. Device and manager state changes under the recursive
 * SoundLock, so locked methods may call each other.
 */
#include "runtime/sound/DSSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/windows/Window.h"
#include "runtime/sound/CSoundFilter.h"
#include "runtime/sound/SoundWindow.h"

using namespace platform;
using Guard = std::lock_guard<std::recursive_mutex>;

// ---- DSBufferHolder

void DSBufferHolder::Release() {
  if (buffer) buffer->Release();
  buffer = nullptr;
}
// Without a buffer the wrappers answer 0, the same as DS_OK, and leave the outputs untouched.
// Callers therefore test holder.buffer first or check what came back, as FillBuffer does with
// part1.
HRESULT DSBufferHolder::GetCurrentPosition(DWORD* play, DWORD* write) {
  return buffer ? buffer->GetCurrentPosition(play, write) : 0;
}
HRESULT DSBufferHolder::GetStatus(DWORD* status) { return buffer ? buffer->GetStatus(status) : 0; }
HRESULT DSBufferHolder::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                             DWORD* bytes2) {
  return buffer ? buffer->Lock(offset, bytes, part1, bytes1, part2, bytes2, 0) : 0;
}
HRESULT DSBufferHolder::Play(DWORD flags) { return buffer ? buffer->Play(0, 0, flags) : 0; }
HRESULT DSBufferHolder::SetCurrentPosition(DWORD position) {
  return buffer ? buffer->SetCurrentPosition(position) : 0;
}
HRESULT DSBufferHolder::SetVolume(LONG volume) { return buffer ? buffer->SetVolume(volume) : 0; }
HRESULT DSBufferHolder::SetPan(LONG pan) { return buffer ? buffer->SetPan(pan) : 0; }
HRESULT DSBufferHolder::SetFrequency(DWORD hz) { return buffer ? buffer->SetFrequency(hz) : 0; }
HRESULT DSBufferHolder::Stop() { return buffer ? buffer->Stop() : 0; }
HRESULT DSBufferHolder::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
  return buffer ? buffer->Unlock(part1, bytes1, part2, bytes2) : 0;
}
HRESULT DSBufferHolder::Restore() { return buffer ? buffer->Restore() : 0; }

// ---- CDSSoundAPI

CSoundAPI* CreateDSSoundAPI(CSoundFilterMgr* filter_mgr) { return new CDSSoundAPI(filter_mgr); }

CDSSoundAPI::CDSSoundAPI(CSoundFilterMgr* mgr) : CSoundAPI(mgr) {}

CDSSoundAPI::~CDSSoundAPI() {
  Guard guard(korvex::SoundLock());
  StopTimer();
  ReleaseDevice();
}

CSoundManager* CDSSoundAPI::CreateManager(HWND window) { return new CDSSoundManager(this, window); }

// Stops the sounds and releases the primary buffers before the device they came from. User counts
// and windows stay, so EnsureDevice can build the device again for a manager that is still open.
void CDSSoundAPI::Shutdown() {
  Guard guard(korvex::SoundLock());
  int32_t at = managers.head;
  while (at) {
    auto* manager = static_cast<CDSSoundManager*>(managers.Next(&at));
    if (!manager) continue;
    manager->StopAll(1);
    if (manager->primary) manager->primary->Release();
    manager->primary = nullptr;
  }
  ReleaseDevice();
}

void CDSSoundAPI::GetOutputFormat(const WAVEFORMATEX* requested, WAVEFORMATEX* out) {
  if (requested && out) *out = *requested;
}

void CDSSoundAPI::Delete() { delete this; }

// The first user only proves that DirectSound can be created: the trial object is released at
// once, and MakePrimaryBuffer makes the device that is kept.
bool CDSSoundAPI::AddDeviceUser() {
  Guard guard(korvex::SoundLock());
  if (device_users == 0) {
    IDirectSound* test = nullptr;
    if (DirectSoundCreate(nullptr, &test, nullptr) != DS_OK || !test) return false;
    test->Release();
  }
  ++device_users;
  return true;
}

HRESULT CDSSoundAPI::MakePrimaryBuffer(CDSSoundManager* manager, HWND for_window) {
  Guard guard(korvex::SoundLock());
  if (!device) {
    if (DirectSoundCreate(nullptr, &device, nullptr) != DS_OK) device = nullptr;
    // A device without its cooperative level is dropped again, so the check below reports both
    // failures the same way.
    if (device && device->SetCooperativeLevel(for_window, DSSCL_PRIORITY) != DS_OK) ReleaseDevice();
  }
  if (!device) return E_OUTOFMEMORY;
  if (manager->primary) manager->primary->Release();
  manager->primary = nullptr;
  // Fewer capabilities on each retry; a manager without one still plays.
  for (DWORD flags : {DWORD(0x4011), DWORD(0x11), DWORD(0x1)}) {
    // DirectSound wants a size of 0 and no format for a primary buffer; CDSSound::Play may raise
    // the format later.
    DSBUFFERDESC desc{20, flags, 0, 0, nullptr};
    if (device->CreateSoundBuffer(&desc, &manager->primary, nullptr) == DS_OK) break;
    manager->primary = nullptr;
  }
  manager->window = for_window;
  return DS_OK;
}

void CDSSoundAPI::ReleaseDevice() {
  if (device) device->Release();
  device = nullptr;
}

// ---- CDSSoundManager

CDSSoundManager::CDSSoundManager(CDSSoundAPI* owner, HWND given) : CSoundManager(owner, given), ds_api(owner) {
  Guard guard(korvex::SoundLock());
  if (!ds_api) return;
  if (!ds_api->class_registered) ds_api->class_registered = korvex::RegisterSoundWindowClass();
  // The first manager settles the window for all later ones. Only a window created here is marked
  // as owned, so a caller's window is never destroyed by the destructor.
  if (ds_api->window) return;
  if (given) {
    ds_api->window = given;
    ds_api->owns_window = 0;
  } else {
    ds_api->window = korvex::CreateSoundWindow();
    ds_api->owns_window = 1;
  }
}

CDSSoundManager::~CDSSoundManager() {
  Guard guard(korvex::SoundLock());
  if (registered) {
    Close();
    if (primary) primary->Release();
    primary = nullptr;
    // The last manager holding a primary share takes the device with it; its own primary buffer is
    // already gone by then.
    if (ds_api && --ds_api->primary_users == 0) ds_api->ReleaseDevice();
    if (ds_api) --ds_api->device_users;
    window = nullptr;
  }
  if (ds_api && ds_api->manager_count == 1) {
    if (ds_api->owns_window && ds_api->window) DestroyWindow(ds_api->window);
    ds_api->window = nullptr;
  }
}

// Takes a device share first and gives it back if no device can be made. A missing primary buffer
// is no failure, since MakePrimaryBuffer still answers DS_OK.
int32_t CDSSoundManager::Open(HWND given) {
  Guard guard(korvex::SoundLock());
  if (registered || !ds_api) return 0;
  if (!ds_api->AddDeviceUser()) return 0;
  const HWND use = given ? given : ds_api->window;
  if (ds_api->MakePrimaryBuffer(this, use) != DS_OK) {
    --ds_api->device_users;
    primary = nullptr;
    window = nullptr;
    return 0;
  }
  ++ds_api->primary_users;
  return CSoundManager::Open(use);
}

void CDSSoundManager::Delete() { delete this; }

CSound* CDSSoundManager::CreateSound() { return new CDSSound(this); }

// Makes the device again when it has been released, for instance by Shutdown. Success depends on
// the device alone, not on a primary buffer.
bool CDSSoundManager::EnsureDevice() {
  Guard guard(korvex::SoundLock());
  if (!ds_api) return false;
  if (!ds_api->device) ds_api->MakePrimaryBuffer(this, window);
  return ds_api->device != nullptr;
}

// ---- CDSSound

namespace {

// DirectSound refuses volume, pan and frequency changes on a buffer created without the matching
// control flag.
constexpr DWORD kSecondaryFlags =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

// Bytes from one ring offset forward to another: from 900 to 100 in a ring of 1000 is 200. Equal
// offsets give 0, so a full lap looks like no movement, and cursors must be sampled more than once
// per lap.
uint32_t RingDistance(uint32_t from, uint32_t to, uint32_t size) {
  return size ? uint32_t((uint64_t(to) + size - from) % size) : 0;
}

}  // namespace

CDSSound::CDSSound(CDSSoundManager* owner) : CSound(owner), ds_manager(owner) {}

CDSSound::~CDSSound() {
  CSoundAPI* api = ds_manager ? ds_manager->api : nullptr;
  if ((playing || paused) && holder.buffer) {
    if (api) api->LockUpdates();
    holder.Stop();
    playing = paused = 0;
    holder.Release();
    if (api) api->UnlockUpdates();
    if (ds_manager) ds_manager->StopTimerIfIdle();
  }
}

// A sound is static when it is not forced to stream, is shorter than two buffers and has no
// counted loop: with a buffer of 40000 bytes, 79999 is static and 80000 streams. The buffer then
// shrinks or grows to the exact length.
int32_t CDSSound::SetFormat(const WAVEFORMATEX* format, uint32_t length, int32_t stream) {
  const int32_t result = CSound::SetFormat(format, length, stream);
  if (result != 0) return result;
  if (!stream && uint64_t(length) < 2 * uint64_t(buffer_size) && loop_count == 0) {
    is_static = 1;
    buffer_size = length;
  }
  return 0;
}

// 8-bit PCM is unsigned with its midpoint at 128; 16-bit PCM is signed around 0.
void CDSSound::Silence(uint8_t* part, uint32_t bytes) {
  const bool eight_bit = reader && reader->GetOutputFormat()->wBitsPerSample == 8;
  std::memset(part, eight_bit ? 128 : 0, bytes);
}

// Fills the part, rewinding the reader as often as the loop allows. Returns the bytes of real
// data; when data_ended is set, the caller must silence the rest.
uint32_t CDSSound::ReadLooping(uint8_t* part, uint32_t bytes, bool* data_ended) {
  *data_ended = false;
  uint32_t got = 0;
  reader->ReadOutput(part, bytes, &got);
  while (got < bytes) {
    if (loop) {
      // The reader wraps before the listener does, so running can turn negative here: at 700 of
      // 1000 it becomes -300, which GetPosition maps back to 700.
      running -= reader->GetLength();
      // loop_count is the number of passes in total, and 0 loops forever. With 2, the first end
      // leaves 1 and rewinds; the second clears loop and ends the data.
      if (loop_count != 0 && --loop_count == 0) loop = 0;
    }
    if (!loop) {
      *data_ended = true;
      break;
    }
    reader->Seek(0);
    position = 0;
    uint32_t more = 0;
    reader->ReadOutput(part + got, bytes - got, &more);
    got += std::min(more, bytes - got);
    // A sound with no data to loop over ends rather than spinning.
    if (more == 0) {
      *data_ended = true;
      break;
    }
  }
  return got;
}

// Locks the whole buffer from offset 0, so nothing wraps and part1 covers it all. A static sound
// must be read completely to succeed; a stream may come up short.
int32_t CDSSound::FillBuffer() {
  if (!reader) return 0;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (holder.Lock(0, buffer_size, &part1, &bytes1, &part2, &bytes2) != DS_OK || !part1) return 0;
  auto* data = static_cast<uint8_t*>(part1);
  int32_t ok = 1;
  if (is_static) {
    uint32_t got = 0;
    reader->ReadOutput(data, bytes1, &got);
    ok = got == bytes1;
  } else {
    last_play = 0;
    bool data_ended = false;
    const uint32_t got = ReadLooping(data, bytes1, &data_ended);
    if (data_ended) {
      // If all the data fits, say 600 bytes in a ring of 1000, the other 400 are silence and
      // end_offset tells Update to stop after 600.
      Silence(data + got, bytes1 - got);
      end_reached = 1;
      end_offset = got;
    }
  }
  if (holder.Unlock(part1, bytes1, part2, bytes2) != DS_OK) ok = 0;
  write_cursor = 0;
  return ok;
}

// Restarts the sound from start_position. Every early return after LockUpdates must unlock, and a
// failed fill releases the buffer so that no half-filled one is kept.
int32_t CDSSound::Play() {
  CSoundAPI* api = ds_manager ? ds_manager->api : nullptr;
  if (!api || !reader) return 0;
  api->LockUpdates();
  if (!ds_manager->EnsureDevice()) {
    api->UnlockUpdates();
    return 0;
  }
  // The buffer is kept for reuse, and no lock is asked for because this method already holds it.
  if (playing || paused) Stop(0, 0);
  reader->Seek(start_position);
  SetPosition(start_position, 0);
  running = start_position;
  last_play = 0;
  // The start position serves one Play only; the next one begins at 0 unless SetPosition sets it
  // again.
  start_position = 0;
  // ReadLooping uses up these working copies, so they are renewed from the settings on each Play.
  loop = loop_set;
  loop_count = loop_count_set;
  // DirectSound can loop a buffer but not count the passes. The static buffer is released and the
  // format set again; as loop_count is now nonzero, SetFormat does not choose static.
  if (is_static && loop && loop_count) {
    Stop(1, 0);
    SetFormat(reader->GetOutputFormat(), reader->GetLength(), 0);
  }
  if (!holder.buffer) {
    WAVEFORMATEX format = *reader->GetOutputFormat();
    DWORD flags = kSecondaryFlags;
    if (keep_without_focus) flags |= DSBCAPS_GLOBALFOCUS;
    if (is_static) flags |= DSBCAPS_STATIC;
    DSBUFFERDESC desc{20, flags, buffer_size, 0, &format};
    IDirectSound* device = ds_manager->ds_api->device;
    if (!device || device->CreateSoundBuffer(&desc, &holder.buffer, nullptr) != DS_OK) {
      holder.buffer = nullptr;
      api->UnlockUpdates();
      return 0;
    }
  }
  // Must be cleared before FillBuffer, which sets the end marks again for data that ends within
  // the first fill.
  end_offset = 0;
  end_reached = 0;
  ended = 0;

  // The first sound of all raises the primary format to its own.
  IDirectSoundBuffer* primary = ds_manager->primary;
  if (primary && !api->AnySoundActive()) {
    WAVEFORMATEX mix{};
    const WAVEFORMATEX& own = *reader->GetOutputFormat();
    if (primary->GetFormat(&mix, sizeof mix, nullptr) == DS_OK) {
      bool raised = false;
      if (own.wBitsPerSample > mix.wBitsPerSample) mix.wBitsPerSample = own.wBitsPerSample, raised = true;
      if (own.nSamplesPerSec > mix.nSamplesPerSec) mix.nSamplesPerSec = own.nSamplesPerSec, raised = true;
      if (own.nChannels > mix.nChannels) mix.nChannels = own.nChannels, raised = true;
      if (raised) {
        // Derived fields must follow the raised ones: 16-bit stereo at 44100 Hz gives a block of 4
        // and 176400 bytes per second.
        mix.nBlockAlign = WORD(mix.wBitsPerSample / 8 * mix.nChannels);
        mix.nAvgBytesPerSec = DWORD(mix.wBitsPerSample / 8) * mix.nChannels * mix.nSamplesPerSec;
        primary->SetFormat(&mix);
      }
    }
  }

  // Values set while there was no buffer were only stored; they reach DirectSound here.
  SetVolume(volume);
  SetPan(pan);
  SetFrequency(frequency);
  const int32_t filled = FillBuffer();
  if (!filled) holder.Release();
  ended = 0;
  api->UnlockUpdates();
  if (!filled) return 0;

  if (is_static) {
    holder.SetCurrentPosition(position);
    holder.Play(loop ? DSBPLAY_LOOPING : 0);
  } else {
    // A stream is not started without the timer. Its ring loops even if the sound does not, and
    // Update decides where it ends.
    if (!api->StartTimer()) {
      holder.Stop();
      holder.Release();
      return 0;
    }
    holder.SetCurrentPosition(0);
    holder.Play(DSBPLAY_LOOPING);
  }
  playing = 1;
  paused = 0;
  return 1;
}

// Asks DirectSound rather than the flag, so a static sound that has already run out cannot be
// paused. The buffer keeps its cursor for Resume.
int32_t CDSSound::Pause() {
  if (paused || !holder.buffer) return 0;
  DWORD status = 0;
  holder.GetStatus(&status);
  if (!(status & DSBSTATUS_PLAYING)) return 0;
  holder.Stop();
  paused = 1;
  playing = 0;
  return 1;
}

int32_t CDSSound::Resume() {
  if (!paused) return 0;
  paused = 0;
  if (!holder.buffer) return 0;
  holder.Play(loop || !is_static ? DSBPLAY_LOOPING : 0);
  playing = 1;
  return 1;
}

// With lock 0 the caller already holds the update lock, and the idle timer check is skipped too,
// as Play may be about to start the sound again.
void CDSSound::Stop(int32_t release_buffer, int32_t lock) {
  CSoundAPI* api = ds_manager ? ds_manager->api : nullptr;
  if (holder.buffer) {
    if (lock && api) api->LockUpdates();
    holder.Stop();
    playing = paused = 0;
    if (release_buffer) holder.Release();
    if (lock && api) api->UnlockUpdates();
  }
  if (lock && ds_manager) ds_manager->StopTimerIfIdle();
}

// Update keeps the flag right for streams but ignores static sounds, so their end is noticed here
// by polling the buffer.
int32_t CDSSound::IsPlaying() {
  if (!is_static) return playing;
  if (!holder.buffer) {
    playing = 0;
    return 0;
  }
  if (!ds_manager || !ds_manager->EnsureDevice()) return 0;
  DWORD status = 0;
  if (playing && holder.GetStatus(&status) == DS_OK && !(status & DSBSTATUS_PLAYING)) {
    ended = 1;
    playing = 0;
  }
  return playing;
}

int32_t CDSSound::SetVolume(int32_t value) {
  volume = std::clamp(value, 0, 1000);
  if (!holder.buffer) return 1;
  if (!ds_manager || !ds_manager->EnsureDevice()) return 0;
  // DirectSound counts attenuation in hundredths of a decibel: 500 gives 2000 * log10(0.5), or
  // -602. Zero is handled apart because it has no logarithm.
  LONG attenuation;
  if (volume <= 0)
    attenuation = DSBVOLUME_MIN;
  else if (volume >= 1000)
    attenuation = DSBVOLUME_MAX;
  else
    attenuation = LONG(2000.0 * std::log10(volume / 1000.0));
  return holder.SetVolume(attenuation) == DS_OK;
}

// Pan is scaled to DirectSound's range of -10000 to 10000, in hundredths of a decibel: 250 becomes
// 2500, which lowers the left channel by 25 dB.
int32_t CDSSound::SetPan(int32_t value) {
  pan = std::clamp(value, -1000, 1000);
  if (!holder.buffer) return 1;
  if (!ds_manager || !ds_manager->EnsureDevice()) return 0;
  return holder.SetPan(pan * 10) == DS_OK;
}

// 0 bypasses the clamp because DirectSound takes it as the buffer's original rate.
int32_t CDSSound::SetFrequency(int32_t hz) {
  frequency = hz == 0 ? 0 : std::clamp(hz, int32_t(DSBFREQUENCY_MIN), int32_t(DSBFREQUENCY_MAX));
  if (!holder.buffer) return 1;
  if (!ds_manager || !ds_manager->EnsureDevice()) return 0;
  return holder.SetFrequency(DWORD(frequency)) == DS_OK;
}

void CDSSound::SetPosition(uint32_t bytes, int32_t lock) {
  CSoundAPI* api = ds_manager ? ds_manager->api : nullptr;
  if (lock && api) api->LockUpdates();
  if (!is_static) {
    const bool was_playing = playing;
    if (playing) Stop(0, 0);
    // Play seeks to start_position, so a stopped stream begins here the next time it is played.
    position = start_position = bytes;
    if (reader) reader->Seek(bytes);
    running = bytes;
    last_play = 0;
    if (was_playing || paused) {
      FillBuffer();
      if (was_playing && lock) {
        // Play takes the update lock itself and returns with it released, hence the unlock before
        // it and the return after it.
        if (api) api->UnlockUpdates();
        // Play starts from the start position with the loop settings as set.
        Play();
        return;
      }
    }
  } else if (playing) {
    position = bytes;
    holder.SetCurrentPosition(bytes);
  }
  if (lock && api) api->UnlockUpdates();
}

// Both Update and GetPosition call this. Sharing last_play makes each stretch of the ring count
// once, whoever sees it first.
void CDSSound::Advance(uint32_t play_cursor) {
  running += RingDistance(last_play, play_cursor, buffer_size);
  last_play = play_cursor;
}

// Refills the stretch from write_cursor to the play cursor, which has been heard. In a ring of
// 1000 with write_cursor 900 and play at 100, 200 bytes are replaced in two parts of 100, and
// write_cursor moves to 100.
void CDSSound::Update() {
  if (is_static || !playing || ended || !holder.buffer || !reader) return;
  const uint32_t size = buffer_size;
  DWORD status = 0;
  holder.GetStatus(&status);
  bool restore = false;
  // Restore brings back the memory but not its contents, so writing starts over at 0. If it fails,
  // the next call tries again.
  if (status & DSBSTATUS_BUFFERLOST) {
    if (holder.Restore() != DS_OK) return;
    write_cursor = 0;
    restore = true;
  }
  DWORD play = 0, unused_write = 0;
  if (holder.GetCurrentPosition(&play, &unused_write) != DS_OK) return;
  if (play == write_cursor && !restore) return;
  Advance(play);
  const uint32_t length = reader->GetLength();
  // The count ran out in an earlier call, so everything audible has been played and only silence
  // is left in the ring.
  if (end_reached && end_offset == 0) {
    holder.Stop();
    ended = 1;
    position = length;
    playing = 0;
    return;
  }
  const uint32_t played = RingDistance(write_cursor, play, size);
  position = uint32_t(std::min<uint64_t>(uint64_t(position) + played, length));
  uint32_t refill = played;
  if (restore) {
    const uint32_t block = std::max<uint32_t>(1, reader->GetOutputFormat()->nBlockAlign);
    // A restored ring gets a third of its size in whole blocks: 10000 bytes with a block of 4 give
    // 3332.
    refill = size / 3 / block * block;
  }
  if (refill == 0) return;

  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (end_reached) {
    // Counts down the data still to be heard. The played stretch is silenced below, or the looping
    // ring would repeat old sound.
    end_offset = end_offset > played ? end_offset - played : 0;
    if (holder.Lock(write_cursor, refill, &part1, &bytes1, &part2, &bytes2) == DS_OK) {
      if (part1) Silence(static_cast<uint8_t*>(part1), bytes1);
      if (part2) Silence(static_cast<uint8_t*>(part2), bytes2);
      holder.Unlock(part1, bytes1, part2, bytes2);
    }
    write_cursor = uint32_t((uint64_t(write_cursor) + refill) % size);
    return;
  }

  if (holder.Lock(write_cursor, refill, &part1, &bytes1, &part2, &bytes2) != DS_OK) return;
  bool data_ended = false;
  uint32_t data = 0;  // bytes of sound written by this refill
  // Lock returns a second part only if the stretch crosses the end of the ring. Once the data ends
  // in the first part, the second gets silence alone.
  for (auto [part, bytes] : {std::pair{part1, bytes1}, std::pair{part2, bytes2}}) {
    if (!part || !bytes) continue;
    auto* out = static_cast<uint8_t*>(part);
    uint32_t got = 0;
    if (!data_ended) got = ReadLooping(out, bytes, &data_ended);
    data += got;
    if (data_ended) Silence(out + got, bytes - got);
  }
  // With a ring of 1000, write_cursor 200 and play at 500, 700 bytes lie ahead; 120 new ones make
  // end_offset 820.
  if (data_ended) {
    end_reached = 1;
    // The data ahead of the cursor and the data this refill wrote must both
    // play before the sound stops.
    end_offset = RingDistance(play, write_cursor, size) + data;
  }
  holder.Unlock(part1, bytes1, part2, bytes2);
  write_cursor = uint32_t((uint64_t(write_cursor) + refill) % size);
  // A lost buffer has stopped, so it is started again once it holds fresh data.
  if (restore) holder.Play(DSBPLAY_LOOPING);
}

// A sound that is not playing answers its stored position. For a stream the play cursor only shows
// a place in the ring, so the answer comes from running, brought up to date first.
uint32_t CDSSound::GetPosition() {
  Guard guard(korvex::SoundLock());
  if (!playing || !holder.buffer) return position;
  const uint32_t length = reader ? reader->GetLength() : 0;
  DWORD status = 0, play = 0, write = 0;
  const bool lost = holder.GetStatus(&status) == DS_OK && (status & DSBSTATUS_BUFFERLOST);
  if (is_static) {
    if (lost || holder.GetCurrentPosition(&play, &write) != DS_OK) return position;
    return length ? play % length : play;
  }
  if (!lost && holder.GetCurrentPosition(&play, &write) == DS_OK) Advance(play);
  int64_t at = running;
  // Below 0 the listener is still in the pass before the reader's rewind: -300 with a length of
  // 1000 is 700.
  if (at < 0) at = std::max<int64_t>(0, at + length);
  // The cursor runs on through the silence after the data, so the result is capped at the length.
  return uint32_t(std::min<int64_t>(at, length));
}
