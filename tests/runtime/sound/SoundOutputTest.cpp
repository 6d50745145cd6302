// Sound output through the emulated device with manual ticks and mixer steps:
// what each buffer's play cursor passed must be the sound's bytes exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/mmtimer/MmTimer.h"
#include "platform/sound/DirectSound.h"
#include "runtime/sound/DSSound.h"
#include "tests/runtime/sound/PcmTestSupport.h"

namespace {

using korvex::test::MakeFormat;
using korvex::test::MemoryReader;
using korvex::test::SeededBytes;
using platform::DsBufferRecords;

constexpr uint32_t kTickFrames44k = 2205;  // 50 ms at 44100 Hz

class SoundOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::ResetDirectSound();
    platform::SetDsManualMode(true);
    platform::SetDsCapture(true);
    platform::SetTimerManualMode(true);
    api = static_cast<CDSSoundAPI*>(CreateDSSoundAPI(nullptr));
    manager = static_cast<CDSSoundManager*>(api->CreateManager(nullptr));
    ASSERT_EQ(manager->Open(nullptr), 1);
  }
  void TearDown() override {
    if (manager) manager->Delete();
    if (api) api->Delete();
    EXPECT_EQ(platform::LiveTimerCount(), 0);
    EXPECT_EQ(platform::DsLiveDeviceCount(), 0);
    platform::ResetTimerHooks();
    platform::ResetDirectSound();
  }

  CDSSound* Load(std::vector<uint8_t> data, int bits, int channels, uint32_t rate,
                 uint32_t flags = 0) {
    readers.push_back(std::make_unique<MemoryReader>(std::move(data), MakeFormat(bits, channels, rate)));
    MemoryReader* reader = readers.back().get();
    reader->SetOutputFormat(reader->GetSourceFormat());
    return static_cast<CDSSound*>(manager->LoadSoundWithReader(reader, nullptr, 0, flags));
  }

  // Mixer steps of one tick each, each followed by the tick, until the sound
  // stops; answers the ticks run.
  static int PlayOut(CSound* sound, uint32_t tick_frames, int limit = 1000) {
    int ticks = 0;
    while (sound->IsPlaying() && ticks < limit) {
      platform::DsMixerStep(tick_frames);
      platform::FireTimerTicks();
      ++ticks;
    }
    return ticks;
  }

  static platform::DsBufferRecord Record(int id) { return DsBufferRecords().at(size_t(id - 1)); }
  static platform::DsBufferRecord LastRecord() { return DsBufferRecords().back(); }

  CDSSoundAPI* api = nullptr;
  CDSSoundManager* manager = nullptr;
  std::vector<std::unique_ptr<MemoryReader>> readers;
};

// The tap is the data, then only silence: what the cursor passes between the
// data's end and the tick that stops the buffer.
void ExpectDataThenSilence(const std::vector<uint8_t>& tap, const std::vector<uint8_t>& data,
                           uint8_t silence, size_t most_silence) {
  ASSERT_GE(tap.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), tap.begin())) << "data differs";
  const size_t tail = tap.size() - data.size();
  EXPECT_LE(tail, most_silence);
  EXPECT_EQ(std::count(tap.begin() + long(data.size()), tap.end(), silence), long(tail));
}

TEST_F(SoundOutputTest, StaticOrStreamedBySizeAndLoopCount) {
  struct Case {
    const char* name;
    uint32_t seconds_x10;
    uint32_t flags;
    uint32_t loop_count;
    bool is_static;
    uint32_t buffer_bytes;
  };
  const Case cases[] = {
      {"2 s", 20, 0, 0, true, 352800},
      {"3 s", 30, 0, 0, false, 211680},
      {"2 s with the stream flag", 20, 1, 0, false, 211680},
      {"2 s looping twice", 20, 0, 2, false, 211680},
  };
  for (const auto& c : cases) {
    CDSSound* sound = Load(std::vector<uint8_t>(c.seconds_x10 * 17640), 16, 2, 44100, c.flags);
    ASSERT_NE(sound, nullptr) << c.name;
    if (c.loop_count) sound->SetLoop(1, c.loop_count);
    ASSERT_EQ(sound->Play(), 1) << c.name;
    EXPECT_EQ(sound->is_static, int32_t(c.is_static)) << c.name;
    const auto record = LastRecord();
    EXPECT_EQ(record.bytes, c.buffer_bytes) << c.name;
    EXPECT_EQ(record.flags, c.is_static ? 0x100E2u : 0x100E0u) << c.name;
    sound->Release();
  }
  EXPECT_EQ(manager->GetSoundCount(), 0);
}

