// Contexts: display mode requests (with and without display-driver modules),
// back buffers and window mode words that follow them, per-thread lists.
#include <gtest/gtest.h>

#include <thread>

#include "platform/modules/Modules.h"
#include "runtime/core/DisplayMode.h"
#include "runtime/core/SlotList.h"
#include "runtime/services/LibraryEntry.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "ServicesFixture.h"
#include "case_names.h"

using namespace platform;

namespace {

// Requests display modes and checks that the returned word, the context, its window and its back
// buffer agree, then follows contexts through the per-thread slot lists as they are made and
// freed. The table of mode cases drives one parameterised test, in which a zero word or depth
// means the expected value is worked out at run time. The list tests count the used slots the
// calling thread sees, so a context made elsewhere must not appear there. A test that frees
// context_ puts a new one in its place.
struct ModeCase {
  const char* name;
  uint32_t request;
  uint32_t word;
  int depth;
};

// Word 0: the default display mode, whatever process attach chose.
const ModeCase kModes[] = {
    {"DefaultMode", 0, 0, 0},  {"TwoBecomesThree", 2, 3, 8},   {"TrueColour24", 4, 4, 24},
    {"FiveBecomesThree", 5, 3, 8}, {"HighColour555", 6, 6, 15}, {"HighColour565", 7, 7, 16},
    {"NineBecomesThree", 9, 3, 8}, {"HighBitsDropped", 0x4004, 4, 24},
    {"DriverWithoutModules", 0x13, 3, 8}, {"OlderDriverWithoutModules", 0x98, 8, 32},
};

class DisplayModes : public ServicesTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModes, RequestGivesModeBackBufferAndWindowWords) {
  // The window exists before the request, so its mode word shows that the change reaches windows
  // already open.
  AppWindow* window = Make(Params(-64, -48));
  ASSERT_TRUE(IsRecord(window));
  const uint32_t word = GetParam().word ? GetParam().word : korvex::DefaultDisplayMode();
  EXPECT_EQ(korvex::SetAppDisplayMode(context_, GetParam().request), word);
  EXPECT_EQ(context_->mode_word, word);
  EXPECT_EQ(window->mode_word, word);
  ASSERT_NE(context_->back_buffer, nullptr);
  // A zero depth in the table is worked out from the word: 3 gives 8 here, other words go through
  // ModeToDepth.
  const int depth = GetParam().depth ? GetParam().depth : (word == 3 ? 8 : korvex::ModeToDepth(int32_t(word)));
  EXPECT_EQ(context_->back_buffer->depth, depth);
}

INSTANTIATE_TEST_SUITE_P(Requests, DisplayModes, ::testing::ValuesIn(kModes), CaseName());

TEST_F(ServicesTest, EachMissingDriverModuleIsTriedOnce) {
  // Unloading the drivers and clearing the log make the count below start from zero, whatever ran
  // earlier.
  UnloadDisplayDrivers();
  ClearLoadLibraryLog();
  korvex::SetAppDisplayMode(context_, 0x13);
  EXPECT_EQ(LoadLibraryLogSize(), 2);  // the newer module, then the older one
  korvex::SetAppDisplayMode(context_, 0x13);
  // Still 2 after the same request again: a module that failed to load is remembered and not
  // looked for twice.
  EXPECT_EQ(LoadLibraryLogSize(), 2);
  UnloadDisplayDrivers();
}

TEST_F(ServicesTest, NewContextsStartWithTheirDocumentedValues) {
  EXPECT_EQ(context_->mode_word, 3);
  EXPECT_EQ(context_->sample_volume, 100);
  EXPECT_EQ(context_->channel_count, 32);
  EXPECT_EQ(context_->channels[31].volume, 100);
  EXPECT_EQ(context_->music.device, 0xFFFFFFFFu);
  ASSERT_NE(context_->palette, nullptr);
  ASSERT_NE(context_->back_buffer, nullptr);
  EXPECT_EQ(context_->back_buffer->depth, 8);
  // A null context gives mode word 0, and freeing null must simply return.
  EXPECT_EQ(korvex::SetAppDisplayMode(nullptr, 4), 0u);
  korvex::FreeAppContext(nullptr);
}

TEST_F(ServicesTest, TheLastContextOfAThreadTakesItsListAlong) {
  SlotList* list = korvex::GetThreadContextList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetUsedCount(), 1);
  korvex::FreeAppContext(context_);
  // The list went with its last context, so the pointer in list is dead from here on and the
  // checks below fetch the list anew.
  EXPECT_EQ(korvex::GetThreadContextList(), nullptr);
  context_ = korvex::CreateAppContext(nullptr, nullptr);
  ASSERT_NE(korvex::GetThreadContextList(), nullptr);
  EXPECT_EQ(korvex::GetThreadContextList()->GetUsedCount(), 1);
}

TEST_F(ServicesTest, AFreeInProgressIsNotRepeated) {
  context_->state_flags |= 1;
  korvex::FreeAppContext(context_);  // nothing: the host says a free runs
  EXPECT_EQ(korvex::GetThreadContextList()->GetUsedCount(), 1);
  // Clearing the bit lets a later free of this context do its work again.
  context_->state_flags &= ~1u;
}

TEST_F(ServicesTest, ContextsOfTwoThreadsKeepApartAndOutliveTheirThread) {
  AppWindow* mine = Make(Params(-32, -32));
  ASSERT_TRUE(IsRecord(mine));
  AppContext* theirs = nullptr;
  // Joining at once makes theirs safe to read below and ensures that the other thread has ended
  // before its context is examined.
  std::thread([&] {
    theirs = korvex::CreateAppContext(nullptr, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(korvex::GetThreadContextList()->GetUsedCount(), 1);
    // This thread's lookups see only its own contexts' windows.
    EXPECT_EQ(korvex::FindAppWindow(mine->window), nullptr);
  }).join();
  EXPECT_EQ(korvex::GetThreadContextList()->GetUsedCount(), 1);
  EXPECT_EQ(korvex::FindAppWindow(mine->window), mine);
  // The other thread's list went with it; its context is still whole.
  EXPECT_EQ(theirs->mode_word, 3);
  korvex::FreeAppContext(theirs);
}

TEST_F(ServicesTest, AContextFreedFromAnotherThreadLeavesItsOwnersList) {
  AppContext* second = korvex::CreateAppContext(nullptr, nullptr);
  ASSERT_EQ(korvex::GetThreadContextList()->GetUsedCount(), 2);
  std::thread([&] { korvex::FreeAppContext(second); }).join();
  SlotList* list = korvex::GetThreadContextList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetUsedCount(), 1);
  // Find gives 0 for a context that is not listed, so the one used slot left belongs to context_.
  EXPECT_EQ(list->Find(second), 0);
}

}  // namespace
