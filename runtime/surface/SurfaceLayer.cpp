/*
 * Tracks which threads use the surface layer, with one heap record per thread that counts its
 * nested entries. A repeated entry or a nested exit only changes that count. A thread's first
 * entry and last exit also move threadCount, whose steps away from and back to zero build and free
 * the prototypes. All of this state sits in Globals() and is touched under surfaceLock, and every
 * entry needs an exit on the same thread.
 */
#include "runtime/surface/SurfaceLayer.h"

#include "platform/modules/Modules.h"
#include "platform/process/Process.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/surface/CpuFeatures.h"
#include "runtime/surface/LibraryGlobals.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

// Callers hold surfaceLock: the index is only good until a record is removed from the array.
int32_t FindThread(const PtrArray& block, uint32_t thread_id) {
  for (int32_t i = 0; i < block.count; ++i) {
    auto* record = static_cast<SurfaceThreadRecord*>(block.Get(i));
    if (record && record->threadId == thread_id) return i;
  }
  return -1;
}

// A new record for the thread; false (nothing changed) when memory is short.
bool AddThreadRecord(PtrArray& block, uint32_t thread_id) {
  void* memory = nullptr;
  if (!korvex::MemAllocZeroed(sizeof(SurfaceThreadRecord), &memory)) return false;
  auto* record = static_cast<SurfaceThreadRecord*>(memory);
  record->threadId = thread_id;
  record->enterCount = 1;
  // The array did not take the record, so it must be freed here or it would leak.
  if (block.Add(record) < 0) {
    korvex::FreeAndNull(&memory);
    return false;
  }
  return true;
}

}  // namespace

void InitSurfaceThread() {
  LibraryGlobals& globals = Globals();
  std::lock_guard lock(globals.surfaceLock);
  PtrArray& block = globals.threads.block;
  const uint32_t thread_id = platform::GetCurrentThreadId();
  const int32_t index = FindThread(block, thread_id);
  if (index >= 0) {
    ++static_cast<SurfaceThreadRecord*>(block.Get(index))->enterCount;
    return;
  }
  const bool registered = AddThreadRecord(block, thread_id);

  // GetVersionExW fails unless the size field is filled in first.
  platform::OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (platform::GetVersionExW(&version) && version.dwPlatformId == platform::VER_PLATFORM_WIN32_NT)
    globals.ntFamily = 1;
  CpuFeatures = ReadCpuFeatures();

  // A thread without a record is neither counted nor registered, so its
  // (absent) leave keeps the counts balanced.
  if (!registered) return;
  korvex::RegisterPaletteThread();
  if (globals.threadCount++ == 0) surface_prototypes::BuildSurfacePrototypes();
}

void ExitSurfaceThread() {
  LibraryGlobals& globals = Globals();
  {
    std::lock_guard lock(globals.surfaceLock);
    PtrArray& block = globals.threads.block;
    const int32_t index = FindThread(block, platform::GetCurrentThreadId());
    if (index < 0) return;
    auto* record = static_cast<SurfaceThreadRecord*>(block.Get(index));
    // After two entries the count is 2: the first exit leaves 1 and returns, the second reaches 0
    // and removes the record.
    if (record->enterCount > 0) --record->enterCount;
    if (record->enterCount > 0) return;
    void* memory = record;
    korvex::FreeAndNull(&memory);
    block.RemoveRange(index, 1);
    if (block.count == 0) block.Free();
    // Still under surfaceLock, so a thread entering now waits and then builds a fresh set.
    if (--globals.threadCount == 0) surface_prototypes::FreeSurfacePrototypes();
  }
  korvex::UnregisterPaletteThread();
}

int32_t IsNTFamily() {
  LibraryGlobals& globals = Globals();
  std::lock_guard lock(globals.surfaceLock);
  return globals.ntFamily;
}

int32_t SurfaceThreadCount() {
  LibraryGlobals& globals = Globals();
  std::lock_guard lock(globals.surfaceLock);
  return globals.threadCount;
}