TEST_F(SoundOutputTest, StaticSoundPlaysItsBytesOnceAndEnds) {
  const auto data = SeededBytes(2 * 44100 * 4, 7);
  CDSSound* sound = Load(data, 16, 2, 44100);
  ASSERT_EQ(sound->Play(), 1);
  EXPECT_EQ(platform::DsPrimaryFormat().nSamplesPerSec, 44100u);
  EXPECT_EQ(platform::LiveTimerCount(), 0);  // static sounds need no refills
  platform::DsMixerStep(4410);
  EXPECT_EQ(sound->GetPositionMs(), 100u);
  EXPECT_EQ(sound->IsEnded(), 0);
  PlayOut(sound, kTickFrames44k);
  EXPECT_EQ(Record(1).tap, data);
  EXPECT_EQ(sound->IsEnded(), 1);
  EXPECT_EQ(sound->GetLengthMs(), 2000u);
}

TEST_F(SoundOutputTest, StreamedSoundIsRefilledToTheLastByte) {
  const auto data = SeededBytes(3 * 44100 * 4, 11);
  CDSSound* sound = Load(data, 16, 2, 44100);
  ASSERT_EQ(sound->Play(), 1);
  EXPECT_EQ(platform::LiveTimerCount(), 1);
  const int ticks = PlayOut(sound, kTickFrames44k);
  ExpectDataThenSilence(Record(1).tap, data, 0, kTickFrames44k * 4);  // exactly one tick
  // 60 ticks take the cursor over the data; the next one finds it used up.
  EXPECT_EQ(ticks, 61);
  EXPECT_EQ(sound->IsEnded(), 1);
  EXPECT_EQ(sound->GetPosition(), data.size());
  // The timer stops once nothing plays.
  manager->StopTimerIfIdle();
  EXPECT_EQ(platform::LiveTimerCount(), 0);
  EXPECT_EQ(api->timer_running, 0);
}

// Long gaps between ticks, then short ones once the data has run out: the
// last refill's data still plays whole before the buffer stops.
TEST_F(SoundOutputTest, UnevenTicksLoseNoData) {
  const auto data = SeededBytes(30000, 6);
  CDSSound* sound = Load(data, 8, 1, 22050, 1);
  ASSERT_EQ(sound->Play(), 1);
  for (int step = 0; sound->IsPlaying() && step < 5000; ++step) {
    platform::DsMixerStep(sound->end_reached ? 10 : 3000);
    platform::FireTimerTicks();
  }
  ExpectDataThenSilence(Record(1).tap, data, 128, 3000);
}

// On the manual process clock alone (no manual timer or mixer) the timer
// and the mixer move together: the streamed sound plays whole and ends.
TEST_F(SoundOutputTest, PlaysOnTheManualClock) {
  manager->Delete();
  api->Delete();
  platform::ResetDirectSound();
  platform::ResetTimerHooks();
  platform::SetDsCapture(true);
  platform::SetManualClock(0);
  api = static_cast<CDSSoundAPI*>(CreateDSSoundAPI(nullptr));
  manager = static_cast<CDSSoundManager*>(api->CreateManager(nullptr));
  ASSERT_EQ(manager->Open(nullptr), 1);
  const auto data = SeededBytes(3 * 44100 * 4, 12);
  CDSSound* sound = Load(data, 16, 2, 44100);
  ASSERT_EQ(sound->Play(), 1);
  int ms = 0;
  for (; sound->IsPlaying() && ms < 10000; ms += 10) platform::AdvanceClock(10);
  platform::ResetClock();
  EXPECT_EQ(ms, 3050);
  ExpectDataThenSilence(Record(1).tap, data, 0, kTickFrames44k * 4);
}

// A sound of one second looping twice: both passes, then bytes of 128.
TEST_F(SoundOutputTest, LoopCountTwoPlaysTwiceThenSilence) {
  const auto data = SeededBytes(22050, 3);
  CDSSound* sound = Load(data, 8, 1, 22050);
  sound->SetLoop(1, 2);
  EXPECT_EQ(sound->IsLooping(), 1);
  ASSERT_EQ(sound->Play(), 1);
  std::vector<uint8_t> twice = data;
  twice.insert(twice.end(), data.begin(), data.end());
  // The data runs out inside tick 41; tick 42 finds the end offset used up.
  EXPECT_EQ(PlayOut(sound, 1102), 42);
  ExpectDataThenSilence(Record(1).tap, twice, 128, 2 * 1102);
  EXPECT_EQ(sound->IsEnded(), 1);
}

