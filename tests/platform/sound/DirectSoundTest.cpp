/*
 * Tests a software DirectSound whose mixer can be stepped by hand. The fixture makes a device and
 * a primary buffer, whose format sets the mix rate, and the tests fill secondary buffers and call
 * DsMixerStep to advance by a number of output frames. Results are read from two captures: the tap
 * of each buffer, holding the bytes its cursor passed, and the mixed WAV. Mixer state is
 * process-wide and is reset around each test. The final test leaves manual mode off and lets the
 * mixer's own thread move the cursor.
 */
#include "platform/sound/DirectSound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace platform {
namespace {

// Derives the block size and byte rate so that they agree with the other fields: 16 bits, 2
// channels and 44100 Hz give 4 bytes a frame and 176400 a second.
WAVEFORMATEX Pcm(WORD bits, WORD channels, DWORD rate) {
  const WORD block = WORD(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

class DirectSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clears what earlier tests left, including the numbering of buffers, before the manual mode
    // and capture are turned on and the device is created.
    ResetDirectSound();
    SetDsManualMode(true);
    SetDsCapture(true);
    ASSERT_EQ(DirectSoundCreate(nullptr, &device_, nullptr), DS_OK);
    ASSERT_EQ(device_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC desc{20, 0x4011, 0, 0, nullptr};
    ASSERT_EQ(device_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
  }
  void TearDown() override {
    // Buffers go before the device that made them, and the reset comes last. A test that makes a
    // buffer without Make has to release it itself.
    for (auto* b : buffers_) b->Release();
    primary_->Release();
    device_->Release();
    ResetDirectSound();
  }

  // SetFormat wants a pointer, and the cast to a const reference makes it possible to take the
  // address of the temporary, which lives until the call is over.
  void SetMixRate(DWORD rate) { ASSERT_EQ(primary_->SetFormat(&(const WAVEFORMATEX&)Pcm(16, 2, rate)), DS_OK); }

  // A secondary buffer holding the bytes.
  IDirectSoundBuffer* Make(WAVEFORMATEX format, const std::vector<uint8_t>& bytes) {
    // The buffer is exactly as long as the data, so the length must be a whole number of frames
    // for the creation to succeed.
    DSBUFFERDESC desc{20, 0x100E0, DWORD(bytes.size()), 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    if (!buffer) return nullptr;
    Write(buffer, 0, bytes);
    buffers_.push_back(buffer);
    return buffer;
  }

  // Copies through both parts of the lock, so a write may run across the end of the buffer. The
  // second pointer is null when the range does not wrap.
  static void Write(IDirectSoundBuffer* buffer, DWORD offset, const std::vector<uint8_t>& bytes) {
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(buffer->Lock(offset, DWORD(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, bytes.data(), n1);
    if (p2) std::memcpy(p2, bytes.data() + n1, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
  }

  // Ids count secondary buffers from 1 in the order they were made; the primary has none. An id
  // out of range throws through at().
  static std::vector<uint8_t> Tap(int id) { return DsBufferRecords().at(size_t(id - 1)).tap; }

  // The play position is in bytes, not frames.
  static DWORD Cursor(IDirectSoundBuffer* buffer) {
    DWORD play = 0, write = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }

  IDirectSound* device_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

// Values wrap after 255. The rising bytes make a skipped, repeated or misplaced byte visible in a
// tap.
std::vector<uint8_t> Ramp(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(start + i);
  return v;
}

// Each refused case departs from the good one in a single respect. With 4 bytes a frame, 4002
// splits one; the 24-bit case uses 4002 because its frames have 6 bytes, so the length is whole
// and the depth alone is at fault.
TEST_F(DirectSoundTest, BufferDescriptionsAreChecked) {
  WAVEFORMATEX good = Pcm(16, 2, 44100);
  WAVEFORMATEX adpcm = good;
  adpcm.wFormatTag = 2;
  WAVEFORMATEX bits24 = Pcm(24, 2, 44100);
  struct Case {
    const char* name;
    DSBUFFERDESC desc;
    HRESULT result;
  };
  const Case cases[] = {
      {"good", {20, 0x100E0, 4000, 0, &good}, DS_OK},
      {"static", {20, 0x100E2, 4, 0, &good}, DS_OK},
      {"size field too small", {16, 0x100E0, 4000, 0, &good}, DSERR_INVALIDPARAM},
      {"no format", {20, 0x100E0, 4000, 0, nullptr}, DSERR_INVALIDPARAM},
      {"no bytes", {20, 0x100E0, 0, 0, &good}, DSERR_INVALIDPARAM},
      {"split frame", {20, 0x100E0, 4002, 0, &good}, DSERR_INVALIDPARAM},
      {"not PCM", {20, 0x100E0, 4000, 0, &adpcm}, DSERR_INVALIDPARAM},
      {"24 bits", {20, 0x100E0, 4002, 0, &bits24}, DSERR_INVALIDPARAM},
      {"primary with a format", {20, 0x1, 0, 0, &good}, DSERR_INVALIDPARAM},
  };
  for (const auto& c : cases) {
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&c.desc, &buffer, nullptr), c.result) << c.name;
    if (buffer) buffer->Release();
  }
  // The good and the static buffer are recorded and stay so after release. Refused ones and the
  // primary leave no record.
  EXPECT_EQ(DsBufferRecords().size(), 2u);
  IDirectSound* other = nullptr;
  // The first argument names a device, and anything but null is refused, so the address of some
  // other object will do.
  EXPECT_EQ(DirectSoundCreate(&good, &other, nullptr), DSERR_INVALIDPARAM);
}

// Any call can be made to fail, counted per kind of call.
TEST_F(DirectSoundTest, CallsFailOnRequest) {
  auto* buffer = Make(Pcm(8, 1, 22050), Ramp(100));
  // The second call from here on fails, once. A failed call must also have no effect: -200 is
  // missing from the recorded volumes.
  SetDsCallFailure(DsCall::SetVolume, 2);
  EXPECT_EQ(buffer->SetVolume(-100), DS_OK);
  EXPECT_EQ(buffer->SetVolume(-200), DSERR_GENERIC);
  EXPECT_EQ(buffer->SetVolume(-300), DS_OK);
  EXPECT_EQ(DsBufferRecords()[0].volumes, (std::vector<LONG>{-100, -300}));

  SetDsCallFailure(DsCall::Create, 1);
  IDirectSound* other = nullptr;
  EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_OUTOFMEMORY);
  // Starting with the first call, two in a row fail, and the third goes through.
  SetDsCallFailure(DsCall::CreateSoundBuffer, 1, 2);
  DSBUFFERDESC desc{20, 0x11, 0, 0, nullptr};
  IDirectSoundBuffer* p = nullptr;
  EXPECT_EQ(device_->CreateSoundBuffer(&desc, &p, nullptr), DSERR_OUTOFMEMORY);
  EXPECT_EQ(device_->CreateSoundBuffer(&desc, &p, nullptr), DSERR_OUTOFMEMORY);
  desc.dwFlags = 0x1;
  EXPECT_EQ(device_->CreateSoundBuffer(&desc, &p, nullptr), DS_OK);
  p->Release();
}

// A lock across the end comes in two parts; the bytes reach the buffer at
// Unlock.
TEST_F(DirectSoundTest, LockWrapsAndWritesAtUnlock) {
  auto* buffer = Make(Pcm(8, 1, 22050), std::vector<uint8_t>(10, 128));
  void *p1, *p2;
  DWORD n1, n2;
  // Six bytes from offset 7 of a 10-byte buffer split into 7 to 9 and 0 to 2.
  ASSERT_EQ(buffer->Lock(7, 6, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 3u);
  EXPECT_EQ(n2, 3u);
  std::memset(p1, 1, n1);
  std::memset(p2, 2, n2);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Playing while the lock is held must give the old bytes. No mix rate is set here; ten steps
  // passing ten bytes rely on the default matching the buffer's 22050.
  DsMixerStep(10);
  EXPECT_EQ(Tap(1), std::vector<uint8_t>(10, 128));
  ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
  DsMixerStep(10);
  const auto tap = Tap(1);
  // The cursor is back at 0, so the second part of the lock, the 2s, comes first and the 1s come
  // at the end.
  EXPECT_EQ(std::vector<uint8_t>(tap.begin() + 10, tap.end()),
            (std::vector<uint8_t>{2, 2, 2, 128, 128, 128, 128, 1, 1, 1}));
  // An offset equal to the size is already outside, and a length may not exceed the whole buffer.
  EXPECT_EQ(buffer->Lock(10, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 11, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  uint8_t elsewhere = 0;
  // Unlock accepts pointers that came from Lock, not just any address.
  EXPECT_EQ(buffer->Unlock(&elsewhere, 1, nullptr, 0), DSERR_INVALIDPARAM);
}

// The tap holds exactly the bytes the cursor passed: once for a one-shot
// buffer, which then stops, and around again for a looping one.
TEST_F(DirectSoundTest, TapsFollowThePlayCursor) {
  SetMixRate(22050);
  const auto bytes = Ramp(40);
  // Both formats have 2 bytes a frame, so 40 bytes are 20 frames in each and the cursors can be
  // compared directly.
  auto* once = Make(Pcm(16, 1, 22050), bytes);
  auto* loop = Make(Pcm(8, 2, 22050), bytes);
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DsMixerStep(5);
  EXPECT_EQ(Cursor(once), 10u);
  EXPECT_EQ(Tap(1), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10));
  // After 30 frames in all, the one-shot buffer has ended at 20, while the looping one has passed
  // 60 bytes: 40 and then 20 again.
  DsMixerStep(25);
  EXPECT_EQ(Tap(1), bytes);
  DWORD status = 0;
  once->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  loop->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  auto expected = bytes;
  expected.insert(expected.end(), bytes.begin(), bytes.begin() + 20);
  EXPECT_EQ(Tap(2), expected);
  EXPECT_EQ(Cursor(loop), 20u);

  ASSERT_EQ(loop->Stop(), DS_OK);
  ASSERT_EQ(loop->SetCurrentPosition(6), DS_OK);
  // A stopped buffer neither moves nor adds to its tap, and the position set while stopped is
  // kept.
  DsMixerStep(3);
  EXPECT_EQ(Tap(2).size(), 60u);
  EXPECT_EQ(Cursor(loop), 6u);
}

// Cursors move by the buffer's frequency in 16.16 steps of the mix rate.
TEST_F(DirectSoundTest, CursorsMoveByFrequency) {
  SetMixRate(22050);
  auto* half = Make(Pcm(8, 1, 11025), Ramp(200));
  auto* fast = Make(Pcm(8, 1, 22050), Ramp(200));
  auto* odd = Make(Pcm(8, 1, 8000), Ramp(200));
  // At 44100 against a mix of 22050 the cursor moves two frames a step. The tap still holds all 16
  // bytes passed in 8 steps, including those between the mixed samples.
  ASSERT_EQ(fast->SetFrequency(44100), DS_OK);
  for (auto* b : {half, fast, odd}) b->Play(0, 0, DSBPLAY_LOOPING);
  DsMixerStep(8);
  EXPECT_EQ(Cursor(half), 4u);
  EXPECT_EQ(Cursor(fast), 16u);
  EXPECT_EQ(Tap(2), Ramp(16));
  DsMixerStep(22050 - 8);
  // 8000 << 16 / 22050 truncates: 7999 frames after a second of the mix.
  EXPECT_EQ(Cursor(odd), 7999u % 200u);
  EXPECT_EQ(Tap(3).size(), 7999u);
  ASSERT_EQ(fast->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  // The original frequency is recorded as the 0 that was passed, not as the rate it stands for.
  EXPECT_EQ(DsBufferRecords()[1].frequencies, (std::vector<DWORD>{44100, 0}));
  // The accepted range is 100 to 100000, and both values lie one outside it.
  EXPECT_EQ(fast->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(fast->SetFrequency(100001), DSERR_INVALIDPARAM);
}

// Skips the 44-byte header and reads one little-endian sample, with 4 bytes to a stereo frame.
// Frame 1, right channel, is at 44 + 4 + 2 = 50.
int16_t MixSample(const std::vector<uint8_t>& wav, size_t frame, int channel) {
  const size_t at = 44 + frame * 4 + size_t(channel) * 2;
  return int16_t(uint16_t(wav[at] | wav[at + 1] << 8));
}

// The mix: volume and pan as integer gains, a saturating sum, 8-bit samples
// centred; written as a 16-bit stereo WAV at the mix rate.
TEST_F(DirectSoundTest, MixAppliesGainsAndSaturates) {
  SetMixRate(11025);
  // Eight equal mono frames, so the sample mixed does not depend on where the cursor stands.
  auto sixteen = [](int16_t v) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 8; ++i) {
      b.push_back(uint8_t(uint16_t(v)));
      b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return b;
  };
  auto* a = Make(Pcm(16, 1, 11025), sixteen(30000));
  auto* b = Make(Pcm(16, 1, 11025), sixteen(30000));
  auto* c = Make(Pcm(8, 1, 11025), std::vector<uint8_t>(8, 0));
  a->Play(0, 0, DSBPLAY_LOOPING);
  // Each single step adds one frame to the WAV, so the five steps here become frames 0 to 4 in the
  // checks below, each with the settings made before it.
  DsMixerStep(1);
  // Volume is in hundredths of a decibel, and -6.02 dB is a factor of about 0.5. The check for
  // 15000 allows a margin of 20 because the gain is rounded.
  ASSERT_EQ(a->SetVolume(-602), DS_OK);  // half
  ASSERT_EQ(a->SetPan(DSBPAN_RIGHT), DS_OK);
  DsMixerStep(1);
  b->Play(0, 0, DSBPLAY_LOOPING);
  ASSERT_EQ(a->SetVolume(0), DS_OK);
  ASSERT_EQ(a->SetPan(0), DS_OK);
  DsMixerStep(1);
  c->Play(0, 0, DSBPLAY_LOOPING);
  ASSERT_EQ(c->SetVolume(DSBVOLUME_MIN), DS_OK);
  DsMixerStep(1);
  ASSERT_EQ(c->SetVolume(0), DS_OK);
  a->Stop();
  b->Stop();
  DsMixerStep(1);

  const auto wav = DsMixWav();
  ASSERT_EQ(wav.size(), 44u + 5 * 4);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(wav[22], 2);                                     // channels
  EXPECT_EQ(wav[24] | wav[25] << 8, 11025);                  // rate
  EXPECT_EQ(wav[34], 16);                                    // bits
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(MixSample(wav, 0, 0), 30000);
  EXPECT_EQ(MixSample(wav, 1, 0), 0);  // panned right: left silent
  EXPECT_NEAR(MixSample(wav, 1, 1), 15000, 20);
  // 30000 + 30000 is 60000, which must be held at 32767 and not wrap to a negative sample.
  EXPECT_EQ(MixSample(wav, 2, 0), 32767);  // saturated
  EXPECT_EQ(MixSample(wav, 3, 1), 32767);  // silenced 8-bit buffer adds nothing
  // An 8-bit 0 lies 128 below the centre, and -128 * 256 is -32768.
  EXPECT_EQ(MixSample(wav, 4, 0), -32768);  // 8-bit 0 alone
  // Volume can only be lowered from 0, and pan ends at -10000.
  EXPECT_EQ(a->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(a->SetPan(-10001), DSERR_INVALIDPARAM);
}

// Stereo buffers keep their channels apart: left samples go left, right
// samples right, at 16 and 8 bits, and pan scales each side on its own.
TEST_F(DirectSoundTest, StereoBuffersMixEachChannelToItsSide) {
  SetMixRate(11025);
  std::vector<uint8_t> sixteen;
  for (int i = 0; i < 8; ++i)
    for (int16_t v : {int16_t(1000), int16_t(-2000)})
      sixteen.insert(sixteen.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
  std::vector<uint8_t> eight;
  for (int i = 0; i < 8; ++i) eight.insert(eight.end(), {0x90, 0x60});  // +16 and -32, centred on 128
  auto* a = Make(Pcm(16, 2, 11025), sixteen);
  auto* b = Make(Pcm(8, 2, 11025), eight);
  a->Play(0, 0, DSBPLAY_LOOPING);
  DsMixerStep(1);
  // Panning to one side silences the other and leaves its own at full strength, so the right
  // sample stays at -2000.
  ASSERT_EQ(a->SetPan(DSBPAN_RIGHT), DS_OK);
  DsMixerStep(1);
  ASSERT_EQ(a->SetPan(DSBPAN_LEFT), DS_OK);
  DsMixerStep(1);
  ASSERT_EQ(a->SetPan(0), DS_OK);
  b->Play(0, 0, DSBPLAY_LOOPING);
  DsMixerStep(1);
  a->Stop();
  DsMixerStep(1);

  const auto wav = DsMixWav();
  ASSERT_EQ(wav.size(), 44u + 5 * 4);
  // One row for each step, left then right. The 8-bit samples scale by 256: 16 becomes 4096 and
  // -32 becomes -8192, which add to the 16-bit ones in the fourth row.
  const int16_t expected[5][2] = {
      {1000, -2000}, {0, -2000}, {1000, 0}, {1000 + 4096, -2000 - 8192}, {4096, -8192},
  };
  for (size_t frame = 0; frame < 5; ++frame)
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_EQ(MixSample(wav, frame, channel), expected[frame][channel])
          << "frame " << frame << ", channel " << channel;
}

// A one-shot buffer of n frames stops on the step that passes its last frame:
// it is mixed n times, never once more, and its cursor goes back to 0.
TEST_F(DirectSoundTest, AOneShotBufferStopsWithItsLastFrame) {
  SetMixRate(11025);
  std::vector<uint8_t> frames;
  for (int16_t v : {100, 200, 300, 400}) frames.insert(frames.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
  auto* once = Make(Pcm(16, 1, 11025), frames);
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  // Three of the four frames are played, so the buffer must still report playing; the next step
  // ends it.
  DsMixerStep(3);
  DWORD status = 0;
  once->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  DsMixerStep(1);
  once->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Cursor(once), 0u);
  // A step after the end writes a silent frame. A repeat of the last frame would show 400 here,
  // and a restart 100.
  DsMixerStep(1);
  const auto wav = DsMixWav();
  ASSERT_EQ(wav.size(), 44u + 5 * 4);
  for (size_t frame = 0; frame < 5; ++frame)
    EXPECT_EQ(MixSample(wav, frame, 0), frame < 4 ? int16_t(100 * (frame + 1)) : 0) << "frame " << frame;
}

// A lost buffer stops and refuses Lock and Play until restored; the restored
// buffer is zero-filled.
TEST_F(DirectSoundTest, LostBuffersNeedRestoring) {
  auto* buffer = Make(Pcm(8, 1, 22050), Ramp(20, 1));
  buffer->Play(0, 0, DSBPLAY_LOOPING);
  // Buffers are named by id, as in Tap. No buffer 7 exists, so that call must report false.
  ASSERT_TRUE(MarkDsBufferLost(1));
  EXPECT_FALSE(MarkDsBufferLost(7));
  DWORD status = 0;
  buffer->GetStatus(&status);
  // The playing and looping bits are gone as well, since losing the buffer stops it.
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(buffer->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
  DsMixerStep(5);
  EXPECT_TRUE(Tap(1).empty());
  ASSERT_EQ(buffer->Restore(), DS_OK);
  // Restore does not resume playback, so Play is called again. The tap then shows zeros in place
  // of the ramp that began with 1: the old contents are not brought back.
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DsMixerStep(3);
  EXPECT_EQ(Tap(1), std::vector<uint8_t>(3, 0));
}

// Without manual mode a thread mixes; releasing the last device stops it.
TEST(DirectSoundThreadTest, ThreadAdvancesCursors) {
  // No fixture is used here, so the test clears the state itself, at the start and at the end, and
  // manual mode stays off.
  ResetDirectSound();
  IDirectSound* device = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
  WAVEFORMATEX format = Pcm(8, 1, 22050);
  DSBUFFERDESC desc{20, 0x100E0, 22050, 0, &format};
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD play = 0;
  // However slow the machine, the mixer thread moves the cursor in the end.
  while (play == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The write position may be left out by passing null.
    buffer->GetCurrentPosition(&play, nullptr);
  }
  buffer->Release();
  // The buffer has been released already, and the device's count must come down to 0 for its
  // thread to stop.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(DsLiveDeviceCount(), 0);
  ResetDirectSound();
}

}  // namespace
}  // namespace platform
