// The library's entry: process attach and detach (module path, display mode
// detection, the surface layer), thread attach and detach (palette registry,
// the thread's context list), and the library-level exports.
//
// The per-thread context list stands in for a thread-local storage slot: a
// process flag says whether the "slot" is allocated (from the first context
// to process detach), and each thread keeps its own list pointer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Types.h"
#include "runtime/core/DisplayMode.h"

struct SlotList;
struct AppContext;

namespace korvex {

enum EntryReason : uint32_t { kProcessDetach = 0, kProcessAttach = 1, kThreadAttach = 2, kThreadDetach = 3 };

// The one entry point: the shared object's constructor and destructor and
// each thread's teardown call it; tests call it after scripting the screen.
// Always 1.
int32_t LibraryEntry(platform::HMODULE module, uint32_t reason);

platform::HMODULE LibraryModule();
// The library's own path, whole (no length limit).
const std::string& LibraryPath();
// The mode contexts get for a request of 0; 8 until process attach chose one.
DisplayMode DefaultDisplayMode();
// Chooses the mode from the screen (steps of process attach): 8 without a
// screen DC.
DisplayMode DetectDisplayMode();

// Export 11.
uint32_t GetLibraryVersion();
// Export 227: the virtual screen's bounds (null: nothing).
void GetVirtualScreenRect(platform::RECT* rect);

// Thread attach for the calling thread, once (the loading thread attached at
// process attach); its detach runs when the thread ends.
void AttachCallingThread();

// The calling thread's context list, or null when the slot is not allocated
// or the thread has none.
SlotList* GetThreadContextList();
// The calling thread's list, made (and the slot allocated) when missing; null
// when memory is short. The thread is attached to the library first.
SlotList* MakeThreadContextList();
// Frees the calling thread's list record when `list` is it.
void DropThreadContextList(SlotList* list);
// Whether the slot is allocated.
bool ThreadListSlotAllocated();

// The list that holds a context (whatever thread made it), or null.
SlotList* OwningContextList(const AppContext* context);
void SetOwningContextList(const AppContext* context, SlotList* list);

}  // namespace korvex
