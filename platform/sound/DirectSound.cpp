/*
 * Mixes sound buffers in software behind a DirectSound-shaped interface. One State, guarded by one
 * mutex, holds the secondary buffers, the mixer's format, the test hooks and the recorded mix.
 * DirectSoundCreate makes a Device, its CreateSoundBuffer adds a Buffer to State::live, and
 * MixLocked then advances the playing ones frame by frame. The steps come from the RunMixer
 * thread, from FollowClock as the manual clock moves, or from DsMixerStep. The mutex is not
 * recursive, so code that already holds it must not call the public functions.
 */
#include "platform/sound/DirectSound.h"

#include "platform/clock/Clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

constexpr DWORD kMinDescBytes = 20;
constexpr DWORD kMaxBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kOne = 1u << 16;  // 1.0 in 16.16
constexpr uint32_t kThreadStepMs = 10;

WAVEFORMATEX DefaultPrimaryFormat() {
  // 22050 Hz, 8 bits, stereo until a sound raises it.
  return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
}

// The lower rate bound also keeps MixFrame from dividing by a zero primary rate. nBlockAlign and
// nAvgBytesPerSec are not looked at, since FrameBytes works out the frame size itself.
bool PcmOk(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= 200000;
}

// 16-bit stereo gives 2 * 2 = 4 bytes. A format that passed PcmOk never gives 0, but a primary
// Buffer's own blank format does.
uint32_t FrameBytes(const WAVEFORMATEX& f) { return f.nChannels * (f.wBitsPerSample / 8u); }

// Attenuation in hundredths of a decibel to a 16.16 gain; the minimum is silence.
int64_t Gain(LONG attenuation) {
  // The curve alone would still round to a gain of 1 at -10000, so the minimum is cut to 0 here.
  if (attenuation <= DSBVOLUME_MIN) return 0;
  // 0 gives 65536, -600 gives 32846 (about half) and -2000 gives 6554 (a tenth).
  return std::llround(65536.0 * std::pow(10.0, attenuation / 2000.0));
}

struct Buffer;

// Its mutex also guards the reference counts and contents of Buffer and Device, which have no lock
// of their own.
struct State {
  std::mutex mutex;
  std::array<uint32_t, size_t(DsCall::kCount)> calls{};
  std::array<uint32_t, size_t(DsCall::kCount)> fail_from{};
  std::array<uint32_t, size_t(DsCall::kCount)> fail_count{};
  bool manual = false;
  bool capture = false;
  WAVEFORMATEX primary = DefaultPrimaryFormat();
  // Not owned: a Buffer takes itself out in Release before it is deleted.
  std::vector<Buffer*> live;  // secondary buffers, creation order
  // Shared with the buffers, so a record outlives its buffer and a live buffer can go on writing
  // after the list is cleared.
  std::vector<std::shared_ptr<DsBufferRecord>> records;
  int next_id = 1;
  std::vector<int16_t> mix;  // interleaved left, right
  int devices = 0;
  std::thread mixer;
  uint64_t clock_carry = 0;  // frame-milliseconds not yet mixed
  std::condition_variable stop_mixer;
};

State& state() {
  static State s;
  return s;
}

// Counts the call; true when the hook makes it fail. Holds the state lock.
bool Fails(State& s, DsCall call) {
  // With fail_from 3 and fail_count 2, calls 3 and 4 fail: 4 - 3 = 1 is below 2, 5 - 3 = 2 is not.
  const size_t i = size_t(call);
  const uint32_t n = ++s.calls[i];
  return s.fail_from[i] && n >= s.fail_from[i] && n - s.fail_from[i] < s.fail_count[i];
}

void MixLocked(State& s, uint32_t frames);

// A primary buffer only stands for State::primary: it has no data and no record and is not in
// State::live, so methods that need those refuse it first.
struct Buffer final : IDirectSoundBuffer {
  ULONG refs = 1;
  bool primary = false;
  DWORD flags = 0;
  WAVEFORMATEX format{};
  std::vector<uint8_t> data;
  std::vector<uint8_t> staging;  // what Lock hands out; copied in at Unlock
  uint64_t position = 0;         // play cursor in 16.16 frames
  bool playing = false;
  bool looping = false;
  bool lost = false;
  LONG volume = 0;
  LONG pan = 0;
  DWORD frequency = 0;  // 0: the format's rate
  std::shared_ptr<DsBufferRecord> record;