// A lost buffer is restored at the next tick, a third of it refilled and
// played again.
TEST_F(SoundOutputTest, LostBufferIsRestoredAndRefilledByAThird) {
  const auto data = SeededBytes(3 * 44100 * 4, 5);
  CDSSound* sound = Load(data, 16, 2, 44100);
  ASSERT_EQ(sound->Play(), 1);
  platform::DsMixerStep(kTickFrames44k);
  platform::FireTimerTicks();
  MemoryReader* reader = readers.back().get();
  const uint32_t before = reader->reads;
  ASSERT_TRUE(platform::MarkDsBufferLost(1));
  platform::FireTimerTicks();
  EXPECT_EQ(reader->reads, before + 1);
  EXPECT_EQ(reader->largest_read, 211680u);
  platform::DWORD status = 0;
  ASSERT_EQ(sound->holder.GetStatus(&status), platform::DS_OK);
  EXPECT_EQ(status & (platform::DSBSTATUS_PLAYING | platform::DSBSTATUS_BUFFERLOST),
            platform::DSBSTATUS_PLAYING);
  EXPECT_EQ(sound->write_cursor, 211680u / 3);
  // A failed restore leaves the buffer for the next tick.
  ASSERT_TRUE(platform::MarkDsBufferLost(1));
  platform::SetDsCallFailure(platform::DsCall::Restore, 1);
  platform::FireTimerTicks();
  EXPECT_EQ(reader->reads, before + 1);
  platform::FireTimerTicks();
  EXPECT_EQ(reader->reads, before + 2);
}

TEST_F(SoundOutputTest, VolumePanAndFrequencyReachTheBuffer) {
  CDSSound* sound = Load(std::vector<uint8_t>(8000, 128), 8, 1, 22050);
  ASSERT_EQ(sound->Play(), 1);
  struct Case {
    int32_t volume;
    platform::LONG sent;
  };
  for (const Case c : {Case{500, -602}, {1, -6000}, {0, -10000}, {1000, 0}, {-5, -10000}, {2000, 0}})
    EXPECT_EQ(sound->SetVolume(c.volume), 1);
  EXPECT_EQ(Record(1).volumes, (std::vector<platform::LONG>{0, -602, -6000, -10000, 0, -10000, 0}));
  EXPECT_EQ(sound->volume, 1000);
  for (int32_t p : {-1000, 250, 5000}) EXPECT_EQ(sound->SetPan(p), 1);
  EXPECT_EQ(Record(1).pans, (std::vector<platform::LONG>{0, -10000, 2500, 10000}));
  struct Hz {
    int32_t asked;
    uint32_t kept;
  };
  for (const Hz h : {Hz{50, 100}, {200000, 100000}, {0, 22050}, {30000, 30000}}) {
    EXPECT_EQ(sound->SetFrequency(h.asked), 1);
    EXPECT_EQ(sound->GetFrequency(), h.kept) << h.asked;
  }
  EXPECT_EQ(Record(1).frequencies, (std::vector<platform::DWORD>{0, 100, 100000, 0, 30000}));
  // A failing device call answers 0.
  platform::SetDsCallFailure(platform::DsCall::SetPan, 1);
  EXPECT_EQ(sound->SetPan(0), 0);
}

TEST_F(SoundOutputTest, PositionsInMilliseconds) {
  // Ten frames and half of one: the end rounds down to a whole frame.
  CDSSound* sound = Load(std::vector<uint8_t>(42), 16, 2, 1000, 1);
  sound->SetPositionMs(5);
  EXPECT_EQ(sound->GetPosition(), 20u);
  EXPECT_EQ(sound->GetPositionMs(), 5u);
  sound->SetPositionMs(1000000);
  EXPECT_EQ(sound->GetPosition(), 40u);
  // Play starts where the position was set.
  const auto data = SeededBytes(44100 * 4, 9);
  CDSSound* song = Load(data, 16, 2, 44100, 1);
  song->SetPositionMs(500);
  ASSERT_EQ(song->Play(), 1);
  PlayOut(song, kTickFrames44k);
  const std::vector<uint8_t> second_half(data.begin() + 88200, data.end());
  ExpectDataThenSilence(LastRecord().tap, second_half, 0, 2 * kTickFrames44k * 4);
}

