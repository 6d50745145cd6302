/*
 * Builds and tears down application contexts: zeroed records holding a window list, sound
 * channels, a palette and a back buffer, entered in the calling thread's context list.
 * CreateBackBuffer works from the mode word and palette already stored in the context, so both
 * must be set before it runs, at creation and at a mode change alike. Teardown marks state bit 0
 * against re-entry, frees windows before the palette and back buffer, and frees the record last.
 * The display object is fetched on demand and released with the context.
 */
#include "runtime/services/AppContexts.h"

#include <new>

#include "platform/directdraw/DirectDraw.h"
#include "runtime/core/Banks.h"
#include "runtime/services/ContextPalette.h"
#include "runtime/core/DisplayMode.h"
#include "runtime/core/Memory.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/LibraryEntry.h"
#include "runtime/sound/SoundBank.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace korvex {
namespace {

constexpr uint16_t kInitialMode = 3;
constexpr int32_t kFullVolume = 100;
constexpr uint32_t kNoMusicDevice = 0xFFFFFFFF;
constexpr uint32_t kDriverBit = 0x10;
constexpr uint32_t kOlderDriverBit = 0x80;

void DeleteBackBuffer(AppContext* context) {
  if (context->back_buffer) delete context->back_buffer;
  context->back_buffer = nullptr;
}

// The mode of a loaded driver module's first prototype, 0 when it does not load.
int32_t DriverMode(int32_t module) {
  // Zero is the signal SetAppDisplayMode tests to fall back, so a driver is picked only when its
  // depth maps to a nonzero mode.
  if (!surface_prototypes::LoadDisplayDriver(module)) return 0;
  cSurfaceHandle* prototype = surface_prototypes::DriverPrototype(module, 4);
  return DepthToMode(prototype->GetDepth());
}

}  // namespace

void CreateBackBuffer(AppContext* context) {
  DeleteBackBuffer(context);
  auto* surface = new (std::nothrow) cBufferSurface;
  if (!surface) return;
  const int32_t mode = context->mode_word & 0x0F;
  // Mode 3 is fixed to 8 bits here without asking ModeToDepth; the context's palette is applied
  // below only to an 8-bit surface.
  const int32_t depth = mode == 3 ? 8 : ModeToDepth(mode);
  surface->SetDepthAndPalette(depth);
  if (context->palette && surface->depth == 8) surface->SetPalette(context->palette, 0);
  context->back_buffer = surface;
}

AppContext* CreateAppContext(platform::HINSTANCE instance, platform::HPALETTE palette) {
  AttachCallingThread();
  void* memory = nullptr;
  if (!MemAllocZeroed(sizeof(AppContext), &memory)) return nullptr;
  auto* context = static_cast<AppContext*>(memory);
  // The record is raw zeroed memory, so the list's constructor runs in place; FreeAppContext calls
  // the matching destructor by hand.
  new (&context->windows) SlotList;
  context->instance = instance;
  context->mode_word = kInitialMode;
  context->sample_volume = kFullVolume;
  context->channel_count = kSoundChannelCount;
  for (SoundChannel& channel : context->channels) channel.volume = kFullVolume;
  context->music.device = kNoMusicDevice;
  SetDisplayPalette(context, palette, nullptr);
  CreateBackBuffer(context);
  SlotList* list = MakeThreadContextList();
  // A context that cannot be listed is still returned, but without an owning list.
  if (list && list->Add(context)) SetOwningContextList(context, list);
  return context;
}

void FreeAppContext(AppContext* context) {
  if (!context || (context->state_flags & 1)) return;
  context->state_flags |= 1;
  StopContextSounds(context);
  // Windows go first: their teardown puts earlier palettes back into their device contexts before
  // the palette reference is dropped.
  int32_t position = context->windows.head;
  while (auto* window = static_cast<AppWindow*>(context->windows.Next(&position))) {
    DestroyAppWindow(window);
    position = context->windows.head;  // the list changed under us
  }
  EnterMemoryScope();
  FreeBank(context, 0);
  FreeBank(context, 5);
  FreeBank(context, 1);
  LeaveMemoryScope();
  ReleasePalette(context->palette);
  context->palette = nullptr;
  DeleteBackBuffer(context);
  if (SlotList* list = OwningContextList(context)) {
    list->Remove(list->Find(context));
    SetOwningContextList(context, nullptr);
    if (list->GetUsedCount() == 0) DropThreadContextList(list);
  }
  context->state_flags &= static_cast<uint16_t>(~1u);
  ReleaseDirectDraw(context);
  context->windows.Free();
  context->windows.~SlotList();
  void* memory = context;
  FreeAndNull(&memory);
}

uint32_t SetAppDisplayMode(AppContext* context, uint32_t request) {
  if (!context) return 0;
  int32_t mode = static_cast<int32_t>(request & 0x0F);
  if (mode == 0) {
    mode = DefaultDisplayMode();
  } else if (mode != 3 && mode != 4 && mode != 6 && mode != 7 && mode != 8) {
    mode = 3;
  }
  uint32_t word = static_cast<uint32_t>(mode);
  if (request & kDriverBit) {
    // For request 0x18 the newer driver is tried first; if its mode is 4 the word becomes 0x14. If
    // it does not load, asked becomes 0x98 and the older driver gives 0x90 plus its mode. If
    // neither loads, the word stays 8, without the driver bit.
    uint32_t asked = request;
    if (!(asked & kOlderDriverBit)) {
      if (int32_t driver = DriverMode(surface_prototypes::kDirect3D9)) {
        word = (asked & 0xFFF0) | static_cast<uint32_t>(driver);
      } else {
        asked |= kOlderDriverBit;
      }
    }
    if (asked & kOlderDriverBit) {
      if (int32_t driver = DriverMode(surface_prototypes::kDirect3D8))
        word = (asked & 0xFFF0) | kOlderDriverBit | static_cast<uint32_t>(driver);
    }
  }
  context->mode_word = static_cast<uint16_t>(word);
  CreateBackBuffer(context);
  // Each window holds its own copy of the mode word for colour lookups, so the copies must follow
  // the context's.
  int32_t position = context->windows.head;
  while (auto* window = static_cast<AppWindow*>(context->windows.Next(&position)))
    window->mode_word = context->mode_word;
  return context->mode_word;
}

int32_t AttachDirectDraw(AppContext* context) {
  if (!context) return 0;
  if (context->direct_draw) return 1;
  platform::IDirectDraw* first = nullptr;
  if (platform::SUCCEEDED(platform::DirectDrawCreate(nullptr, &first, nullptr)) && first) {
    if (platform::SUCCEEDED(first->SetCooperativeLevel(nullptr, platform::DDSCL_NORMAL))) {
      void* fourth = nullptr;
      if (platform::SUCCEEDED(first->QueryInterface(platform::IID_IDirectDraw4, &fourth)))
        context->direct_draw = static_cast<platform::IDirectDraw4*>(fourth);
    }
    // The queried interface carries its own reference, so the first one is released whether or not
    // the query succeeded.
    first->Release();
  }
  return context->direct_draw ? 1 : 0;
}

void ReleaseDirectDraw(AppContext* context) {
  if (!context || !context->direct_draw) return;
  platform::IDirectDraw4* held = context->direct_draw;
  // Cleared before the release so the context never holds a pointer to a released object, even if
  // the call throws.
  context->direct_draw = nullptr;
  try {
    held->Release();
  } catch (...) {
    // A failing release must not take the context's free down with it.
  }
}

}  // namespace korvex
