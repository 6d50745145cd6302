// A host playing bank sounds and music of a context through the ordinals,
// with the wav.sft plug-in, the emulated device stepped by hand and manual
// timer ticks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "InTempDir.h"
#include "KorvexHost.h"
#include "ScriptedSoundDevices.h"
#include "platform/mci/Mci.h"
#include "runtime/sound/CSoundFilterMgr.h"
#include "runtime/sound/SoundClasses.h"

namespace korvex::test {

#define KORVEX_ORD(n) host.Get<decltype(korvex_ord_##n)>(n)

using Bytes = std::vector<uint8_t>;

// The host deletes objects through their virtual operations, as a host
// application does, without the type information of the library's classes
// (which the sanitizer's type check would want).
template <typename T>
__attribute__((no_sanitize("vptr"))) void DeleteObject(T* object) {
  object->Delete();
}

// A PCM WAV file of the samples.
inline Bytes Wav(int bits, int channels, uint32_t rate, const Bytes& samples) {
  Bytes b(44 + samples.size());
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  auto tag = [&b](size_t at, const char* t) { std::memcpy(&b[at], t, 4); };
  const uint32_t align = uint32_t(channels * bits / 8);
  tag(0, "RIFF");
  put(4, uint32_t(36 + samples.size()), 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, uint32_t(channels), 2);
  put(24, rate, 4);
  put(28, rate * align, 4);
  put(32, align, 2);
  put(34, uint32_t(bits), 2);
  tag(36, "data");
  put(40, uint32_t(samples.size()), 4);
  std::copy(samples.begin(), samples.end(), b.begin() + 44);
  return b;
}

// Samples of 8-bit mono sound at 8000 Hz that never hold silence (128).
inline Bytes Samples(size_t count, uint8_t seed) {
  Bytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = uint8_t(((i * 37 + seed) % 200) + 1 + (((i * 37 + seed) % 200) >= 127));
  return b;
}

class SoundBankHost : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.loaded());
    ScriptSoundDevices();
    platform::ResetMci();
    platform::SetMciManualMode(true);
    dir = folder_.emplace().path();
    filters = KORVEX_ORD(795)();
    ASSERT_NE(filters, nullptr);
    KORVEX_ORD(592)(filters, WAV_PLUGIN_DIR, 0);
    manager = KORVEX_ORD(389)(nullptr);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(KORVEX_ORD(593)(manager, nullptr), 1);
    context = KORVEX_ORD(2)(nullptr, nullptr);
    ASSERT_NE(context, nullptr);
  }

  void TearDown() override {
    if (context) KORVEX_ORD(4)(context);
    if (manager) DeleteObject(manager);
    if (filters) {
      KORVEX_ORD(457)(filters);
      DeleteObject(filters);
    }
    EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
    folder_.reset();
    platform::ResetMci();
    ResetSoundDevices();
  }

  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }

  int32_t AddSample(const char* name, const Bytes& data, uint32_t flags = 1) {
    return KORVEX_ORD(185)(context, flags, name, data.data(), uint32_t(data.size()));
  }

  int32_t Play(uintptr_t id, uint32_t flags = 0, int32_t loops = 0, int32_t channel = 0) {
    return KORVEX_ORD(190)(manager, context, id, nullptr, flags, loops, channel);
  }

  // Mixer steps of 50 ms, each followed by a timer tick.
  static void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      platform::DsMixerStep(platform::DsPrimaryFormat().nSamplesPerSec / 20);
      platform::FireTimerTicks();
    }
  }

  KorvexHost host;
  std::optional<TempFolder> folder_;
  std::filesystem::path dir;
  CSoundFilterMgr* filters = nullptr;
  CSoundManager* manager = nullptr;
  AppContext* context = nullptr;
};

}  // namespace korvex::test