TEST_F(SoundOutputTest, PauseResumeAndFailures) {
  CDSSound* sound = Load(SeededBytes(44100 * 4 * 3, 1), 16, 2, 44100);
  EXPECT_EQ(sound->Pause(), 0);  // no buffer yet
  ASSERT_EQ(sound->Play(), 1);
  EXPECT_EQ(sound->Pause(), 1);
  EXPECT_EQ(sound->IsPaused(), 1);
  EXPECT_EQ(manager->IsPlaying(), 1);
  const auto tap = Record(1).tap.size();
  platform::DsMixerStep(100);
  EXPECT_EQ(Record(1).tap.size(), tap);
  EXPECT_EQ(sound->Resume(), 1);
  EXPECT_EQ(sound->Resume(), 0);
  platform::DsMixerStep(100);
  EXPECT_EQ(Record(1).tap.size(), tap + 400);
  sound->Stop(1, 1);
  EXPECT_EQ(manager->IsPlaying(), 0);
  EXPECT_EQ(platform::LiveTimerCount(), 0);

  // No timer: a streamed sound does not play.
  platform::SetTimerCreateFailure(1);
  EXPECT_EQ(sound->Play(), 0);
  // No buffer from the device.
  platform::SetDsCallFailure(platform::DsCall::CreateSoundBuffer, 1);
  EXPECT_EQ(sound->Play(), 0);
  // A static sound whose reader runs short fails to play.
  CDSSound* short_sound = Load(std::vector<uint8_t>(4000), 8, 1, 22050);
  readers.back()->Seek(4000);
  short_sound->start_position = 4000;
  EXPECT_EQ(short_sound->Play(), 0);
  EXPECT_EQ(sound->Play(), 1);
}

// A tick that finds the busy word taken is skipped; the next one runs.
TEST_F(SoundOutputTest, TickWaitsForTheBusyWord) {
  CDSSound* sound = Load(SeededBytes(44100 * 4 * 3, 2), 16, 2, 44100);
  ASSERT_EQ(sound->Play(), 1);
  MemoryReader* reader = readers.back().get();
  platform::DsMixerStep(kTickFrames44k);
  const int reads = reader->reads;
  api->LockUpdates();
  EXPECT_EQ(platform::FireTimerTicks(), 1);
  EXPECT_EQ(reader->reads, reads);
  api->UnlockUpdates();
  platform::FireTimerTicks();
  EXPECT_EQ(reader->reads, reads + 1);
}

// Stopping the timer while another thread keeps firing ticks returns.
TEST_F(SoundOutputTest, StoppingWithATickDueNeverBlocks) {
  for (int round = 0; round < 20; ++round) {
    CDSSound* sound = Load(SeededBytes(44100 * 4 * 3, uint32_t(round)), 16, 2, 44100);
    ASSERT_EQ(sound->Play(), 1);
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done) {
        platform::DsMixerStep(64);
        platform::FireTimerTicks();
      }
    });
    sound->Stop(1, 1);
    done = true;
    ticker.join();
    EXPECT_EQ(platform::LiveTimerCount(), 0);
    sound->Release();
  }
}

TEST_F(SoundOutputTest, ManagersRegisterOnceAndReleaseTheirSounds) {
  EXPECT_EQ(manager->Open(nullptr), 0);
  CSoundManager* second = api->CreateManager(nullptr);
  EXPECT_EQ(api->manager_count, 2);
  ASSERT_EQ(second->Open(nullptr), 1);
  EXPECT_EQ(api->managers.GetUsedCount(), 2);
  readers.push_back(std::make_unique<MemoryReader>(SeededBytes(30000, 4), MakeFormat(16, 2, 44100)));
  readers.back()->SetOutputFormat(readers.back()->GetSourceFormat());
  CSound* sound = second->LoadSoundWithReader(readers.back().get(), nullptr, 0, 1);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(second->GetSoundAt(second->GetFirstSoundIndex()), sound);
  ASSERT_EQ(sound->Play(), 1);
  EXPECT_TRUE(api->AnySoundActive());
  // The device and the primary buffers stay while the first manager lives.
  second->Delete();
  EXPECT_EQ(api->manager_count, 1);
  EXPECT_EQ(api->managers.GetUsedCount(), 1);
  EXPECT_EQ(platform::LiveTimerCount(), 0);
  EXPECT_EQ(api->primary_users, 1);
  EXPECT_NE(api->device, nullptr);
}

// Shutdown stops everything and releases the device until buffer work needs it.
TEST_F(SoundOutputTest, ShutdownAndDeletion) {
  CDSSound* sound = Load(SeededBytes(44100 * 4 * 3, 8), 16, 2, 44100);
  ASSERT_EQ(sound->Play(), 1);
  EXPECT_EQ(platform::LiveTimerCount(), 1);
  api->Shutdown();
  EXPECT_EQ(sound->IsPlaying(), 0);
  EXPECT_EQ(platform::LiveTimerCount(), 0);
  EXPECT_EQ(api->device, nullptr);
  // Buffer work makes the device again on demand.
  EXPECT_EQ(sound->Play(), 1);
  EXPECT_NE(api->device, nullptr);
  sound->Stop(1, 1);
  // An API deleted with its timer running kills the timer first.
  ASSERT_EQ(api->StartTimer(), 1);
  manager->Delete();
  manager = nullptr;
  api->Delete();
  api = nullptr;
  EXPECT_EQ(platform::LiveTimerCount(), 0);
  EXPECT_EQ(platform::FireTimerTicks(), 0);
}

}  // namespace
