/*
 * Checks the MIDI length reader and the MCI sequencer device against songs assembled in memory.
 * The helpers at the top build files byte by byte: a header, then chunks whose bodies come from
 * TrackWriter. The length tests hand those bytes straight to MidiFileLengthMs, while the device
 * tests write them to a temporary folder and drive open, play, pause, status and close through
 * mciSendCommand. Device state and the notification list are process-wide, so the fixture resets
 * them around each test. Time moves by explicit clock steps except in the last test, which waits
 * on the real clock.
 */
#include "platform/mci/Mci.h"

#include "InTempDir.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, highest first, as MIDI files store numbers. Be(b, 480, 2) appends
// 0x01, 0xE0. Higher bytes of v are dropped silently, so n must be wide enough for the value.
void Be(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// The 6 is the size of the three 16-bit fields that follow it. The tracks value is written as
// given and not compared with the chunks added later, which lets a case declare more tracks than
// it holds.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  Bytes b = {'M', 'T', 'h', 'd'};
  Be(b, 6, 4);
  Be(b, format, 2);
  Be(b, tracks, 2);
  Be(b, division, 2);
  return b;
}

// Reads exactly four characters from id, and the length field is taken from the body, so a chunk
// made here matches its declared size. Cases that need a broken chunk break the body instead.
void AddChunk(Bytes& file, const char* id, const Bytes& body) {
  file.insert(file.end(), id, id + 4);
  Be(file, uint32_t(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
}

// Track events; deltas written as variable-length quantities.
struct TrackWriter {
  Bytes body;
  // Splits v into 7-bit groups, lowest first, then writes them in reverse with the high bit set on
  // all but the last. For 480 the groups are 0x60 and 0x03, giving 0x83, 0x60. The do loop makes a
  // delta of 0 still yield one byte, and five slots are enough for 32 bits.
  void Delta(uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = uint8_t(v & 0x7F);
      v >>= 7;
    } while (v);
    while (n--) body.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
  }
  // The bytes go in as given, status included or left out, so a caller can rely on running status
  // or write an invalid event. Returning the writer allows chaining.
  TrackWriter& Event(uint32_t delta, Bytes bytes) {
    Delta(delta);
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // The tempo is microseconds per quarter note in three bytes, so us must stay below 1 << 24.
  TrackWriter& Tempo(uint32_t delta, uint32_t us) {
    return Event(delta, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
  }
  TrackWriter& End(uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

// One format-0 track of notes (running status) lasting ticks at ppq 480 and
// the default tempo: ticks * 1000 / 960 ms.
Bytes SimpleSong(uint32_t ticks) {
  Bytes file = Header(0, 1, 480);
  TrackWriter t;
  // The second note has no status byte and reuses 0x90 from the event before it. Giving End the
  // remainder of the halving keeps odd lengths exact: 29 ticks become 14 + 15.
  t.Event(0, {0xC0, 5}).Event(0, {0x90, 60, 100}).Event(ticks / 2, {62, 100}).Event(0, {0x80, 60, 0});
  AddChunk(file, "MTrk", t.End(ticks - ticks / 2).body);
  return file;
}

struct LengthCase {
  const char* name;
  Bytes file;
  MCIERROR result;
  DWORD length_ms;
};

// Valid files come with their length in milliseconds, and refused ones with 0, which the test does
// not compare. Each case builds its own writer, since a TrackWriter keeps accumulating into its
// body.
std::vector<LengthCase> LengthCases() {
  std::vector<LengthCase> cases;
  cases.push_back({"format 0 at the default tempo", SimpleSong(960), 0, 1000});
  {
    Bytes f = Header(1, 2, 96);
    TrackWriter tempo;
    AddChunk(f, "MTrk", tempo.Tempo(0, 250000).End(0).body);
    AddChunk(f, "XFIH", {1, 2, 3});  // unknown chunks are skipped
    TrackWriter notes;
    // The tempo from the first track has to govern this one: 192 ticks at 96 per quarter are 2
    // quarters of 250 ms, 500 ms in all. At the default tempo they would last 1000 ms.
    AddChunk(f, "MTrk", notes.Event(0, {0x91, 40, 1}).Event(192, {0x81, 40, 0}).End(0).body);
    cases.push_back({"format 1, tempo in the first track", f, 0, 500});
  }
  {
    Bytes f = Header(0, 1, 100);
    TrackWriter t;
    // The tempo changes at tick 100, so the first 100 ticks are one quarter of 1000 ms and the
    // last 200 are two of 500 ms. The system exclusive event carries its own length, 2, which the
    // reader has to step over to find the end event.
    t.Tempo(0, 1000000).Event(50, {0xB0, 7, 100}).Tempo(50, 500000).Event(0, {0xF0, 2, 1, 0xF7});
    AddChunk(f, "MTrk", t.End(200).body);
    cases.push_back({"tempo change midway, system exclusive", f, 0, 2000});
  }
  {
    // The high byte 0xE7 is -25 as a signed byte, the negative frame rate that marks SMPTE time.
    // Tempo plays no part here, so 2500 ticks last 2500 ms.
    Bytes f = Header(0, 1, 0xE728);  // 25 frames of 40 ticks: 1000 ticks a second
    TrackWriter t;
    AddChunk(f, "MTrk", t.Event(2500, {0xD0, 9}).End(0).body);
    cases.push_back({"SMPTE division", f, 0, 2500});
  }
  {
    Bytes f = Header(2, 2, 480);
    TrackWriter a, b;
    // Two quarters at 250 ms make 500 ms, and the next track adds one quarter at the default 500
    // ms. A tempo carried over from the first track would give 750 instead of 1000.
    AddChunk(f, "MTrk", a.Tempo(0, 250000).End(960).body);
    AddChunk(f, "MTrk", b.End(480).body);
    cases.push_back({"format 2 plays tracks in turn", f, 0, 1000});
  }
  {
    Bytes f = Header(0, 1, 480);
    TrackWriter t;
    // 0x40 has its high bit clear, so it is a data byte, and no earlier event has set a running
    // status for it to use.
    AddChunk(f, "MTrk", t.Event(0, {0x40, 1}).body);
    cases.push_back({"data without a status", f, MCIERR_INVALID_FILE, 0});
  }
  {
    Bytes f = Header(0, 1, 480);
    // A variable-length quantity in a MIDI file has at most four bytes; here the fourth still has
    // its continuation bit set.
    AddChunk(f, "MTrk", {0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 1, 1});
    cases.push_back({"delta of five bytes", f, MCIERR_INVALID_FILE, 0});
  }
  {
    Bytes f = Header(0, 1, 480);
    // The text claims 0x10 = 16 bytes while a single one is left in the chunk.
    AddChunk(f, "MTrk", {0x00, 0xFF, 0x01, 0x10, 'a'});
    cases.push_back({"meta text past its chunk", f, MCIERR_INVALID_FILE, 0});
  }
  {
    Bytes f = Header(1, 2, 480);
    TrackWriter t;
    AddChunk(f, "MTrk", t.End(10).body);
    cases.push_back({"a track missing", f, MCIERR_INVALID_FILE, 0});
  }
  cases.push_back({"no division", Header(0, 1, 0), MCIERR_INVALID_FILE, 0});
  Bytes riff = SimpleSong(960);
  riff[0] = 'R';
  cases.push_back({"not a MIDI file", riff, MCIERR_INVALID_FILE, 0});
  return cases;
}

// The length starts at 12345 so that a reader which reports success without storing a result is
// caught.
TEST(MidiFileTest, LengthsFromDivisionTicksAndTempo) {
  for (const auto& c : LengthCases()) {
    DWORD length = 12345;
    EXPECT_EQ(MidiFileLengthMs(c.file, &length), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(length, c.length_ms) << c.name;
    }
  }
}

// The song has 42 bytes, so prefixes of 0 to 41 bytes are tried, among them the empty file and the
// bare 14-byte header that promises a track. The loop stops short of the full size because the
// whole song is valid.
TEST(MidiFileTest, EveryTruncatedPrefixIsRefused) {
  const Bytes song = SimpleSong(960);
  for (size_t n = 0; n < song.size(); ++n) {
    DWORD length = 0;
    EXPECT_EQ(MidiFileLengthMs(Bytes(song.begin(), song.begin() + long(n)), &length), MCIERR_INVALID_FILE)
        << n;
  }
}

// Gives each test a fresh device state, a manual MCI clock and a folder of its own. Tests that
// want another clock turn manual mode off themselves. TearDown resets the devices before it drops
// the folder their files came from.
class MciTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetMci();
    SetMciManualMode(true);
    dir_ = folder_.emplace().path();
  }
  void TearDown() override {
    ResetMci();
    folder_.reset();
  }

  std::string Write(const char* name, const Bytes& bytes) {
    const auto path = (dir_ / name).string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path;
  }

  // Stores the device id even when the open fails; it is then whatever the command left in the
  // block, which starts as 0. The return value decides whether the id may be used.
  static MCIERROR Open(const std::string& path, MCIDEVICEID* id, const char* type = "sequencer") {
    MCI_OPEN_PARMSA open{0, 0, type, path.c_str(), nullptr};
    const MCIERROR e = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open));
    *id = open.wDeviceID;
    return e;
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed query
  // is recorded and the test goes on.
  static DWORD Status(MCIDEVICEID id, DWORD item) {
    MCI_STATUS_PARMS status{0, 0, item, 0};
    EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)), 0u);
    return DWORD(status.dwReturn);
  }

  // The window travels in the callback field of the block. The from position counts only when
  // flags contain MCI_FROM; without it the device plays on from where it stands, which
  // PauseAndResume relies on.
  static MCIERROR Play(MCIDEVICEID id, HWND window, DWORD flags = MCI_NOTIFY, DWORD from = 0) {
    MCI_PLAY_PARMS play{DWORD_PTR(window), from, 0};
    return mciSendCommandA(id, MCI_PLAY, flags, DWORD_PTR(&play));
  }

  std::optional<TempFolder> folder_;
  std::filesystem::path dir_;
};

