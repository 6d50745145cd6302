// Sound entries and channels through the ordinals.
#include <zlib.h>

#include <cstring>
#include <string>

#include "SoundBankHost.h"
#include "runtime/sound/SoundBank.h"

namespace korvex::test {
namespace {

using korvex::DeferredSoundData;
using korvex::RangedSoundData;
using korvex::SoundEntryInfo;

// The bank sum: each byte added, then the 16-bit sum rotated left by one.
uint16_t Sum16(uint16_t sum, const Bytes& bytes) {
  // The rotation makes the sum depend on byte order: from 0, the bytes 1, 2 give (1 * 2 + 2) * 2 =
  // 8, while 2, 1 give 10. The top bit comes back at the bottom, so 0x8000 turns into 0x0001.
  for (uint8_t b : bytes) {
    sum = uint16_t(sum + b);
    sum = uint16_t(sum << 1 | sum >> 15);
  }
  return sum;
}

// The entry checksum from its parts: flags, reserved word, ANSI name field
// size and the zero-padded ANSI (UTF-8 here) name, then the data.
uint32_t ExpectedChecksum(uint32_t flags, const std::string& ansi_name, const Bytes& data) {
  // Rounds up to a multiple of 4 with room for at least one zero: 3 bytes give 4, the 4 of Boom
  // give 8, and 5 also give 8.
  const uint32_t field = uint32_t(ansi_name.size() + 4) & ~3u;
  Bytes image;
  for (uint32_t word : {flags, 0u, field})
    for (int i = 0; i < 4; ++i) image.push_back(uint8_t(word >> (8 * i)));
  image.insert(image.end(), ansi_name.begin(), ansi_name.end());
  // Fills the name field with zeros; they add nothing but still rotate the sum, so they cannot be
  // left out.
  image.resize(12 + field, 0);
  return Sum16(Sum16(0, image), data);
}

// Adds what the tests below share: reading an entry's record, playing a channel to its end, and
// comparing the captured output with the samples. The comparison counts on data from Samples,
// which holds no 128, so silence cannot pass for sound.
class SoundBankTest : public SoundBankHost {
 protected:
  SoundEntryInfo Info(int32_t entry, bool wide = false) {
    SoundEntryInfo info{};
    EXPECT_EQ(wide ? KORVEX_ORD(1073)(context, entry, &info) : KORVEX_ORD(182)(context, entry, &info), 1);
    return info;
  }
  // Plays on until the channel's sound is gone; the tap of the last buffer.
  Bytes PlayOut(int32_t channel) {
    // The limit of 400 steps of 50 ms, 20 seconds of sound, ends the loop if the channel stays
    // busy; the check after it then fails.
    for (int i = 0; i < 400 && KORVEX_ORD(204)(context, channel); ++i) Run(1);
    EXPECT_EQ(KORVEX_ORD(204)(context, channel), 0);
    // The newest record is this channel's buffer just as long as no other sound has started since.
    return platform::DsBufferRecords().back().tap;
  }
  // The tap is the data, then only silence.
  static void ExpectDataThenSilence(const Bytes& tap, const Bytes& data) {
    ASSERT_GE(tap.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), tap.begin())) << "data differs";
    EXPECT_EQ(size_t(std::count(tap.begin() + long(data.size()), tap.end(), 128)), tap.size() - data.size());
  }
};

