// The WAV reader of the fixture plug-in, on files that sox writes and on
// files broken by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "InTempDir.h"
#include "platform/mmtimer/MmTimer.h"
#include "platform/sound/DirectSound.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/sound/DSSound.h"
#include "tests/runtime/sound/PcmTestSupport.h"
#include "tests/runtime/sound/plugins/WavReader.h"

namespace {

namespace fs = std::filesystem;
using korvex::test::SeededBytes;
using Bytes = std::vector<uint8_t>;

// Each test gets its own folder. file_ sits in the fixture because a WavReader keeps the bare
// CInputFile pointer it was opened on, so the file has to outlive the reader's use of it.
class WavReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.emplace().path();
  }
  void TearDown() override { folder_.reset(); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  void WriteFile(const std::string& path, const Bytes& bytes) const {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
  }

  static Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // A WAV file of the raw samples, written by sox; empty when sox fails.
  Bytes SoxWav(const Bytes& raw, int bits, int channels, uint32_t rate) {
    // Raw samples carry no header, so the command has to state the rate, encoding, width and
    // channel count itself.
    WriteFile(Path("in.raw"), raw);
    // WAV keeps 8-bit samples unsigned and 16-bit samples signed. Naming the same encoding for the
    // input leaves sox nothing to convert, so the samples can be compared byte for byte.
    const std::string encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
    const std::string command = "sox -V1 -t raw -r " + std::to_string(rate) + " -e " + encoding + " -b " +
                                std::to_string(bits) + " -c " + std::to_string(channels) + " " +
                                Path("in.raw") + " -t wav " + Path("out.wav");
    if (std::system(command.c_str()) != 0) return {};
    return ReadFile(Path("out.wav"));
  }

  // Opens a reader on the bytes; the file stays open for the reader.
  int32_t Open(const Bytes& wav, WavReader* reader) {
    WriteFile(Path("test.wav"), wav);
    // Replacing file_ destroys the file of an earlier Open, so only the reader opened last may
    // still read.
    file_ = std::make_unique<CInputBufFile>();
    // -2 differs from the reader's own refusal, -1, so a failed assertion tells which of the two
    // went wrong.
    if (file_->OpenA(Path("test.wav").c_str()) != 0) return -2;
    return reader->Open(file_.get());
  }

  // Pulls pieces of up to 1000 bytes until a read gives nothing or fails. A failure ends the loop
  // just as the end of the data does, so callers compare the bytes or the size they get.
  static Bytes ReadAll(WavReader* reader) {
    Bytes out;
    uint8_t chunk[1000];
    uint32_t got = 0;
    while (reader->ReadOutput(chunk, sizeof chunk, &got) == 0 && got) out.insert(out.end(), chunk, chunk + got);
    return out;
  }

  // Optional, so that the folder is made in SetUp and removed in TearDown instead of living as
  // long as the fixture object.
  std::optional<TempFolder> folder_;
  fs::path dir_;
  std::unique_ptr<CInputBufFile> file_;
};

TEST_F(WavReaderTest, SoxFilesReadBackTheirSamples) {
  struct Case {
    int bits, channels;
    uint32_t rate;
  };
  for (const Case c : {Case{8, 1, 11025}, {8, 2, 22050}, {16, 1, 8000}, {16, 2, 44100}}) {
    // Bytes per frame times 1001 frames: 16-bit stereo gives 4 * 1001 = 4004 bytes, 8-bit mono an
    // odd 1001. The rate doubles as the seed, so the cases get different samples.
    const Bytes raw = SeededBytes(size_t(c.bits / 8 * c.channels) * 1001, uint32_t(c.rate));
    const Bytes wav = SoxWav(raw, c.bits, c.channels, c.rate);
    ASSERT_FALSE(wav.empty()) << "sox";
    WavReader reader;
    ASSERT_EQ(Open(wav, &reader), 0) << c.bits << "/" << c.channels;
    // Asking for the source format as output means no conversion, so the bytes must come back
    // unchanged.
    reader.SetOutputFormat(reader.GetSourceFormat());
    const auto* format = reader.GetSourceFormat();
    EXPECT_EQ(format->wBitsPerSample, c.bits);
    EXPECT_EQ(format->nChannels, c.channels);
    EXPECT_EQ(format->nSamplesPerSec, c.rate);
    EXPECT_EQ(reader.GetLength(), raw.size());
    EXPECT_EQ(ReadAll(&reader), raw);
    // Seeking by output bytes, then reading on from there.
    ASSERT_EQ(reader.Seek(uint32_t(raw.size() / 2 / format->nBlockAlign * format->nBlockAlign)), 0);
    // The seek went to half the data rounded down to a whole frame: for 4004 bytes of 16-bit
    // stereo, 2002 / 4 * 4 = 2000.
    const Bytes tail = ReadAll(&reader);
    // Compared from the last byte backwards, so the tail must match the end of the raw samples.
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), raw.rbegin()));
  }
}

