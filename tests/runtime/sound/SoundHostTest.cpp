// A host plays a WAV file through the ordinals with the wav.sft plug-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "InTempDir.h"
#include "KorvexHost.h"
#include "PcmTestSupport.h"
#include "ScriptedSoundDevices.h"
#include "platform/mmtimer/MmTimer.h"
#include "platform/sound/DirectSound.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/sound/CSoundFilterMgr.h"

namespace {

namespace fs = std::filesystem;

// The host reaches the objects' virtual operations and fields as a host
// application does, without the type information of the library's classes
// (which the sanitizer's type check would want).
#define NO_TYPE_CHECK __attribute__((no_sanitize("vptr")))
NO_TYPE_CHECK int32_t Play(CSound* sound) { return sound->Play(); }
NO_TYPE_CHECK int32_t IsPlaying(CSound* sound) { return sound->IsPlaying(); }
NO_TYPE_CHECK int32_t Open(CSoundManager* manager) { return manager->Open(nullptr); }
NO_TYPE_CHECK CSoundAPI* Api(CSoundManager* manager) { return manager->api; }
NO_TYPE_CHECK void Delete(CSoundManager* manager) { manager->Delete(); }
NO_TYPE_CHECK void Delete(CSoundFilterMgr* filters) { filters->Delete(); }
// The export hands out a CInputBufFile, but Delete is called through CInputFile, the type the load
// function also takes.
NO_TYPE_CHECK void Delete(CInputBufFile* file) { reinterpret_cast<CInputFile*>(file)->Delete(); }

// Gives each test a loaded host, scripted sound devices and an empty folder. The folder is
// optional so that SetUp can make it and TearDown remove it. If the host fails to load, SetUp
// stops before making one, and resetting the empty optional in TearDown does nothing.
class SoundHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.loaded());
    korvex::test::ScriptSoundDevices();
    dir = folder_.emplace().path();
  }
  void TearDown() override {
    folder_.reset();
    korvex::test::ResetSoundDevices();
  }

  KorvexHost host;
  std::optional<TempFolder> folder_;
  fs::path dir;
};

TEST_F(SoundHostTest, PlaysAWavFileThroughThePlugIn) {
  // Three seconds of 44100 frames at 4 bytes are 529200 bytes, more than a streaming buffer holds,
  // so the plug-in has to be read again during play.
  const auto raw = korvex::test::SeededBytes(3 * 44100 * 4, 31);  // streamed
  const std::string raw_path = (dir / "in.raw").string(), wav_path = (dir / "song.wav").string();
  std::ofstream(raw_path, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
  // Raw data has no header, so the options must describe it exactly; the sample comparison at the
  // end depends on it. The sox program must be installed for this test.
  ASSERT_EQ(std::system(("sox -V1 -t raw -r 44100 -e signed-integer -b 16 -c 2 " + raw_path + " " + wav_path).c_str()), 0);

  auto create_mgr = host.Get<decltype(korvex_ord_795)>(795);
  auto load_filters = host.Get<decltype(korvex_ord_592)>(592);
  auto free_filters = host.Get<decltype(korvex_ord_457)>(457);
  auto create_manager = host.Get<decltype(korvex_ord_389)>(389);
  auto open_manager = host.Get<decltype(korvex_ord_593)>(593);
  auto get_filter_mgr = host.Get<decltype(korvex_ord_510)>(510);
  auto load_sound = host.Get<decltype(korvex_ord_388)>(388);
  auto new_file = host.Get<decltype(korvex_ord_637)>(637);
  auto open_file = host.Get<decltype(korvex_ord_364)>(364);
  auto length_ms = host.Get<decltype(korvex_ord_495)>(495);
  auto is_ended = host.Get<decltype(korvex_ord_605)>(605);
  auto release = host.Get<decltype(korvex_ord_399)>(399);
  ASSERT_TRUE(create_mgr && load_filters && free_filters && create_manager && open_manager && get_filter_mgr &&
              load_sound && new_file && open_file && length_ms && is_ended && release);

  EXPECT_EQ(create_manager(nullptr), nullptr);  // no output before plug-ins load
  CSoundFilterMgr* filters = create_mgr();
  ASSERT_NE(filters, nullptr);
  load_filters(filters, WAV_PLUGIN_DIR, 0);
  CSoundManager* manager = create_manager(nullptr);
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(open_manager(manager, nullptr), 1);
  EXPECT_EQ(get_filter_mgr(manager), filters);

  // Not a WAV file: no plug-in reads it.
  CInputBufFile* text = new_file();
  ASSERT_EQ(open_file(text, raw_path.c_str()), 0u);
  // The failed load leaves the file with the test, which deletes it below. After the successful
  // load further down, the file belongs to the sound.
  EXPECT_EQ(load_sound(manager, reinterpret_cast<CInputFile*>(text), 1, 0), nullptr);

  CInputBufFile* file = new_file();
  ASSERT_EQ(open_file(file, wav_path.c_str()), 0u);
  CSound* sound = load_sound(manager, reinterpret_cast<CInputFile*>(file), 1, 0);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(length_ms(sound), 3000u);
  ASSERT_EQ(Play(sound), 1);
  // A step of 2205 frames is 50 ms, so 60 steps cover the data and a few more let the sound notice
  // its end. The mixer moves before the timer fires, so each tick sees the new cursor. The limit
  // of 200 makes a sound that never stops fail the test instead of hanging it.
  for (int tick = 0; tick < 200 && IsPlaying(sound); ++tick) {
    platform::DsMixerStep(2205);
    platform::FireTimerTicks();
  }
  EXPECT_EQ(is_ended(sound), 1);
  const auto tap = platform::DsBufferRecords().at(0).tap;
  // Silence may follow the data before the buffer stops, so the tap can be longer. It must not be
  // shorter, because the comparison below reads raw.size() bytes from it.
  ASSERT_GE(tap.size(), raw.size());
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), tap.begin()));
  release(sound);  // and the file it owns
  Delete(text);
  Delete(manager);
  free_filters(filters);
  // The filter manager object still exists here; it is its loaded state that keeps the output
  // available.
  EXPECT_EQ(create_manager(nullptr), nullptr);
  Delete(filters);
}