// Follows the entry boom from its creation through lookup, reading, sharing and a flag change to
// its removal. Entry numbers count up from 1, so later expectations depend on the adds before
// them: wide is 2, and the two later adds that do not share give 3 and 4.
TEST_F(SoundBankTest, EntriesKeepNameFlagsAndDataAndShareIdenticalOnes) {
  const Bytes data = {1, 2, 3, 4, 5};
  const int32_t boom = AddSample("Boom", data, 0x1231);
  ASSERT_EQ(boom, 1);
  SoundEntryInfo info = Info(boom);
  EXPECT_EQ(info.checksum, ExpectedChecksum(0x1231, "Boom", data));
  EXPECT_EQ(info.refs, 1u);
  EXPECT_EQ(info.bytes, 5u + 8u);  // data and name field of 8 characters
  EXPECT_EQ(info.flags, 0x1231u);
  EXPECT_EQ(info.name_chars, 8u);
  EXPECT_EQ(Info(boom, true).bytes, 5u + 16u);

  // A non-ASCII name: the checksum runs over its ANSI image, longer in bytes.
  const char16_t wide_name[] = u"\u00dcn\u00ef";
  const int32_t wide = KORVEX_ORD(1069)(context, 0x2, wide_name, data.data(), 5);
  EXPECT_EQ(Info(wide).checksum, ExpectedChecksum(0x2, "\xc3\x9cn\xc3\xaf", data));
  // Counts characters of the wide name: 3 and a closing zero make 4, though its ANSI image has 5
  // bytes in a field of 8.
  EXPECT_EQ(Info(wide).name_chars, 4u);

  // Lookup ignores case and takes a kind: boom, whose low flag is 1, is found under 1 and 7 but
  // not under 2, the kind wide was added with.
  EXPECT_EQ(KORVEX_ORD(193)(context, 1, "bOOM"), boom);
  EXPECT_EQ(KORVEX_ORD(1071)(context, 7, u"BOOM"), boom);  // any kind but 2 finds samples
  EXPECT_EQ(KORVEX_ORD(193)(context, 2, "Boom"), 0);
  EXPECT_EQ(KORVEX_ORD(1071)(context, 2, wide_name), wide);

  char ansi[3];
  EXPECT_EQ(KORVEX_ORD(194)(context, boom, ansi, 3), 1);
  EXPECT_STREQ(ansi, "Bo");
  char16_t name[10];
  EXPECT_EQ(KORVEX_ORD(1074)(context, boom, name, 10), 1);
  EXPECT_EQ(std::u16string(name), u"Boom");

  Bytes copy(5);
  EXPECT_EQ(KORVEX_ORD(183)(context, boom, nullptr), 5u);
  EXPECT_EQ(KORVEX_ORD(183)(context, boom, copy.data()), 5u);
  EXPECT_EQ(copy, data);
  EXPECT_EQ(std::memcmp(KORVEX_ORD(202)(context, boom), data.data(), 5), 0);

  EXPECT_EQ(AddSample("boom", data, 0x1231), 3);           // another case: another entry
  // Bit 0x10000 asks for sharing and is left out of the comparison: the entry stored with 0x1231
  // still matches, and its count goes from 1 to 2.
  EXPECT_EQ(AddSample("Boom", data, 0x11231), boom);       // identical: shared
  EXPECT_EQ(Info(boom).refs, 2u);
  EXPECT_EQ(AddSample("Boom", data, 0x1231), 4);           // not asked to share
  EXPECT_EQ(KORVEX_ORD(197)(context, 0x11231, 4, "Boom", data.data(), 5), boom);

  // Replaces the upper flags and keeps the low 1: 0x1231 with 0xF0 gives 0xF1, so the old 0x1230
  // is gone.
  EXPECT_EQ(KORVEX_ORD(200)(context, boom, 0xF0), 1);
  EXPECT_EQ(Info(boom).flags, 0xF1u);  // the kind stays
  EXPECT_EQ(KORVEX_ORD(186)(context, boom), 4);
  // Once the references are given back, the entry number gets 0 from the calls for info, name,
  // size and flags.
  for (int i = 0; i < 4; ++i) KORVEX_ORD(189)(context, boom);
  SoundEntryInfo gone{};
  EXPECT_EQ(KORVEX_ORD(182)(context, boom, &gone), 0);
  EXPECT_EQ(KORVEX_ORD(194)(context, boom, ansi, 3), 0);
  EXPECT_EQ(KORVEX_ORD(183)(context, boom, nullptr), 0u);
  EXPECT_EQ(KORVEX_ORD(200)(context, boom, 0), 0);
  EXPECT_EQ(KORVEX_ORD(185)(nullptr, 1, "x", nullptr, 0), 0);
  EXPECT_EQ(KORVEX_ORD(190)(manager, nullptr, 1, nullptr, 0, 0, 0), -1);
}

// Channel states before the play: F free, B busy, U busy and not
// interruptible, E its sound ended (not yet released), R reserved.
struct ChoiceCase {
  const char* name;
  // One letter for each of the four channels, channel 1 first.
  const char* channels;
  uint32_t flags;
  int32_t number;  // channel asked for, 0 to choose
  // 0 when the sound plays, 1 when the search finds no channel to take, -1 when the channel asked
  // for cannot be taken.
  int32_t result;
  int32_t chosen;  // channel holding the new sound, 0 none
};