  // For secondary buffers only. CreateSoundBuffer admits whole frames and a nonzero size, so the
  // result is exact and at least 1.
  uint32_t Frames() const { return uint32_t(data.size() / FrameBytes(format)); }

  ULONG AddRef() override {
    std::lock_guard lock(state().mutex);
    return ++refs;
  }

  ULONG Release() override {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (--refs) return refs;
    if (record) record->released = true;
    // Done under the lock, so the mixer cannot reach the buffer once it is deleted.
    s.live.erase(std::remove(s.live.begin(), s.live.end(), this), s.live.end());
    lock.unlock();
    delete this;
    return 0;
  }

  HRESULT GetCurrentPosition(DWORD* play_bytes, DWORD* write_bytes) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::GetCurrentPosition)) return DSERR_GENERIC;
    // The cursor's fraction is dropped: position 0x28000 (2.5 frames) with 4-byte frames gives 8.
    const DWORD play = primary ? 0 : DWORD((position >> 16) * FrameBytes(format));
    if (play_bytes) *play_bytes = play;
    if (write_bytes) *write_bytes = play;
    return DS_OK;
  }

  HRESULT GetFormat(WAVEFORMATEX* out, DWORD format_bytes, DWORD* written_bytes) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::GetFormat)) return DSERR_GENERIC;
    if (!out || format_bytes < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *out = primary ? s.primary : format;
    if (written_bytes) *written_bytes = sizeof(WAVEFORMATEX);
    return DS_OK;
  }

  HRESULT GetStatus(DWORD* status) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::GetStatus)) return DSERR_GENERIC;
    if (!status) return DSERR_INVALIDPARAM;
    *status = (playing ? DSBSTATUS_PLAYING : 0) | (playing && looping ? DSBSTATUS_LOOPING : 0) |
              (lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* part1_bytes, void** part2,
               DWORD* part2_bytes, DWORD) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::Lock)) return DSERR_GENERIC;
    if (lost) return DSERR_BUFFERLOST;
    if (primary || !part1 || !part1_bytes || offset >= data.size() || bytes == 0 ||
        bytes > data.size()) {
      return DSERR_INVALIDPARAM;
    }
    // Splits a range that runs past the end. With 100 bytes of data, offset 80 and 50 bytes, part
    // 1 is the 20 bytes from 80 and part 2 the 30 bytes from 0.
    const DWORD first = std::min<DWORD>(bytes, DWORD(data.size()) - offset);
    const DWORD second = bytes - first;
    // The present contents go into staging first, so bytes the caller leaves alone are written
    // back as they were, while the mixer goes on reading data.
    std::memcpy(staging.data() + offset, data.data() + offset, first);
    std::memcpy(staging.data(), data.data(), second);
    *part1 = staging.data() + offset;
    *part1_bytes = first;
    if (part2) *part2 = second ? staging.data() : nullptr;
    if (part2_bytes) *part2_bytes = second;
    return DS_OK;
  }

  HRESULT Unlock(void* part1, DWORD part1_bytes, void* part2, DWORD part2_bytes) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::Unlock)) return DSERR_GENERIC;
    // Each part is placed by its address within staging, so it may be shorter than what was
    // locked; a pointer from elsewhere is refused and an empty part skipped.
    for (auto [p, n] : {std::pair{part1, part1_bytes}, std::pair{part2, part2_bytes}}) {
      if (!p || n == 0) continue;
      const auto* bytes = static_cast<uint8_t*>(p);
      if (bytes < staging.data() || bytes + n > staging.data() + staging.size()) {
        return DSERR_INVALIDPARAM;
      }
      const size_t offset = size_t(bytes - staging.data());
      std::memcpy(data.data() + offset, bytes, n);
    }
    return DS_OK;
  }

  HRESULT Play(DWORD, DWORD, DWORD play_flags) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::Play)) return DSERR_GENERIC;
    if (lost) return DSERR_BUFFERLOST;
    // The cursor is not touched, so a stopped sound resumes where it was.
    playing = true;
    looping = (play_flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position_bytes) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::SetCurrentPosition)) return DSERR_GENERIC;
    if (primary || position_bytes >= data.size()) return DSERR_INVALIDPARAM;
    // Rounds down to a frame start: byte 7 of 4-byte frames becomes frame 1. Primary buffers must
    // be refused before this, as their frame size is 0.
    position = uint64_t(position_bytes / FrameBytes(format)) << 16;
    return DS_OK;
  }

  HRESULT SetFormat(const WAVEFORMATEX* f) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::SetFormat)) return DSERR_GENERIC;
    if (!primary || !f || !PcmOk(*f)) return DSERR_INVALIDPARAM;
    // The mixer reads this for its next frame, so a new rate changes the step of sounds already
    // playing.
    s.primary = *f;
    return DS_OK;
  }

  HRESULT SetVolume(LONG v) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::SetVolume)) return DSERR_GENERIC;
    if (primary || v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume = v;
    record->volumes.push_back(v);
    return DS_OK;
  }

  HRESULT SetPan(LONG p) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::SetPan)) return DSERR_GENERIC;
    if (primary || p < DSBPAN_LEFT || p > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan = p;
    record->pans.push_back(p);
    return DS_OK;
  }

  HRESULT SetFrequency(DWORD hz) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::SetFrequency)) return DSERR_GENERIC;
    if (primary || (hz != DSBFREQUENCY_ORIGINAL && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX))) {
      return DSERR_INVALIDPARAM;
    }
    frequency = hz;
    record->frequencies.push_back(hz);
    return DS_OK;
  }

  HRESULT Stop() override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::Stop)) return DSERR_GENERIC;
    playing = false;
    return DS_OK;
  }

  HRESULT Restore() override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::Restore)) return DSERR_GENERIC;
    // A buffer that was not lost keeps its contents. Playback does not resume by itself:
    // MarkDsBufferLost cleared playing and only Play sets it again.
    if (lost) std::fill(data.begin(), data.end(), 0);
    lost = false;
    return DS_OK;
  }

  // One mix frame: adds this buffer's frame under the cursor to the sums,
  // then moves the cursor, tapping the frames it passes.
  void MixFrame(State& s, int64_t* left, int64_t* right) {
    // Needs the lock and a secondary buffer. The frame under the cursor is taken as it is, without
    // interpolation.
    const uint32_t frame_bytes = FrameBytes(format);
    const uint32_t frames = Frames();
    const uint8_t* frame = data.data() + (position >> 16) * frame_bytes;
    auto sample = [&](int channel) -> int64_t {
      // Unsigned samples centre on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      if (format.wBitsPerSample == 8) return (int64_t(frame[channel]) - 128) * 256;
      return int16_t(uint16_t(frame[2 * channel] | frame[2 * channel + 1] << 8));
    };
    const int64_t l = sample(0);
    const int64_t r = format.nChannels == 2 ? sample(1) : l;
    const int64_t gain = Gain(volume);
    // Pan only weakens the far side: at 10000 the left gain is Gain(-10000) = 0 and the right
    // keeps the volume's gain.
    const int64_t gain_left = pan > 0 ? gain * Gain(-pan) >> 16 : gain;
    const int64_t gain_right = pan < 0 ? gain * Gain(pan) >> 16 : gain;
    *left += l * gain_left >> 16;
    *right += r * gain_right >> 16;

    const uint32_t rate = frequency ? frequency : format.nSamplesPerSec;
    // Source frames per mix frame in 16.16. An 11025 Hz sound in a 22050 Hz mix steps by 0x8000,
    // so each frame is mixed twice; a 44100 Hz one steps by 0x20000 and every second frame is left
    // out.
    const uint64_t step = (uint64_t(rate) << 16) / s.primary.nSamplesPerSec;
    uint64_t from = position >> 16;
    position += step;
    uint64_t to = position >> 16;
    // A one-shot sound stops at its end and rewinds, so the next Play starts from the first frame.
    // The clamp keeps the tap from running on into the start of the data.
    if (!looping && to >= frames) {
      to = frames;
      playing = false;
      position = 0;
    }
    for (; from < to; ++from) {
      // The remainder is for looping buffers, where one step can cross the end. Frames that a fast
      // step leaves out of the mix are tapped too.
      const uint8_t* passed = data.data() + (from % frames) * frame_bytes;
      if (s.capture) record->tap.insert(record->tap.end(), passed, passed + frame_bytes);
    }
    // Wraps but keeps the fraction: 4.5 in a buffer of 4 frames becomes 0.5.
    if (looping) position %= uint64_t(frames) << 16;
  }
};