// The output lives from the first manager's load to the last one's free;
// loading twice or freeing unloaded counts nothing.
TEST_F(SoundHostTest, OutputLifetimeCountsEachManagerOnce) {
  auto create_mgr = host.Get<decltype(korvex_ord_795)>(795);
  auto load_filters = host.Get<decltype(korvex_ord_592)>(592);
  auto free_filters = host.Get<decltype(korvex_ord_457)>(457);
  auto create_manager = host.Get<decltype(korvex_ord_389)>(389);
  auto get_filter_mgr = host.Get<decltype(korvex_ord_510)>(510);
  ASSERT_TRUE(create_mgr && load_filters && free_filters && create_manager && get_filter_mgr);
  CSoundFilterMgr* first = create_mgr();
  CSoundFilterMgr* second = create_mgr();
  CSoundFilterMgr* never_loaded = create_mgr();
  load_filters(first, WAV_PLUGIN_DIR, 0);
  CSoundManager* early = create_manager(nullptr);
  ASSERT_NE(early, nullptr);
  ASSERT_EQ(Open(early), 1);
  EXPECT_EQ(platform::DsLiveDeviceCount(), 1);
  load_filters(first, WAV_PLUGIN_DIR, 0);  // the same output goes on
  EXPECT_EQ(platform::DsLiveDeviceCount(), 1);
  load_filters(second, WAV_PLUGIN_DIR, 0);
  // Two managers are loaded at this point, so freeing this one must leave two. Freeing `first`
  // then leaves one, although it was loaded twice.
  free_filters(never_loaded);
  free_filters(first);
  CSoundManager* manager = create_manager(nullptr);
  ASSERT_NE(manager, nullptr);  // the second still holds the output
  // The same API as before means the output was kept through these calls and not closed and made
  // again.
  EXPECT_EQ(Api(manager), Api(early));
  // With `first` freed, a new manager gets its filters from the one still loaded.
  EXPECT_EQ(get_filter_mgr(manager), second);
  Delete(manager);
  Delete(early);
  free_filters(second);
  // A second count for the repeated load of `first` would keep the output alive here, and this
  // would not be null.
  EXPECT_EQ(create_manager(nullptr), nullptr);
  for (auto* m : {first, second, never_loaded}) Delete(m);
}

}  // namespace