HWND Window(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// A play reaches the end on the clock and notifies its window once.
TEST_F(MciTest, PlayNotifiesAtTheEnd) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Write("song.mid", SimpleSong(960)), &id), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 1000u);
  ASSERT_EQ(Play(id, Window(0x1234)), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  AdvanceMciClock(400);
  EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 400u);
  EXPECT_TRUE(MciNotifications().empty());
  // 400 + 700 passes the end at 1000, so the position must stop at the length and not read 1100.
  AdvanceMciClock(700);
  EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 1000u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  ASSERT_EQ(MciNotifications().size(), 1u);
  EXPECT_EQ(MciNotifications()[0].window, Window(0x1234));
  EXPECT_EQ(MciNotifications()[0].code, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(MciNotifications()[0].device, id);
  AdvanceMciClock(1000);
  EXPECT_EQ(MciNotifications().size(), 1u);

  // MCI_FROM with 0 rewinds the device, which stands at its end. The pair of steps, 999 and then
  // 1, pins the notification to the exact millisecond.
  ASSERT_EQ(Play(id, Window(0x1234), MCI_NOTIFY | MCI_FROM, 0), 0u);  // again from the start
  AdvanceMciClock(999);
  EXPECT_EQ(MciNotifications().size(), 1u);
  AdvanceMciClock(1);
  EXPECT_EQ(MciNotifications().size(), 2u);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(MciOpenDeviceCount(), 0);
}