// The caller holds the lock. Without capture the sums are thrown away, but the pass still moves
// the cursors and ends one-shot sounds.
void MixLocked(State& s, uint32_t frames) {
  for (uint32_t f = 0; f < frames; ++f) {
    int64_t left = 0, right = 0;
    for (Buffer* b : s.live) {
      if (b->playing && !b->lost) b->MixFrame(s, &left, &right);
    }
    if (s.capture) {
      // Clamped only after the buffers are summed in 64 bits, so loud sounds saturate instead of
      // wrapping.
      s.mix.push_back(int16_t(std::clamp<int64_t>(left, -32768, 32767)));
      s.mix.push_back(int16_t(std::clamp<int64_t>(right, -32768, 32767)));
    }
  }
}

void RunMixer() {
  State& s = state();
  std::unique_lock lock(s.mutex);
  // Deadlines advance from the previous deadline, not from the wake-up, so a late step is caught
  // up instead of adding drift.
  auto next = std::chrono::steady_clock::now();
  while (s.devices > 0) {
    next += std::chrono::milliseconds(kThreadStepMs);
    // The wait lets go of the lock, which gives other calls their turn, and ends early when the
    // last device goes.
    if (s.stop_mixer.wait_until(lock, next, [&] { return s.devices == 0; })) break;
    MixLocked(s, s.primary.nSamplesPerSec * kThreadStepMs / 1000);
  }
}