// Lengths and seeks count output bytes once a conversion is set.
TEST_F(WavReaderTest, LengthFollowsTheOutputFormat) {
  const Bytes wav = SoxWav(SeededBytes(1000, 1), 8, 1, 22050);
  ASSERT_FALSE(wav.empty());
  WavReader reader;
  ASSERT_EQ(Open(wav, &reader), 0);
  const auto stereo16 = korvex::test::MakeFormat(16, 2, 44100);
  ASSERT_EQ(reader.SetOutputFormat(&stereo16), 1);
  // 1000 source frames of one byte become 2000 frames at twice the rate, each 4 bytes in 16-bit
  // stereo: 8000.
  EXPECT_EQ(reader.GetLength(), 1000u * 2 * 4);
  EXPECT_EQ(ReadAll(&reader).size(), 8000u);
  const auto mono8low = korvex::test::MakeFormat(8, 1, 11025);
  ASSERT_EQ(reader.SetOutputFormat(&mono8low), 1);
  // At half the rate one frame in two is kept, and the length follows the new format although the
  // data was already read to its end.
  EXPECT_EQ(reader.GetLength(), 500u);
}

// Minimal hand-made file: RIFF, fmt (16 bytes), an odd LIST chunk with its pad
// byte, data. Each broken variant is refused.
Bytes HandMade(uint16_t tag = 1, uint16_t channels = 1, uint16_t bits = 8, uint16_t block = 1) {
  Bytes b;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto text = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i])); };
  text("RIFF");
  // Filled in at the end, when the length is known.
  put32(0);
  text("WAVE");
  text("fmt ");
  put32(16);
  put16(tag);
  put16(channels);
  put32(8000);
  // Derived from the block argument, so the byte rate agrees with the block size the caller asks
  // for, even a wrong one.
  put32(8000u * block);
  put16(block);
  put16(bits);
  text("LIST");
  // The size counts the three letters but not the pad byte after them. A reader that ignored the
  // pad would look for the next chunk at offset 47 instead of 48.
  put32(3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  text("data");
  put32(6);
  b.insert(b.end(), {1, 2, 3, 4, 5, 6});
  // The RIFF size leaves out the tag and the size field itself: 62 bytes in all give 54.
  const uint32_t riff = uint32_t(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(riff >> (8 * i));
  return b;
}

TEST_F(WavReaderTest, BrokenFilesAreRefused) {
  {
    WavReader reader;
    ASSERT_EQ(Open(HandMade(), &reader), 0);  // the LIST chunk's pad is skipped
    reader.SetOutputFormat(reader.GetSourceFormat());
    EXPECT_EQ(ReadAll(&reader), (Bytes{1, 2, 3, 4, 5, 6}));
  }
  // Changes one byte of the good file. Offset 0 is the RIFF tag, 4 the low byte of the RIFF size,
  // 16 that of the fmt size and 52 that of the data size.
  auto with = [](size_t offset, uint8_t value) {
    Bytes b = HandMade();
    b[offset] = value;
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The sizes just miss or clearly pass a limit: the data body starts at 56, so a size of 7 ends
  // at 63, one past the RIFF end at 62.
  const Case cases[] = {
      {"not RIFF", with(0, 'X')},
      {"RIFF size past the file", with(4, 0xFF)},
      {"fmt size past RIFF", with(16, 0xF0)},
      {"fmt shorter than 16", with(16, 14)},
      {"data size past RIFF", with(52, 7)},
      {"format tag 3", HandMade(3)},
      {"3 channels", HandMade(1, 3, 8, 3)},
      {"24 bits", HandMade(1, 1, 24, 3)},
      {"block align off", HandMade(1, 2, 8, 1)},
  };
  for (const auto& c : cases) {
    WavReader reader;
    EXPECT_NE(Open(c.bytes, &reader), 0) << c.name;
  }
  const Bytes whole = HandMade();
  // Cuts shorter than 12 bytes fail the signature check; longer ones still declare a RIFF end of
  // 62, which lies past the shortened file.
  for (size_t n = 0; n < whole.size(); ++n) {
    WavReader reader;
    EXPECT_NE(Open(Bytes(whole.begin(), whole.begin() + long(n)), &reader), 0) << n;
  }
}

// A sox file played as a static sound: the buffer's tap is its samples.
TEST_F(WavReaderTest, PlaysBitExact) {
  // Half a second of 16-bit stereo: 44100 frames of 4 bytes, halved, is 88200 bytes, hence the 500
  // ms expected below.
  const Bytes raw = SeededBytes(44100 * 4 / 2, 21);
  const Bytes wav = SoxWav(raw, 16, 2, 44100);
  ASSERT_FALSE(wav.empty());
  platform::ResetDirectSound();
  platform::SetDsManualMode(true);
  platform::SetDsCapture(true);
  platform::SetTimerManualMode(true);
  CSoundAPI* api = CreateDSSoundAPI(nullptr);
  CSoundManager* manager = api->CreateManager(nullptr);
  ASSERT_EQ(manager->Open(nullptr), 1);
  // Allocated with new because the reader's Release deletes the object; one on the stack could not
  // be handed over.
  auto* reader = new WavReader;
  ASSERT_EQ(Open(wav, reader), 0);
  reader->SetOutputFormat(reader->GetSourceFormat());
  CSound* sound = manager->LoadSoundWithReader(reader, nullptr, 0, 0);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetLengthMs(), 500u);
  ASSERT_EQ(sound->Play(), 1);
  // The step limit keeps the test from hanging if the sound never reports its end.
  for (int i = 0; i < 30 && sound->IsPlaying(); ++i) platform::DsMixerStep(2205);
  EXPECT_EQ(platform::DsBufferRecords().at(0).tap, raw);
  manager->Delete();
  api->Delete();
  platform::ResetTimerHooks();
  platform::ResetDirectSound();
}

}  // namespace