// With manual mode off, devices opened under the manual process clock play as
// it moves.
TEST_F(MciTest, DevicesFollowTheManualClock) {
  // Manual mode must be off and the process clock manual before the device is opened, so that it
  // follows AdvanceClock.
  SetMciManualMode(false);
  SetManualClock(0);
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Write("song.mid", SimpleSong(960)), &id), 0u);
  ASSERT_EQ(Play(id, Window(0x99)), 0u);
  AdvanceClock(600);
  EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 600u);
  EXPECT_TRUE(MciNotifications().empty());
  AdvanceClock(400);
  EXPECT_EQ(MciNotifications().size(), 1u);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  // The clock belongs to the whole process. Left manual, it would stand still under RealTimeClock,
  // whose loop waits for real time to pass.
  ResetClock();
}

// Pause keeps the position and aborts the waiting notification; a play from
// the position or from where the device stands goes on to the end.
TEST_F(MciTest, PauseAndResume) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Write("song.mid", SimpleSong(960)), &id), 0u);
  ASSERT_EQ(Play(id, Window(7)), 0u);
  AdvanceMciClock(300);
  ASSERT_EQ(mciSendCommandA(id, MCI_PAUSE, 0, 0), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
  AdvanceMciClock(5000);
  EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 300u);
  ASSERT_EQ(MciNotifications().size(), 1u);
  EXPECT_EQ(MciNotifications()[0].code, MCI_NOTIFY_ABORTED);
  // Playing from 300 for 200 ms brings the device to 500. The next pause aborts this play's
  // notification too, making two, and the last play needs 499 + 1 ms to reach 1000.
  ASSERT_EQ(Play(id, Window(7), MCI_NOTIFY | MCI_FROM, 300), 0u);
  AdvanceMciClock(200);
  ASSERT_EQ(mciSendCommandA(id, MCI_PAUSE, 0, 0), 0u);
  ASSERT_EQ(Play(id, Window(7)), 0u);  // continue where it stands
  AdvanceMciClock(499);
  EXPECT_EQ(MciNotifications().size(), 2u);
  AdvanceMciClock(1);
  ASSERT_EQ(MciNotifications().size(), 3u);
  EXPECT_EQ(MciNotifications()[2].code, MCI_NOTIFY_SUCCESSFUL);
  mciSendCommandA(id, MCI_CLOSE, 0, 0);
}