// Steps the mixer by the frames the manual clock moved, the remainder carried.
void FollowClock(DWORD ms) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // With the thread running, stepping here as well would move the cursors twice.
  if (s.manual || s.devices == 0 || s.mixer.joinable()) return;
  // At 22050 Hz, 1 ms is 22.05 frames: 22 are mixed and 50 is carried, so 20 such steps give
  // exactly 441 frames.
  s.clock_carry += uint64_t(ms) * s.primary.nSamplesPerSec;
  const uint64_t frames = s.clock_carry / 1000;
  s.clock_carry %= 1000;
  MixLocked(s, uint32_t(frames));
}

// Buffers keep no tie to their device and may outlive it, though with no device left only
// DsMixerStep moves them.
struct Device final : IDirectSound {
  ULONG refs = 1;

  ULONG AddRef() override {
    std::lock_guard lock(state().mutex);
    return ++refs;
  }

  ULONG Release() override {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (--refs) return refs;
    std::thread mixer;
    if (--s.devices == 0 && s.mixer.joinable()) {
      s.stop_mixer.notify_all();
      mixer = std::move(s.mixer);
    }
    lock.unlock();
    // Joined only after unlocking, because RunMixer needs the lock to see the count at 0 and
    // leave.
    if (mixer.joinable()) mixer.join();
    delete this;
    return 0;
  }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void*) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Fails(s, DsCall::CreateSoundBuffer)) return DSERR_OUTOFMEMORY;
    if (!out || !desc || desc->dwSize < kMinDescBytes) return DSERR_INVALIDPARAM;
    // Owned here until it is handed out, so each refusal on the way frees it.
    auto buffer = std::make_unique<Buffer>();
    buffer->flags = desc->dwFlags;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      buffer->primary = true;
      *out = buffer.release();
      return DS_OK;
    }
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!f || !PcmOk(*f) || desc->dwBufferBytes == 0 || desc->dwBufferBytes > kMaxBufferBytes ||
        desc->dwBufferBytes % FrameBytes(*f) != 0) {
      return DSERR_INVALIDPARAM;
    }
    buffer->format = *f;
    buffer->data.assign(desc->dwBufferBytes, 0);
    buffer->staging.assign(desc->dwBufferBytes, 0);
    buffer->record = std::make_shared<DsBufferRecord>();
    buffer->record->id = s.next_id++;
    buffer->record->flags = desc->dwFlags;
    buffer->record->bytes = desc->dwBufferBytes;
    buffer->record->format = *f;
    s.records.push_back(buffer->record);
    s.live.push_back(buffer.get());
    *out = buffer.release();
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return Fails(s, DsCall::SetCooperativeLevel) ? DSERR_GENERIC : DS_OK;
  }
};

}  // namespace

