// The music of a context through the ordinals: MIDI files written here play
// on the sequencer emulator, whose end notifications reach a test window that
// answers, as a host does, with StopBankSound(kind 2, id -1).
#include <functional>
#include <string>

#include "SoundBankHost.h"
#include "platform/windows/Window.h"
#include "runtime/core/AppContext.h"

namespace korvex::test {
namespace {

using platform::MCI_CLOSE;
using platform::MCI_PLAY;
using platform::MCI_STATUS;

constexpr uintptr_t kEnd = uintptr_t(-1);

// A format-0 file lasting `ms` milliseconds: 1 ms per tick (division 1000,
// a quarter note of one second).
Bytes Song(uint32_t ms) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8};
  Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x90, 60, 100};
  uint8_t delta[5];
  int n = 0;
  do {
    delta[n++] = uint8_t(ms & 0x7F);
    ms >>= 7;
  } while (ms);
  while (n--) track.push_back(uint8_t(delta[n] | (n ? 0x80 : 0)));
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())});
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

std::function<void()> g_on_end;
int g_ends = 0;

platform::LRESULT NotifyWindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                   platform::LPARAM lparam) {
  if (message == platform::MM_MCINOTIFY && wparam == platform::MCI_NOTIFY_SUCCESSFUL) {
    ++g_ends;
    if (g_on_end) g_on_end();
    return 0;
  }
  return platform::DefWindowProcW(window, message, wparam, lparam);
}

class MusicTest : public SoundBankHost {
 protected:
  void SetUp() override {
    SoundBankHost::SetUp();
    static const bool registered = [] {
      platform::WNDCLASSW wc{};
      wc.lpfnWndProc = NotifyWindowProc;
      wc.lpszClassName = u"MusicNotifyTest";
      return platform::RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window = platform::CreateWindowExW(0, u"MusicNotifyTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_NE(window, nullptr);
    g_ends = 0;
    g_on_end = [this] { KORVEX_ORD(191)(context, 2, kEnd); };
    song = WriteFile("song.mid", Song(1000));
  }
  void TearDown() override {
    g_on_end = nullptr;
    platform::DestroyWindow(window);
    SoundBankHost::TearDown();
  }

  int32_t AddMusic(const std::string& path) {
    return KORVEX_ORD(185)(context, 2, "song", path.c_str(), uint32_t(path.size() + 1));
  }
  int32_t PlayMusic(uintptr_t id, uint32_t flags, int32_t loops = 0) {
    return KORVEX_ORD(190)(nullptr, context, id, window, flags, loops, 0);
  }
  // Moves the sequencers on and lets the window handle what they posted.
  static void Advance(uint32_t ms) {
    platform::AdvanceMciClock(ms);
    platform::PumpMessages();
  }
  bool MusicOpen() { return (KORVEX_ORD(184)(context, 0) & 2) != 0; }

  platform::HWND window = nullptr;
  std::string song;
};

TEST_F(MusicTest, LoopCountsThroughEndNotifications) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t loops;
    int plays;  // 0: until stopped
  };
  const Case cases[] = {
      {"three times", 0x10, 3, 3},
      {"without the loop-count flag: once", 0, 3, 1},
      {"count 0: until stopped", 0x10, 0, 0},
      {"count 1: once", 0x10, 1, 1},
  };
  const int32_t music = AddMusic(song);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ends = 0;
    ASSERT_EQ(PlayMusic(uintptr_t(music), c.flags, c.loops), 0);
    EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(music)), 1);
    const int plays = c.plays ? c.plays : 6;
    for (int i = 1; i <= plays; ++i) {
      Advance(999);
      EXPECT_EQ(g_ends, i - 1);
      Advance(1);
      EXPECT_EQ(g_ends, i);
      EXPECT_EQ(MusicOpen(), c.plays == 0 || i < c.plays) << "after play " << i;
    }
    if (c.plays == 0) KORVEX_ORD(191)(context, 2, uintptr_t(music));
    EXPECT_FALSE(MusicOpen());
    EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
  }
}

TEST_F(MusicTest, PauseAndResume) {
  const int32_t music = AddMusic(song);
  ASSERT_EQ(PlayMusic(uintptr_t(music), 0), 0);
  const MusicState& state = context->music;
  EXPECT_EQ(KORVEX_ORD(198)(context, 2, 77), 77);  // not paused: the id comes back
  Advance(300);
  EXPECT_EQ(KORVEX_ORD(195)(context, 2, 0), 0);
  EXPECT_EQ(state.position, 300u);
  EXPECT_EQ(KORVEX_ORD(205)(context, 0), 2);
  EXPECT_EQ(KORVEX_ORD(205)(context, uintptr_t(music)), 2);
  EXPECT_EQ(KORVEX_ORD(195)(context, 2, 0), intptr_t(state.device));  // already paused
  Advance(5000);
  EXPECT_EQ(g_ends, 0);
  EXPECT_EQ(KORVEX_ORD(198)(context, 2, 0), 0);
  EXPECT_EQ(KORVEX_ORD(205)(context, 0), 0);
  EXPECT_EQ(state.position, 0u);
  Advance(699);
  EXPECT_EQ(g_ends, 0);
  Advance(1);
  EXPECT_EQ(g_ends, 1);

  // No position to be had: the device goes on where it stands.
  ASSERT_EQ(PlayMusic(uintptr_t(music), 0), 0);
  Advance(400);
  platform::SetMciCommandFailure(MCI_STATUS, 1, platform::MCIERR_UNSUPPORTED_FUNCTION);
  EXPECT_EQ(KORVEX_ORD(195)(context, 2, 0), 0);
  EXPECT_EQ(state.position, 0u);
  EXPECT_EQ(KORVEX_ORD(198)(context, 2, 0), 0);
  Advance(599);
  EXPECT_EQ(g_ends, 1);
  Advance(1);
  EXPECT_EQ(g_ends, 2);
  EXPECT_EQ(KORVEX_ORD(195)(context, 2, 0), -1);  // nothing open: the device field
}

