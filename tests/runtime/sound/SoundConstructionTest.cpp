// Sound managers and sounds built, copied, assigned and destroyed in memory
// the host supplies, through the exported constructors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InTempDir.h"
#include "KorvexHost.h"
#include "platform/mmtimer/MmTimer.h"
#include "platform/sound/DirectSound.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/sound/CSoundFilterMgr.h"

namespace {

namespace fs = std::filesystem;

// These objects are built behind the exports, so the sanitizer's vptr check would want type
// information the test does not have. The attribute covers only the function that carries it,
// which is why each field read or virtual call goes through one of these small wrappers and not
// straight from a test body.
#define NO_TYPE_CHECK __attribute__((no_sanitize("vptr")))
NO_TYPE_CHECK CSoundAPI* Api(CSoundManager* manager) { return manager->api; }
NO_TYPE_CHECK int32_t ManagerCount(CSoundAPI* api) { return api->manager_count; }
NO_TYPE_CHECK void Delete(CSoundManager* manager) { manager->Delete(); }
NO_TYPE_CHECK void Delete(CSoundFilterMgr* filters) { filters->Delete(); }
NO_TYPE_CHECK void Delete(CInputFile* file) { file->Delete(); }

// One second of 8-bit mono PCM at 8000 Hz.
void WriteWav(const std::string& path) {
  const uint32_t data = 8000;
  // The 44 header bytes are followed by the samples. Unsigned 8-bit PCM is centred on 128, so this
  // fill is one second of silence.
  std::vector<uint8_t> bytes(44 + data, 128);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  std::memcpy(&bytes[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 + 8000 - 8 = 8036, written here as 36 +
  // data.
  put32(4, 36 + data);
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 8000);
  // Bytes per second are rate times channels times bytes per sample, 8000 * 1 * 1. The block size
  // on the next line is 1 for the same reason.
  put32(28, 8000);
  put16(32, 1);
  put16(34, 8);
  std::memcpy(&bytes[36], "data", 4);
  put32(40, data);
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before a test opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(SoundConstructionTest, ManagersAndSoundsInTheHostsMemory) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  platform::ResetDirectSound();
  platform::SetDsManualMode(true);
  platform::SetTimerManualMode(true);
  const TempFolder folder;
  const fs::path& dir = folder.path();
  const std::string wav = (dir / "tone.wav").string();
  WriteWav(wav);

  auto create_mgr = host.Get<decltype(korvex_ord_795)>(795);
  auto load_filters = host.Get<decltype(korvex_ord_592)>(592);
  auto free_filters = host.Get<decltype(korvex_ord_457)>(457);
  auto create_manager = host.Get<decltype(korvex_ord_389)>(389);
  auto open_manager = host.Get<decltype(korvex_ord_593)>(593);
  auto get_filter_mgr = host.Get<decltype(korvex_ord_510)>(510);
  auto sound_count = host.Get<decltype(korvex_ord_567)>(567);
  auto load_sound = host.Get<decltype(korvex_ord_388)>(388);
  auto new_file = host.Get<decltype(korvex_ord_637)>(637);
  auto open_file = host.Get<decltype(korvex_ord_364)>(364);
  auto release = host.Get<decltype(korvex_ord_399)>(399);
  auto length_ms = host.Get<decltype(korvex_ord_495)>(495);
  auto loop_count = host.Get<decltype(korvex_ord_530)>(530);
  auto set_loop = host.Get<decltype(korvex_ord_735)>(735);
  auto is_looping = host.Get<decltype(korvex_ord_606)>(606);
  auto construct_manager = host.Get<decltype(korvex_ord_263)>(263);
  auto copy_manager = host.Get<decltype(korvex_ord_262)>(262);
  auto destroy_manager = host.Get<decltype(korvex_ord_285)>(285);
  auto construct_sound = host.Get<decltype(korvex_ord_256)>(256);
  auto copy_sound = host.Get<decltype(korvex_ord_257)>(257);
  auto destroy_sound = host.Get<decltype(korvex_ord_282)>(282);
  auto assign_sound = host.Get<decltype(korvex_ord_304)>(304);
  // A missing export ends the test here, before there is any object that would need cleaning up.
  ASSERT_TRUE(create_mgr && load_filters && free_filters && create_manager && open_manager && get_filter_mgr &&
              sound_count && load_sound && new_file && open_file && release && length_ms && loop_count && set_loop &&
              is_looping && construct_manager && copy_manager && destroy_manager && construct_sound && copy_sound &&
              destroy_sound && assign_sound);

  // The filters have to load before a manager is asked for: create_manager answers null while no
  // filter manager is loaded.
  CSoundFilterMgr* filters = create_mgr();
  load_filters(filters, WAV_PLUGIN_DIR, 0);
  CSoundManager* made = create_manager(nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(open_manager(made, nullptr), 1);
  CSoundAPI* api = Api(made);
  // Read once `made` exists, so the later checks measure only what the in-place managers add and
  // take away.
  const int32_t managers = ManagerCount(api);
  // Gives a newly opened file at each call. It uses EXPECT because a fatal assertion needs a
  // function that returns void.
  auto open_wav = [&] {
    CInputBufFile* file = new_file();
    EXPECT_EQ(open_file(file, wav.c_str()), 0u);
    return reinterpret_cast<CInputFile*>(file);
  };

  // Managers: each base part counts on the API until destroyed; a copy
  // starts unregistered with a list of its own.
  alignas(CSoundManager) unsigned char first_block[sizeof(CSoundManager)];
  // Raw storage has no destructor of its own, so whatever is constructed in these blocks must be
  // ended with the matching destroy export, exactly once.
  alignas(CSoundManager) unsigned char copy_block[sizeof(CSoundManager)];
  CSoundManager* first = construct_manager(reinterpret_cast<CSoundManager*>(first_block), api, nullptr);
  ASSERT_EQ(first, reinterpret_cast<CSoundManager*>(first_block));
  EXPECT_EQ(ManagerCount(api), managers + 1);
  EXPECT_EQ(open_manager(first, nullptr), 1);
  // The first open registers the manager and answers 1; a second open finds it registered and
  // answers 0.
  EXPECT_EQ(open_manager(first, nullptr), 0);
  EXPECT_EQ(get_filter_mgr(first), filters);
  CInputFile* unread = open_wav();
  EXPECT_EQ(load_sound(first, unread, 1, 0), nullptr);  // a base part makes no sounds
  // A failed load does not take the file, so the caller still has to delete it.
  Delete(unread);
  CSoundManager* copy = copy_manager(reinterpret_cast<CSoundManager*>(copy_block), first);
  ASSERT_EQ(copy, reinterpret_cast<CSoundManager*>(copy_block));
  EXPECT_EQ(ManagerCount(api), managers + 2);
  // The source is already open, so a copied registration would make this answer 0, as the repeated
  // open above did.
  EXPECT_EQ(open_manager(copy, nullptr), 1);
  EXPECT_EQ(sound_count(copy), 0);
  destroy_manager(copy);
  destroy_manager(first);
  // Each destroy takes one off the count: managers + 2, then + 1, then back to the starting value.
  EXPECT_EQ(ManagerCount(api), managers);
  EXPECT_EQ(construct_manager(nullptr, api, nullptr), nullptr);
  // The storage may be offered again because the copy in it was destroyed. A null source builds
  // nothing, so no destroy follows.
  EXPECT_EQ(copy_manager(reinterpret_cast<CSoundManager*>(copy_block), nullptr), nullptr);

  // Sounds: copies and assignments take the settings; the reader and the
  // file stay with the sound that loaded them.
  CSound* loaded = load_sound(made, open_wav(), 1, 0);
  ASSERT_NE(loaded, nullptr);
  // Set before the copy is made, so that the 3 found in the twin, and later in the assigned sound,
  // can only come from this one.
  set_loop(loaded, 1, 3);
  alignas(CSound) unsigned char twin_block[sizeof(CSound)];
  alignas(CSound) unsigned char plain_block[sizeof(CSound)];
  CSound* twin = copy_sound(reinterpret_cast<CSound*>(twin_block), loaded);
  ASSERT_EQ(twin, reinterpret_cast<CSound*>(twin_block));
  EXPECT_EQ(loop_count(twin), 3u);
  EXPECT_EQ(is_looping(twin), 1);
  // With no reader the twin has no data to measure and answers 0, while the loaded sound has 8000
  // bytes at 8000 bytes a second, which is 1000 ms.
  EXPECT_EQ(length_ms(twin), 0u);
  EXPECT_EQ(length_ms(loaded), 1000u);
  CSound* plain = construct_sound(reinterpret_cast<CSound*>(plain_block), made);
  ASSERT_EQ(plain, reinterpret_cast<CSound*>(plain_block));
  // A newly constructed sound has a loop count of 0, which shows that the 3 below arrives through
  // the assignment.
  EXPECT_EQ(loop_count(plain), 0u);
  EXPECT_EQ(assign_sound(plain, loaded), plain);
  EXPECT_EQ(loop_count(plain), 3u);
  EXPECT_EQ(length_ms(plain), 0u);
  destroy_sound(twin);
  destroy_sound(plain);
  // Asked again after both copies are gone: destroying them must leave the reader of the loaded
  // sound usable.
  EXPECT_EQ(length_ms(loaded), 1000u);
  release(loaded);

  // Teardown runs against the order of building: the sound went first, then its manager, then the
  // loaded filters and the object that held them. The platform hooks are reset last, when nothing
  // uses them.
  Delete(made);
  free_filters(filters);
  Delete(filters);
  platform::ResetTimerHooks();
  platform::ResetDirectSound();
}

}  // namespace