TEST_F(SoundBankTest, ChannelChoice) {
  const ChoiceCase cases[] = {
      {"all free", "FFFF", 0, 0, 0, 1},
      {"first busy", "BFFF", 0, 0, 0, 2},
      {"all busy, none interruptible", "UUUU", 0, 0, 1, 0},
      {"all busy, interrupting", "UUUU", 2, 0, 0, 1},
      {"interrupting skips reserved", "RUUU", 2, 0, 0, 2},
      {"first interruptible busy one", "UUBU", 0, 0, 0, 3},
      {"an ended sound's channel", "UEUU", 0, 0, 0, 2},
      {"all reserved", "RRRR", 0, 0, 1, 0},
      {"all reserved, interrupting: the last", "RRRR", 2, 0, 0, 4},
      {"given channel busy, not interruptible", "UUUU", 0, 2, -1, 0},
      {"given channel busy, interrupting", "UUUU", 2, 2, 0, 2},
      {"given channel ended, not interruptible", "UEUU", 0, 2, 0, 2},
      {"given channel reserved", "RFFF", 0, 1, 0, 1},
      {"channel beyond the count: chosen", "BFFF", 0, 5, 0, 2},
  };
  const Bytes long_wav = Wav(8, 1, 8000, Samples(32000, 1));
  const Bytes short_wav = Wav(8, 1, 8000, Samples(200, 2));
  const Bytes fresh_wav = Wav(8, 1, 8000, Samples(8000, 3));
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so no entry, reservation or volume carries over. It goes into
    // the fixture's member, and TearDown frees the last one.
    KORVEX_ORD(4)(context);
    context = KORVEX_ORD(2)(nullptr, nullptr);
    ASSERT_EQ(KORVEX_ORD(192)(context, 4), 4);
    const int32_t long_sound = AddSample("long", long_wav);
    const int32_t short_sound = AddSample("short", short_wav);
    const int32_t fresh = AddSample("fresh", fresh_wav);
    for (int32_t n = 1; n <= 4; ++n) {
      // Flag 1 makes a sound not interruptible. E sets it too, which shows that a sound that has
      // ended no longer guards its channel.
      switch (c.channels[n - 1]) {
        case 'B': ASSERT_EQ(Play(uintptr_t(long_sound), 0, 0, n), 0); break;
        case 'U': ASSERT_EQ(Play(uintptr_t(long_sound), 1, 0, n), 0); break;
        case 'E': ASSERT_EQ(Play(uintptr_t(short_sound), 1, 0, n), 0); break;
        case 'R': KORVEX_ORD(826)(context, n, 1); break;
        default: break;
      }
      // The 30 is a mark, set after the plays: reading 30 or 100 later tells whether the new play
      // kept or reset the channel's volume.
      KORVEX_ORD(809)(context, n, 30);
    }
    // These are 500 ms in all: a short sound lasts 200 / 8000 s = 25 ms, a long one 4 s.
    Run(10);  // the short sounds end; the long ones play on
    EXPECT_EQ(Play(uintptr_t(fresh), c.flags, 0, c.number), c.result);
    // 825 takes the entry number and gives the channel holding that sound, so 0 also proves that a
    // refused play took no channel.
    EXPECT_EQ(KORVEX_ORD(825)(context, uintptr_t(fresh)), c.chosen);
    if (c.chosen) {
      // A searched channel starts from full volume; an asked one keeps its own.
      EXPECT_EQ(KORVEX_ORD(800)(context, c.chosen), c.number == c.chosen ? 30 : 100);
      EXPECT_EQ(KORVEX_ORD(204)(context, c.chosen), 1);
    }
  }
}