// The old waiter is told first, at the moment the second play replaces it. The second play starts
// at 900 and ends after 100 ms, so both notifications exist after a single step.
TEST_F(MciTest, ANewPlaySupersedesTheWaitingOne) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Write("song.mid", SimpleSong(960)), &id), 0u);
  ASSERT_EQ(Play(id, Window(1)), 0u);
  ASSERT_EQ(Play(id, Window(2), MCI_NOTIFY | MCI_FROM, 900), 0u);
  AdvanceMciClock(100);
  const auto n = MciNotifications();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].window, Window(1));
  EXPECT_EQ(n[0].code, MCI_NOTIFY_SUPERSEDED);
  EXPECT_EQ(n[1].window, Window(2));
  EXPECT_EQ(n[1].code, MCI_NOTIFY_SUCCESSFUL);
  mciSendCommandA(id, MCI_CLOSE, 0, 0);
}

TEST_F(MciTest, ErrorsAndScriptedFailures) {
  const auto song = Write("song.mid", SimpleSong(960));
  Bytes broken = SimpleSong(960);
  // Cutting two bytes leaves the track chunk shorter than its declared size, so the open itself
  // refuses the file, not a later play.
  broken.resize(broken.size() - 2);
  const auto bad = Write("bad.mid", broken);
  MCIDEVICEID id = 0;
  EXPECT_EQ(Open(song, &id, "waveaudio"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(Open((dir_ / "missing.mid").string(), &id), MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(bad, &id), MCIERR_INVALID_FILE);
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, 0), MCIERR_NULL_PARAMETER_BLOCK);
  EXPECT_EQ(MciOpenDeviceCount(), 0);

  // The capital S checks that the device type is matched without regard to case.
  ASSERT_EQ(Open(song, &id, "Sequencer"), 0u);
  EXPECT_EQ(mciSendCommandA(id + 1, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
  // The song is 1000 ms long, so 1001 is the first position past its end.
  EXPECT_EQ(Play(id, Window(1), MCI_NOTIFY | MCI_FROM, 1001), MCIERR_OUTOFRANGE);
  MCI_STATUS_PARMS status{0, 0, MCI_STATUS_POSITION, 0};
  EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, 0, DWORD_PTR(&status)), MCIERR_MISSING_PARAMETER);
  EXPECT_EQ(mciSendCommandA(id, 0x0899, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);

  // The count starts at this call: the first play passes, the second fails, the third passes
  // again. Each command has its own count, so the failure set for open below does not touch plays.
  SetMciCommandFailure(MCI_PLAY, 2, MCIERR_OUT_OF_MEMORY);
  EXPECT_EQ(Play(id, Window(1)), 0u);
  EXPECT_EQ(Play(id, Window(1)), MCIERR_OUT_OF_MEMORY);
  EXPECT_EQ(Play(id, Window(1)), 0u);
  SetMciCommandFailure(MCI_OPEN, 1, MCIERR_OUT_OF_MEMORY);
  MCIDEVICEID other = 0;
  EXPECT_EQ(Open(song, &other), MCIERR_OUT_OF_MEMORY);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

// Filled by ReplayingWindow, a plain function with no place for context. The test clears it before
// installing the sink.
std::vector<MCIDEVICEID> replayed;

// A window that plays the music again on every end, as hosts do.
void ReplayingWindow(HWND, UINT message, WPARAM code, LPARAM device) {
  // The limit of two replays ends the chain; without it the song would start again at each end.
  if (message != MM_MCINOTIFY || code != MCI_NOTIFY_SUCCESSFUL || replayed.size() >= 2) return;
  replayed.push_back(MCIDEVICEID(device));
  MCI_PLAY_PARMS play{0x55, 0, 0};
  // This command arrives from inside the device's own notification, so the device has to accept a
  // play while it is still reporting the last one.
  EXPECT_EQ(mciSendCommandW(MCIDEVICEID(device), MCI_PLAY, MCI_NOTIFY | MCI_FROM, DWORD_PTR(&play)), 0u);
}

TEST_F(MciTest, WideOpenAndASinkThatPlaysAgain) {
  const auto path = Write("lied.mid", SimpleSong(96));  // 100 ms
  const std::u16string wide(path.begin(), path.end());
  MCI_OPEN_PARMSW open{0, 0, u"sequencer", wide.c_str(), nullptr};
  ASSERT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open)), 0u);
  replayed.clear();
  SetMciNotifySink(ReplayingWindow);
  ASSERT_EQ(Play(open.wDeviceID, Window(0x55)), 0u);
  // The first play and two replays end at 100, 200 and 300 ms. The remaining steps show that
  // nothing starts a fourth.
  for (int i = 0; i < 5; ++i) AdvanceMciClock(100);
  EXPECT_EQ(replayed, (std::vector<MCIDEVICEID>{open.wDeviceID, open.wDeviceID}));
  EXPECT_EQ(Status(open.wDeviceID, MCI_STATUS_MODE), MCI_MODE_STOP);
  // With a sink installed, notifications go to it and not to the recorded list.
  EXPECT_TRUE(MciNotifications().empty());
  mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
}

// Without manual mode the device moves in real time.
TEST_F(MciTest, RealTimeClock) {
  SetMciManualMode(false);
  MCIDEVICEID id = 0;
  // 29 * 1000 / 960 is 30.2, cut to whole milliseconds.
  ASSERT_EQ(Open(Write("short.mid", SimpleSong(29)), &id), 0u);  // 30 ms
  ASSERT_EQ(Play(id, Window(3)), 0u);
  // However slow the machine, the song ends in the end.
  while (MciNotifications().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(MciNotifications().size(), 1u);
  EXPECT_EQ(MciNotifications()[0].code, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
}

}  // namespace
}  // namespace platform
