/*
 * Sets up and tears down the library's process-wide and per-thread state, and keeps one context
 * list for each thread that asks for it. LibraryEntry dispatches the attach and detach events;
 * threads other than the loading one attach through AttachCallingThread and detach through a
 * fiber-local slot's callback. A mutex-guarded map records which list holds which context, so the
 * owner can be looked up from another thread, and freeing a list first drops its entries there.
 */
#include "runtime/services/LibraryEntry.h"

#include <map>
#include <mutex>
#include <new>

#include "platform/display/Display.h"
#include "platform/modules/Modules.h"
#include "platform/process/Process.h"
#include "platform/windows/Window.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/core/SlotList.h"
#include "runtime/services/DisplayDetection.h"
#include "runtime/surface/SurfaceLayer.h"

namespace korvex {
namespace {

constexpr uint32_t kLibraryVersion = 0x00030118;
constexpr DisplayMode kInitialDefaultMode = 8;

platform::HMODULE g_module = nullptr;
std::string g_path;
DisplayMode g_default_mode = kInitialDefaultMode;
bool g_slot_allocated = false;

// Which list holds each context; a context may outlive its thread's list.
std::mutex g_owner_mutex;
std::map<const AppContext*, SlotList*> g_owners;

thread_local SlotList* t_list = nullptr;

// Thread state is trivially destructible (a thread-local object with a
// destructor would keep the library loaded); thread detach runs from the
// end-of-thread callback of a slot instead. The slot lives until process
// detach, so no thread calls into an unloaded library.
struct ThreadAttachment {
  bool attached;
  bool process_thread;  // the thread that loaded the library: detached by process detach
};
thread_local ThreadAttachment t_attachment{false, false};

std::mutex g_slot_mutex;
platform::DWORD g_detach_slot = platform::FLS_OUT_OF_INDEXES;

void DetachOnExit(void*) { LibraryEntry(g_module, kThreadDetach); }

void WatchThreadExit() {
  std::lock_guard lock(g_slot_mutex);
  // The first thread to get here allocates the one slot the process shares; if that fails, the
  // next thread tries again.
  if (g_detach_slot == platform::FLS_OUT_OF_INDEXES) g_detach_slot = platform::FlsAlloc(DetachOnExit);
  if (g_detach_slot != platform::FLS_OUT_OF_INDEXES) platform::FlsSetValue(g_detach_slot, &t_attachment);
}

void ForgetThreadExits() {
  std::lock_guard lock(g_slot_mutex);
  if (g_detach_slot != platform::FLS_OUT_OF_INDEXES) platform::FlsFree(g_detach_slot);
  g_detach_slot = platform::FLS_OUT_OF_INDEXES;
}


void FreeThreadList() {
  if (!g_slot_allocated || !t_list) return;
  {
    // Entries go before the list does, so a later OwningContextList call cannot hand out a pointer
    // to freed memory.
    std::lock_guard lock(g_owner_mutex);
    std::erase_if(g_owners, [](const auto& entry) { return entry.second == t_list; });
  }
  t_list->Free();
  // The list was built by placement new in MemAllocZeroed memory, so its destructor is called by
  // hand and the block goes back through FreeAndNull.
  t_list->~SlotList();
  void* memory = t_list;
  FreeAndNull(&memory);
  t_list = nullptr;
}

void ProcessAttach(platform::HMODULE module) {
  g_module = module;
  g_path = platform::GetOwnModulePath(reinterpret_cast<const void*>(&LibraryEntry));
  g_default_mode = kInitialDefaultMode;
  g_default_mode = DetectDisplayMode();
  t_attachment.process_thread = true;
  t_attachment.attached = true;
  InitSurfaceThread();
}

void ProcessDetach() {
  ExitSurfaceThread();
  FreeAllPalettes();
  FreeThreadList();
  // Cleared only after FreeThreadList, which does nothing once the flag is off.
  g_slot_allocated = false;
  t_attachment.attached = t_attachment.process_thread = false;
  ForgetThreadExits();
}

}  // namespace

int32_t LibraryEntry(platform::HMODULE module, uint32_t reason) {
  switch (reason) {
    case kProcessAttach: ProcessAttach(module); break;
    case kProcessDetach: ProcessDetach(); break;
    case kThreadAttach: AttachCallingThread(); break;
    case kThreadDetach:
      UnregisterPaletteThread();
      FreeThreadList();
      // Lets a later AttachCallingThread on the same thread attach it anew.
      t_attachment.attached = false;
      break;
    default: break;
  }
  return 1;
}

void AttachCallingThread() {
  if (t_attachment.attached) return;
  t_attachment.attached = true;
  // The thread that loaded the library registered at process attach.
  if (t_attachment.process_thread) return;
  RegisterPaletteThread();
  WatchThreadExit();
}

platform::HMODULE LibraryModule() { return g_module; }
const std::string& LibraryPath() { return g_path; }
DisplayMode DefaultDisplayMode() { return g_default_mode; }

DisplayMode DetectDisplayMode() { return static_cast<DisplayMode>(DetectScreenMode()); }

uint32_t GetLibraryVersion() { return kLibraryVersion; }

void GetVirtualScreenRect(platform::RECT* rect) {
  if (!rect) return;
  platform::OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  const bool known = platform::GetVersionExW(&version) != 0;
  const bool nt = version.dwPlatformId == platform::VER_PLATFORM_WIN32_NT;
  // Version 5.0 on NT qualifies and 4.0 does not; on the other platforms 4.10 does and 4.0 does
  // not. Older systems, or a failed version query, get the size of the screen DC from (0, 0)
  // below.
  if (known && ((nt && version.dwMajorVersion > 4) || (!nt && version.dwMinorVersion > 0))) {
    rect->left = platform::GetSystemMetrics(platform::SM_XVIRTUALSCREEN);
    rect->top = platform::GetSystemMetrics(platform::SM_YVIRTUALSCREEN);
    // The origin can be negative: with left -1920 and a width of 3840, right is 1920.
    rect->right = rect->left + platform::GetSystemMetrics(platform::SM_CXVIRTUALSCREEN);
    rect->bottom = rect->top + platform::GetSystemMetrics(platform::SM_CYVIRTUALSCREEN);
    return;
  }
  platform::HDC screen = platform::GetScreenDC();
  rect->left = rect->top = 0;
  rect->right = platform::GetDeviceCaps(screen, platform::HORZRES);
  rect->bottom = platform::GetDeviceCaps(screen, platform::VERTRES);
  if (screen) platform::ReleaseScreenDC(screen);
}

SlotList* GetThreadContextList() { return g_slot_allocated ? t_list : nullptr; }

SlotList* MakeThreadContextList() {
  AttachCallingThread();
  // The flag is set even when the allocation below fails; GetThreadContextList then still returns
  // null, because t_list is null.
  g_slot_allocated = true;
  if (t_list) return t_list;
  void* memory = nullptr;
  if (!MemAllocZeroed(sizeof(SlotList), &memory)) return nullptr;
  t_list = new (memory) SlotList;
  return t_list;
}

void DropThreadContextList(SlotList* list) {
  // Another thread's list is left alone, since t_list can be cleared only by the thread it belongs
  // to.
  if (list && list == t_list) FreeThreadList();
}

bool ThreadListSlotAllocated() { return g_slot_allocated; }

SlotList* OwningContextList(const AppContext* context) {
  std::lock_guard lock(g_owner_mutex);
  auto it = g_owners.find(context);
  return it == g_owners.end() ? nullptr : it->second;
}

void SetOwningContextList(const AppContext* context, SlotList* list) {
  std::lock_guard lock(g_owner_mutex);
  // A null list removes the entry, so a later lookup gives null.
  if (list) {
    g_owners[context] = list;
  } else {
    g_owners.erase(context);
  }
}

}  // namespace korvex