TEST_F(SoundBankTest, VolumePanAndFrequencyReachTheSound) {
  const int32_t sound = AddSample("s", Wav(8, 1, 8000, Samples(32000, 4)));
  // Here 1 is the entry number, whereas 809 and 807 below take a channel; both happen to be 1 in
  // this test.
  EXPECT_EQ(KORVEX_ORD(811)(context, 1, 80), 80);
  ASSERT_EQ(Play(uintptr_t(sound)), 0);
  auto last_volume = [] { return platform::DsBufferRecords().back().volumes.back(); };
  auto last_pan = [] { return platform::DsBufferRecords().back().pans.back(); };
  struct Step {
    const char* name;
    uint32_t ordinal;  // 809 channel volume, 811 sample volume, 807 channel pan, 810 sample pan
    int32_t value;
    // What the library reports back, clamped on its own; sent is the combined value that reached
    // the buffer, in hundredths of a decibel.
    int32_t stored;
    bool volume;
    platform::LONG sent;
  };
  // Each step starts from the state the one before left. Volumes multiply: 50% of 80% is 0.4, and
  // 2000 * log10(0.4) = -795.9 is cut to -795; 0 maps to -10000, the lowest DirectSound volume.
  // Pans add and are then clamped: 80 + 50 = 130 sends 10000, while 80 - 50 = 30 sends 3000.
  const Step steps[] = {
      {"channel volume 50 of sample volume 80: 400", 809, 50, 50, true, -795},
      {"sample volume above 100", 811, 150, 100, true, -602},
      {"channel volume below 0", 809, -5, 0, true, -10000},
      {"sample pan 50", 810, 50, 50, false, 5000},
      {"pan 80 with sample pan 50: 1000", 807, 80, 80, false, 10000},
      {"sample pan -50 with pan 80", 810, -50, -50, false, 3000},
      {"pan -100 with sample pan -50: -1000", 807, -100, -100, false, -10000},
      {"pan clamped to -100", 807, -300, -100, false, -10000},
  };
  KORVEX_ORD(809)(context, 1, 100);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    int32_t stored = 0;
    // 811 and 810 return the stored value; for 809 and 807 it is read back through 800 and 798.
    switch (s.ordinal) {
      case 809: KORVEX_ORD(809)(context, 1, s.value), stored = KORVEX_ORD(800)(context, 1); break;
      case 811: stored = KORVEX_ORD(811)(context, 1, s.value); break;
      case 807: KORVEX_ORD(807)(context, 1, s.value), stored = KORVEX_ORD(798)(context, 1); break;
      default: stored = KORVEX_ORD(810)(context, 1, s.value); break;
    }
    EXPECT_EQ(stored, s.stored);
    EXPECT_EQ(s.volume ? last_volume() : last_pan(), s.sent);
  }
  EXPECT_EQ(KORVEX_ORD(803)(context, 1), 100);
  EXPECT_EQ(KORVEX_ORD(802)(context, 1), -50);
  EXPECT_EQ(KORVEX_ORD(803)(context, 2), 0);

  EXPECT_EQ(KORVEX_ORD(829)(context, 1), 8000u);  // the sound's own rate
  KORVEX_ORD(828)(context, 1, uintptr_t(sound), 11025);
  EXPECT_EQ(platform::DsBufferRecords().back().frequencies.back(), 11025u);
  EXPECT_EQ(KORVEX_ORD(830)(context, 1, uintptr_t(sound)), 11025u);
  KORVEX_ORD(827)(context, 2, 5000);  // no sound there: only stored
  EXPECT_EQ(KORVEX_ORD(829)(context, 2), 5000u);
  EXPECT_EQ(KORVEX_ORD(830)(context, 2, uintptr_t(sound)), 0u);  // music: nothing

  // Milliseconds at the sound's own rate: 32000 / 8000 s is 4000, though the buffer now runs at
  // 11025.
  EXPECT_EQ(KORVEX_ORD(797)(context, 1), 4000u);
  EXPECT_EQ(KORVEX_ORD(801)(context, 1, uintptr_t(sound)), 4000u);
  KORVEX_ORD(813)(context, 1, uintptr_t(sound), 2000);
  EXPECT_EQ(KORVEX_ORD(805)(context, 1, uintptr_t(sound)), 2000u);
  EXPECT_EQ(KORVEX_ORD(797)(context, 2), 0u);
  EXPECT_EQ(KORVEX_ORD(797)(context, 33), 0u);

  // The channel count is clamped to 1..32, and the count in force is returned.
  EXPECT_EQ(KORVEX_ORD(192)(context, 0), 1);
  EXPECT_EQ(KORVEX_ORD(192)(context, 40), 32);
}