TEST_F(MusicTest, RefusalsAndErrors) {
  const int32_t music = AddMusic(song);
  const int32_t other = AddMusic(WriteFile("other.mid", Song(500)));
  ASSERT_EQ(PlayMusic(uintptr_t(music), 0x1), 0);
  EXPECT_EQ(PlayMusic(uintptr_t(other), 0), -1);  // not interruptible
  EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(music)), 1);
  EXPECT_EQ(PlayMusic(uintptr_t(other), 0x2), 0);
  EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(music)), 0);
  EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(other)), 1);
  EXPECT_EQ(platform::MciOpenDeviceCount(), 1);
  EXPECT_EQ(PlayMusic(uintptr_t(music), 0), -1);  // flag 0x2 is kept: bit 1 too refuses
  KORVEX_ORD(191)(context, 2, 0);
  EXPECT_FALSE(MusicOpen());

  const int32_t missing = AddMusic((dir / "none.mid").string());
  EXPECT_EQ(PlayMusic(uintptr_t(missing), 0), int32_t(platform::MCIERR_FILE_NOT_FOUND));
  EXPECT_FALSE(MusicOpen());
  const int32_t not_midi = AddMusic(WriteFile("text.mid", Bytes(40, 'x')));
  EXPECT_EQ(PlayMusic(uintptr_t(not_midi), 0), int32_t(platform::MCIERR_INVALID_FILE));

  // A play that fails after the open leaves no device behind.
  platform::SetMciCommandFailure(MCI_PLAY, 1, platform::MCIERR_OUT_OF_MEMORY);
  EXPECT_EQ(PlayMusic(uintptr_t(music), 0), int32_t(platform::MCIERR_OUT_OF_MEMORY));
  EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
  EXPECT_FALSE(MusicOpen());

  // A path without its terminator is read no further than the entry's data.
  const int32_t unterminated = KORVEX_ORD(185)(context, 2, "cut", song.c_str(), uint32_t(song.size()));
  EXPECT_EQ(PlayMusic(uintptr_t(unterminated), 0), 0);
  EXPECT_TRUE(MusicOpen());
}

TEST_F(MusicTest, NamedMusicKeepsItsOwnNameCopy) {
  char name[512];
  std::snprintf(name, sizeof name, "%s", song.c_str());
  const uint32_t named_music = 0x40 | (2u << 16);
  ASSERT_EQ(PlayMusic(uintptr_t(name), named_music | 0x10, 2), 0);
  std::string upper = song;
  upper.replace(upper.size() - 8, 8, "SONG.MID");
  EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(upper.c_str())), 1);

  // The device is gone before the end is answered; the replay opens the
  // music's own copy of the name, not the caller's text, changed since.
  platform::mciSendCommandA(context->music.device, MCI_CLOSE, 0, 0);
  context->music.device = 0xFFFFFFFFu;
  std::snprintf(name, sizeof name, "%s", (dir / "elsewhere.mid").string().c_str());
  KORVEX_ORD(191)(context, 2, kEnd);
  EXPECT_EQ(platform::MciOpenDeviceCount(), 1);
  EXPECT_TRUE(MusicOpen());
  EXPECT_EQ(context->music.id, uintptr_t(name));
  Advance(1000);
  EXPECT_EQ(g_ends, 1);
  EXPECT_FALSE(MusicOpen());

  // The wide form: a UTF-16 path in the entry, replayed through the wide calls.
  const std::u16string wide(song.begin(), song.end());
  const int32_t wide_music = KORVEX_ORD(1069)(context, 2, u"wide", wide.c_str(),
                                              uint32_t((wide.size() + 1) * sizeof(char16_t)));
  g_ends = 0;
  ASSERT_EQ(KORVEX_ORD(1077)(nullptr, context, uintptr_t(wide_music), window, 0x10, 2, 0), 0);
  Advance(1000);
  EXPECT_TRUE(MusicOpen());
  Advance(1000);
  EXPECT_EQ(g_ends, 2);
  EXPECT_FALSE(MusicOpen());
}

TEST_F(MusicTest, FreeingTheContextStopsMusicAndChannels) {
  const int32_t music = AddMusic(song);
  const int32_t sound = AddSample("s", Wav(8, 1, 8000, Samples(32000, 1)));
  ASSERT_EQ(PlayMusic(uintptr_t(music), 0x10, 0), 0);
  ASSERT_EQ(Play(uintptr_t(sound)), 0);
  EXPECT_EQ(KORVEX_ORD(184)(context, 0), 3);
  KORVEX_ORD(4)(context);
  context = nullptr;
  EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
  EXPECT_TRUE(platform::DsBufferRecords().back().released);
  EXPECT_EQ(KORVEX_ORD(567)(manager), 0);  // the channel's sound is gone
}

}  // namespace
}  // namespace korvex::test
