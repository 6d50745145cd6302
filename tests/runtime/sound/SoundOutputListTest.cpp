// The list of sound outputs: the built-in output in front while any filter
// manager has its plug-ins loaded, no list after the last one frees them.
#include <gtest/gtest.h>

#include "platform/sound/DirectSound.h"
#include "runtime/sound/CSoundFilterMgr.h"
#include "runtime/sound/DSSound.h"

namespace {

TEST(SoundOutputListTest, BuiltInOutputWhileAnyManagerIsLoaded) {
  platform::ResetDirectSound();
  CFilterMgr& outputs = korvex::SoundOutputApiList();
  EXPECT_EQ(outputs.GetFilterCount(), 0);
  CSoundFilterMgr first, second;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    first.LoadSoundFiltersW(nullptr, 0);
    ASSERT_NE(korvex::SoundApiInstance(), nullptr);
    ASSERT_EQ(outputs.GetFilterCount(), 1);
    const FilterEntry* built_in = outputs.list->entries[0];
    EXPECT_EQ(built_in->module, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(built_in->create), reinterpret_cast<void*>(&CreateDSSoundAPI));
    second.LoadSoundFiltersW(nullptr, 0);
    first.FreeFilters();
    EXPECT_EQ(outputs.GetFilterCount(), 1);
    EXPECT_NE(korvex::SoundApiInstance(), nullptr);
    second.FreeFilters();
    EXPECT_EQ(korvex::SoundApiInstance(), nullptr);
    EXPECT_EQ(outputs.list, nullptr);
  }
  platform::ResetDirectSound();
}

}  // namespace