// The pan a buffer gets when its sound starts and when the sample pan then
// changes: channel pan plus sample pan, clamped to -100..100, sent as
// hundredths of a decibel. The channel is asked for, so it keeps its pan.
TEST_F(SoundBankTest, PansLeftAndRightAtPlayAndAfterASamplePanChange) {
  // The sum is clamped, not its parts: -70 and -60 send -10000, and once the sample pan is 30 the
  // sum is -40, which sends -4000.
  struct Case {
    const char* name;
    int32_t channel_pan, sample_pan, new_sample_pan;
    platform::LONG at_play, after_change;
  };
  const Case cases[] = {
      {"left by the sample pan", 0, -60, -20, -6000, -2000},
      {"right by the sample pan", 0, 60, 20, 6000, 2000},
      {"left by the channel pan", -40, 0, -30, -4000, -7000},
      {"left beyond -100, then less left", -70, -60, 30, -10000, -4000},
      {"right beyond 100, then less right", 70, 60, -30, 10000, 4000},
      {"right, then left by the sample pan", 30, 50, -100, 8000, -7000},
  };
  const int32_t sound = AddSample("s", Wav(8, 1, 8000, Samples(32000, 10)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KORVEX_ORD(807)(context, 2, c.channel_pan);
    KORVEX_ORD(810)(context, 1, c.sample_pan);
    ASSERT_EQ(Play(uintptr_t(sound), 0, 0, 2), 0);
    // Kept to prove that the second pan went to the buffer of this play, not to a new one.
    const int id = platform::DsBufferRecords().back().id;
    KORVEX_ORD(810)(context, 1, c.new_sample_pan);
    const std::vector<platform::LONG> pans = platform::DsBufferRecords().back().pans;
    ASSERT_EQ(platform::DsBufferRecords().back().id, id);
    ASSERT_EQ(pans.size(), 2u);
    EXPECT_EQ(pans[0], c.at_play);
    EXPECT_EQ(pans[1], c.after_change);
    KORVEX_ORD(201)(context, 2);
  }
}

TEST_F(SoundBankTest, LoopCountsPauseAndStop) {
  const Bytes samples = Samples(3000, 5);
  const int32_t sound = AddSample("s", Wav(8, 1, 8000, samples));

  // Twice, exactly, then silence.
  ASSERT_EQ(Play(uintptr_t(sound), 0x10, 2), 0);
  Bytes twice = samples;
  twice.insert(twice.end(), samples.begin(), samples.end());
  ExpectDataThenSilence(PlayOut(1), twice);

  // Without the loop-count flag the count is not used: once.
  ASSERT_EQ(Play(uintptr_t(sound), 0, 0), 0);
  ExpectDataThenSilence(PlayOut(1), samples);

  // Count 0: until stopped.
  ASSERT_EQ(Play(uintptr_t(sound), 0x10, 0), 0);
  // These 2 seconds hold more than five rounds of the 375 ms sound, so a sound still playing must
  // be looping.
  Run(40);
  EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(sound)), 1);
  KORVEX_ORD(195)(context, 1, uintptr_t(sound));
  EXPECT_EQ(KORVEX_ORD(203)(context, 1), 1);
  EXPECT_EQ(KORVEX_ORD(205)(context, 0), 1);
  EXPECT_EQ(KORVEX_ORD(204)(context, 1), 1);  // paused still counts as playing
  KORVEX_ORD(198)(context, 1, 0);
  EXPECT_EQ(KORVEX_ORD(203)(context, 1), 0);
  EXPECT_EQ(KORVEX_ORD(196)(context, 1), 1);
  EXPECT_EQ(KORVEX_ORD(199)(context, 1), 1);
  KORVEX_ORD(191)(context, 1, uintptr_t(sound));
  EXPECT_EQ(KORVEX_ORD(825)(context, uintptr_t(sound)), 0);
  EXPECT_EQ(KORVEX_ORD(184)(context, 0), 0);
  EXPECT_TRUE(platform::DsBufferRecords().back().released);
}

TEST_F(SoundBankTest, NamedFilesMatchRegardlessOfCase) {
  const Bytes samples = Samples(800, 6);
  const std::string path = WriteFile("ding.wav", Wav(8, 1, 8000, samples));
  std::string upper = path;
  upper.replace(upper.size() - 8, 8, "DING.WAV");
  // 0x40 says that the id points to a narrow file name; the wide call below uses 0x80.
  EXPECT_EQ(Play(uintptr_t(path.c_str()), 0x40 | 0x10000, 0, 3), 0);
  EXPECT_EQ(KORVEX_ORD(825)(context, uintptr_t(upper.c_str())), 3);
  ExpectDataThenSilence(PlayOut(3), samples);

  const std::u16string wide(path.begin(), path.end());
  const std::u16string wide_upper(upper.begin(), upper.end());
  EXPECT_EQ(KORVEX_ORD(1077)(manager, context, uintptr_t(wide.c_str()), nullptr, 0x80 | 0x10000, 0, 0), 0);
  // No flag tells 825 the width of the text: it got a narrow name for the narrow play and gets a
  // wide one here, so the text passed has to match the way the sound was played.
  EXPECT_EQ(KORVEX_ORD(825)(context, uintptr_t(wide_upper.c_str())), 1);
  EXPECT_EQ(KORVEX_ORD(184)(context, uintptr_t(wide_upper.c_str())), 1);
  KORVEX_ORD(191)(context, 1, uintptr_t(wide_upper.c_str()));
  EXPECT_EQ(KORVEX_ORD(204)(context, 1), 0);

  const std::string missing = (dir / "none.wav").string();
  EXPECT_EQ(Play(uintptr_t(missing.c_str()), 0x40 | 0x10000), -1);
  const std::string text = WriteFile("text.wav", Bytes(100, 'x'));
  EXPECT_EQ(Play(uintptr_t(text.c_str()), 0x40 | 0x10000), -1);  // no plug-in reads it
  EXPECT_EQ(KORVEX_ORD(184)(context, 0), 0);
}