HRESULT DirectSoundCreate(const void* device_guid, IDirectSound** device, void*) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (Fails(s, DsCall::Create)) return DSERR_OUTOFMEMORY;
  if (!device || device_guid) return DSERR_INVALIDPARAM;
  *device = new Device;
  AddClockListener(FollowClock);
  // Under the manual process clock the mixer steps as it moves.
  if (s.devices++ == 0 && !s.manual && !IsManualClock() && !s.mixer.joinable())
    s.mixer = std::thread(RunMixer);
  return DS_OK;
}

void SetDsCallFailure(DsCall call, uint32_t nth, uint32_t count) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls[size_t(call)] = 0;
  s.fail_from[size_t(call)] = nth;
  s.fail_count[size_t(call)] = count;
}

void SetDsManualMode(bool manual) {
  std::lock_guard lock(state().mutex);
  state().manual = manual;
}

void SetDsCapture(bool on) {
  std::lock_guard lock(state().mutex);
  state().capture = on;
}

void DsMixerStep(uint32_t frames) {
  std::lock_guard lock(state().mutex);
  MixLocked(state(), frames);
}

bool MarkDsBufferLost(int id) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (Buffer* b : s.live) {
    if (b->record->id == id) {
      b->lost = true;
      b->playing = false;
      return true;
    }
  }
  return false;
}

std::vector<DsBufferRecord> DsBufferRecords() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<DsBufferRecord> out;
  // Deep copies made under the lock, so the caller can read them while the mixer goes on appending
  // to the taps.
  for (const auto& r : s.records) out.push_back(*r);
  return out;
}

std::vector<uint8_t> DsMixWav() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const uint32_t rate = s.primary.nSamplesPerSec;
  const uint32_t data_bytes = uint32_t(s.mix.size() * 2);
  // RIFF header, a 16-byte "fmt " chunk and the "data" chunk, little-endian.
  std::vector<uint8_t> wav(44 + size_t(data_bytes));
  size_t at = 0;
  auto tag = [&](const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) wav[at++] = uint8_t(text[i]);
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at++] = uint8_t(v >> (8 * i));
  };
  auto u16 = [&](uint16_t v) {
    wav[at++] = uint8_t(v);
    wav[at++] = uint8_t(v >> 8);
  };
  tag("RIFF");
  // The RIFF size leaves out the first 8 bytes of the file. Ten frames are 20 samples and 40 data
  // bytes: this field says 76 and the whole file is 84 bytes.
  u32(36 + data_bytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(WAVE_FORMAT_PCM);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  tag("data");
  u32(data_bytes);
  for (int16_t v : s.mix) u16(uint16_t(v));
  return wav;
}

WAVEFORMATEX DsPrimaryFormat() {
  std::lock_guard lock(state().mutex);
  return state().primary;
}

int DsLiveDeviceCount() {
  std::lock_guard lock(state().mutex);
  return state().devices;
}

void ResetDirectSound() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.fill(0);
  s.fail_from.fill(0);
  s.fail_count.fill(0);
  s.manual = false;
  s.capture = false;
  s.primary = DefaultPrimaryFormat();
  // Devices and live buffers are left alone; a buffer still holds its own share of its record.
  s.records.clear();
  s.next_id = 1;
  s.mix.clear();
}

}  // namespace platform