// Deferred entries read from a file the test writes: at the offset the name,
// then the WAV file; compressed, a 32-bit length and a zlib stream of both.
struct DeferredCase {
  const char* name;
  bool compressed;
  bool wide;
  int32_t size_change;     // added to the true size
  uint32_t name_length;    // 0: the true one
  bool corrupt;
  int32_t result;
};

// The entry first holds a DeferredSoundData record as its data; the first play reads the real name
// and sound from the file and puts them in its place.
TEST_F(SoundBankTest, DeferredEntriesLoadOnFirstPlay) {
  const DeferredCase cases[] = {
      {"plain", false, false, 0, 0, false, 0},
      {"compressed", true, false, 0, 0, false, 0},
      {"wide name", false, true, 0, 0, false, 0},
      {"compressed, wide name", true, true, 0, 0, false, 0},
      {"name longer than the size", false, false, 0, 100000, false, -1},
      {"size beyond the file", false, false, 10, 0, false, -1},
      {"inflates to more than the size", true, false, -1, 0, false, -1},
      {"inflates to less than the size", true, false, 1, 0, false, -1},
      {"corrupt stream", true, false, 0, 0, true, -1},
  };
  const Bytes samples = Samples(800, 7);
  const Bytes wav = Wav(8, 1, 8000, samples);
  for (const DeferredCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stored = c.wide ? Bytes{'b', 0, 'o', 0} : Bytes{'b', 'o'};
    stored.insert(stored.end(), wav.begin(), wav.end());
    Bytes file = {'j', 'u', 'n', 'k', '!'};
    if (c.compressed) {
      // compressBound gives the room needed at worst; compress2 then sets packed_size to the true
      // length, which the length word in the file holds.
      uLongf packed_size = compressBound(uLong(stored.size()));
      Bytes packed(packed_size);
      ASSERT_EQ(compress2(packed.data(), &packed_size, stored.data(), uLong(stored.size()), 6), Z_OK);
      packed.resize(packed_size);
      if (c.corrupt) packed[packed.size() / 2] ^= 0x55;
      for (int i = 0; i < 4; ++i) file.push_back(uint8_t(packed_size >> (8 * i)));
      file.insert(file.end(), packed.begin(), packed.end());
    } else {
      file.insert(file.end(), stored.begin(), stored.end());
    }
    const std::string path = WriteFile("bank.dat", file);
    platform::HANDLE handle = KORVEX_ORD(424)(path.c_str(), 0);
    // The offset 5 passes over the junk. The size counts uncompressed bytes, 2 + 844 = 846 with
    // the narrow name and 4 + 844 = 848 with the wide one, but the name length counts characters,
    // 2 for both.
    const DeferredSoundData record{reinterpret_cast<uintptr_t>(handle), 5,
                                   uint32_t(int32_t(stored.size()) + c.size_change),
                                   c.name_length ? c.name_length : 2, c.compressed ? 1u : 0u};
    // The record's own bytes become the entry's data, and 0x10 in the flags marks the entry as
    // deferred.
    const int32_t entry = AddSample("deferred", Bytes(reinterpret_cast<const uint8_t*>(&record),
                                                      reinterpret_cast<const uint8_t*>(&record + 1)),
                                    0x11);
    // The call decides how the name in the file is read: 1077 takes it as wide, 190 as narrow.
    const int32_t result = c.wide ? KORVEX_ORD(1077)(manager, context, uintptr_t(entry), nullptr, 0, 0, 5)
                                  : Play(uintptr_t(entry), 0, 0, 5);
    EXPECT_EQ(result, c.result);
    if (c.result == 0) {
      SoundEntryInfo info = Info(entry);
      EXPECT_EQ(info.flags, 1u);
      char name[8];
      KORVEX_ORD(194)(context, entry, name, 8);
      EXPECT_STREQ(name, "bo");
      EXPECT_EQ(KORVEX_ORD(183)(context, entry, nullptr), wav.size());
      ExpectDataThenSilence(PlayOut(5), samples);
    } else {
      EXPECT_EQ(Info(entry).flags, 0x11u);  // still deferred
    }
    // The record holds the handle, so the file has to stay open until the play has loaded the
    // entry.
    KORVEX_ORD(419)(handle);
    KORVEX_ORD(189)(context, entry);
  }
}

// Ranged entries: the WAV file after a prefix the skip passes over.
TEST_F(SoundBankTest, RangedEntriesPlayTheirRange) {
  const Bytes samples = Samples(800, 8);
  const Bytes wav = Wav(8, 1, 8000, samples);
  Bytes file = {'P', 'R', 'E', 'F', 'I', 'X', '!', '!'};
  file.insert(file.end(), wav.begin(), wav.end());
  const std::string path = WriteFile("range.dat", file);
  // The records below hold pointers into path and wide_path, so both strings must outlive the
  // plays.
  const std::u16string wide_path(path.begin(), path.end());
  platform::HANDLE handle = KORVEX_ORD(424)(path.c_str(), 0);
  const auto size = uint32_t(file.size());
  struct Case {
    const char* name;
    RangedSoundData record;
    bool wide;
    int32_t result;
  };
  // The file has 8 + 844 = 852 bytes. A skip of 8 narrow or 4 wide characters passes over the
  // 8-byte prefix. With -1 as the handle the file is opened by name. In the failing wide case 8
  // characters are 16 bytes, the whole size, so nothing is left to play.
  const Case cases[] = {
      {"by handle", {reinterpret_cast<uintptr_t>(handle), 0, size, 8, 0, 0}, false, 0},
      {"by name", {uintptr_t(-1), 0, size, 8, 0, uintptr_t(path.c_str())}, false, 0},
      {"wide: the skip counts characters", {reinterpret_cast<uintptr_t>(handle), 0, size, 4, 0, 0}, true, 0},
      {"wide by name", {uintptr_t(-1), 0, size, 4, 0, uintptr_t(wide_path.c_str())}, true, 0},
      {"skip beyond the size", {reinterpret_cast<uintptr_t>(handle), 0, 8, 9, 0, 0}, false, -1},
      {"wide skip beyond the size", {reinterpret_cast<uintptr_t>(handle), 0, 16, 8, 0, 0}, true, -1},
      {"no handle and no name", {uintptr_t(-1), 0, size, 8, 0, 0}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t entry = AddSample("ranged", Bytes(reinterpret_cast<const uint8_t*>(&c.record),
                                                    reinterpret_cast<const uint8_t*>(&c.record + 1)),
                                    0x21);
    // The sound of the case before has played out, so the search finds channel 1 free and
    // PlayOut(1) can wait on it.
    const int32_t result = c.wide ? KORVEX_ORD(1077)(manager, context, uintptr_t(entry), nullptr, 0, 0, 0)
                                  : Play(uintptr_t(entry));
    EXPECT_EQ(result, c.result);
    if (result == 0) ExpectDataThenSilence(PlayOut(1), samples);
    KORVEX_ORD(189)(context, entry);
  }
  KORVEX_ORD(419)(handle);
}

TEST_F(SoundBankTest, WithoutAManagerNothingPlays) {
  const int32_t sound = AddSample("s", Wav(8, 1, 8000, Samples(800, 9)));
  // A null manager is not reported as an error: the play gives 0 though nothing starts.
  EXPECT_EQ(KORVEX_ORD(190)(nullptr, context, uintptr_t(sound), nullptr, 0, 0, 0), 0);
  EXPECT_EQ(KORVEX_ORD(184)(context, 0), 0);
  EXPECT_EQ(Play(99), -1);                                 // no such entry
  EXPECT_EQ(AddSample("odd", Bytes(4), 3), 2);
  EXPECT_EQ(Play(2), -1);                                  // neither sample nor music
}

}  // namespace
}  // namespace korvex::test
