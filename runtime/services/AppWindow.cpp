// ALGORITHM: a record is made and listed in its context first, then the
// window is found or made; the record pointer reaches the window procedure at
// WM_CREATE through the creation value (at the offset of the MDI creation
// record's value, which both creation paths share) and lives in window word 0
// afterwards. Windows the library made are freed by their procedure at
// WM_DESTROY; attached and adopted ones by DestroyAppWindow itself.
#include "runtime/services/AppWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/process/Process.h"
#include "platform/windows/Window.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/services/AppContexts.h"
#include "runtime/services/FullScreenWindow.h"
#include "runtime/services/LibraryEntry.h"
#include "runtime/services/SpritePool.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowGdi.h"
#include "runtime/services/WindowPainting.h"
#include "runtime/services/WindowPalettes.h"
#include "runtime/surface/SurfaceHandle.h"

namespace korvex {
namespace {

using namespace platform;

constexpr uint32_t kWhiteColour = 0x00FFFFFF;
constexpr int32_t kOpaqueMix = 2;
constexpr int32_t kCopyPen = 13;
// A cursor parameter of 1 asks for the system arrow instead of naming a handle.
constexpr uintptr_t kStandardArrow = 1;
constexpr int32_t kAttachKind = 3;
constexpr int32_t kLargeKind = 1;
constexpr uint16_t kMdiKinds = kKindMdiFrame | kKindMdiChild;
// Where both creation records keep the creation value.
constexpr size_t kCreationValueOffset = offsetof(MDICREATESTRUCTW, lParam);
constexpr DWORD kMdiClientStyle = 0x52300000;
constexpr INT kMdiClientWidth = 600;
constexpr INT kMdiClientHeight = 400;
constexpr UINT kFirstMdiChildId = 50;

HCURSOR StandardArrow() { return LoadCursorW(nullptr, IDC_ARROW); }

// Records whose window is being found or made on this thread: not measured
// yet, and freed only by their creator. A chain through the creators' stack
// frames (a thread-local with a destructor would pin the library).
struct Creating {
  AppWindow* record;
  Creating* next;
};
// Head of the chain for this thread. Creations can nest, for example when a window makes another
// while handling its own creation, so each one pushes and pops its own link.
thread_local Creating* t_creating = nullptr;

bool BeingCreated(const AppWindow* window) {
  for (const Creating* c = t_creating; c; c = c->next)
    if (c->record == window) return true;
  return false;
}

// Turns a class name or title parameter into UTF-16; narrow text is read as UTF-8. Null text, or
// text that cannot be converted, gives an empty string. With a length of -1 the count includes the
// terminator: "abc" gives n = 4, and the final resize trims the string to 3.
std::u16string WideOf(uintptr_t text, bool wide) {
  if (!text) return {};
  if (wide) return reinterpret_cast<const char16_t*>(text);
  const char* ansi = reinterpret_cast<const char*>(text);
  int n = MultiByteToWideChar(CP_UTF8, 0, ansi, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, ansi, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The creation block CreateWindowEx passes: the record at the shared offset.
struct CreationBlock {
  MDICREATESTRUCTW record;
};

// For an MDI child the creation parameter is the MDI client's creation record; for other windows
// it is a CreationBlock. Both hold the record pointer at the same offset, so one read serves both.
// Without a creation parameter the result is null and the window is handled without a record.
AppWindow* RecordFromCreation(LPARAM lParam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  if (!cs || !cs->lpCreateParams) return nullptr;
  LPARAM value;
  std::memcpy(&value, static_cast<const uint8_t*>(cs->lpCreateParams) + kCreationValueOffset, sizeof value);
  return reinterpret_cast<AppWindow*>(value);
}

// Does nothing for a record without a context. It must run before DeleteRecord, or the context's
// list would keep a dangling pointer.
void Unlist(AppWindow* window) {
  if (!window->context) return;
  SlotList& list = window->context->windows;
  list.Remove(list.Find(window));
}

// Frees only the memory of the record. Its resources must already be released and its list entry
// removed; DeleteWindowObject does all three in that order.
void DeleteRecord(AppWindow* window) {
  ForgetFullScreenWindow(window);
  void* memory = window;
  FreeAndNull(&memory);
}


// The record arrives zeroed, so only fields whose starting value differs from zero, or depends on
// the context or parameters, are set here.
void InitialiseRecord(AppWindow* window, AppContext* context, const AppWindowParams* params) {
  window->context = context;
  // For kind 3 the parameter is the window itself, not a parent.
  window->parent = params->kind == kAttachKind ? nullptr : reinterpret_cast<HWND>(params->parent);
  window->mode_word = context->mode_word;
  window->background_colour = kWhiteColour;
  const int32_t entries = GetDefaultPalette(nullptr, context->mode_word & 0x0F, context);
  // The last palette entry serves as the background index: 256 entries give 255, and a mode with
  // no entries gives 0.
  window->background_index = static_cast<uint16_t>(entries > 0 ? entries - 1 : 0);
  window->pen_width_minus_one = 1;
  window->bk_mode = kOpaqueMix;
  window->rop2 = kCopyPen;
}

// Window words, window size and MDI: finds or makes the window. Null on failure.
HWND FindOrMakeWindow(AppWindow* record, const AppWindowParams* params, bool wide, INT width, INT height) {
  const std::u16string className = WideOf(params->class_name, wide);
  const std::u16string title = WideOf(params->title, wide);
  if (params->kind == kAttachKind) {
    record->kind_flags |= kKindAttached;
    return reinterpret_cast<HWND>(params->parent);
  }
  // The adopted field is read only when the caller's size says its parameter record reaches that
  // far; a shorter record from a caller must not be read past its end.
  if (params->size >= kAppWindowParamsAdoptSize && params->adopted) {
    // An adopted window loses the own-DC bit, so GetAppWindowDC fetches a device context on
    // request instead of returning one kept since creation.
    record->kind_flags = static_cast<uint16_t>((record->kind_flags & ~kKindOwnDC) | kKindAdopted);
    return reinterpret_cast<HWND>(params->adopted);
  }
  if (record->kind_flags & kKindMdiChild) {
    // An MDI child needs a parent that already has a record, because the client window that
    // creates it is taken from there. The position and size in the parameters are not used;
    // Windows chooses them.
    AppWindow* frame = FindWindowObject(reinterpret_cast<HWND>(params->parent));
    if (!frame) return nullptr;
    record->mdi_client = frame->mdi_client;
    MDICREATESTRUCTW mdi{className.c_str(), title.c_str(), reinterpret_cast<HANDLE>(params->instance),
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, params->style,
                         reinterpret_cast<LPARAM>(record)};
    return reinterpret_cast<HWND>(SendMessageW(record->mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mdi)));
  }
  // The block lives on this stack frame, which is long enough because WM_CREATE is delivered
  // before CreateWindowExW returns. Nothing may keep a pointer to the block; only the record
  // pointer inside it is taken.
  CreationBlock block{};
  block.record.lParam = reinterpret_cast<LPARAM>(record);
  return CreateWindowExW(params->ex_style, className.c_str(), params->title ? title.c_str() : nullptr,
                         params->style, params->x, params->y, width, height, reinterpret_cast<HWND>(params->parent),
                         reinterpret_cast<HMENU>(params->menu), reinterpret_cast<HINSTANCE>(params->instance), &block);
}

// Works out the frame thickness and the largest client area. A window of 816 by 639 with a client
// of 800 by 600 has a frame of 16 by 39. A positive maximum is an outer size, so 816 gives an area
// of 800; a negative one is already a client size, so -800 gives 800 as well.
void Measure(AppWindow* record, const AppWindowParams* params) {
  RECT window{}, client{};
  GetWindowRect(record->window, &window);
  GetClientRect(record->window, &client);
  record->frame_width = (window.right - window.left) - (client.right - client.left);
  record->frame_height = (window.bottom - window.top) - (client.bottom - client.top);
  // An attached window has no maximum in its parameters, so its present outer size becomes the
  // area.
  if (params->kind == kAttachKind) {
    record->area_width = window.right - window.left;
    record->area_height = window.bottom - window.top;
  } else {
    record->area_width = params->max_width < 0 ? -params->max_width : params->max_width - record->frame_width;
    record->area_height = params->max_height < 0 ? -params->max_height : params->max_height - record->frame_height;
  }
}

// Every early exit undoes what was built so far: resources, then the list entry, then the record.
// Failures come back as kCreate codes cast to a pointer, so callers must compare the result with
// those codes before using it as a record.
AppWindow* CreateWindowObject(AppContext* context, const AppWindowParams* params, bool wide) {
  if (!context) return reinterpret_cast<AppWindow*>(kCreateNoContext);
  void* memory = nullptr;
  if (!params || !MemAllocZeroed(sizeof(AppWindow), &memory)) return reinterpret_cast<AppWindow*>(kCreateNoMemory);
  auto* record = static_cast<AppWindow*>(memory);
  InitialiseRecord(record, context, params);
  if (!context->windows.Add(record)) {
    DeleteRecord(record);
    return reinterpret_cast<AppWindow*>(kCreateNoMemory);
  }

  INT width = params->width, height = params->height;
  // A negative width means that both sizes are client sizes, so the height must be negative too.
  // For -800 by -600 the rectangle starts as 800 by 600 and grows by the borders the styles call
  // for. The FALSE argument leaves a menu bar out of the sum. Default sizes pass through
  // unchanged, as they are markers and not lengths.
  if (params->kind != kAttachKind && width != CW_USEDEFAULT && height != CW_USEDEFAULT && width < 0) {
    RECT r{0, 0, -width, -height};
    AdjustWindowRectEx(&r, params->style, FALSE, params->ex_style);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }

  if (params->kind == kLargeKind) {
    void* list = nullptr;
    if (MemAllocZeroed(sizeof(UpdateRectList), &list)) record->update_list = static_cast<UpdateRectList*>(list);
    record->sprite_pool = MakeSpritePool(kLargePoolBlocks);
  } else {
    record->sprite_pool = MakeSpritePool(0);
  }
  // A window of kind 1 cannot work without both its update list and its pool; the other kinds need
  // only the pool. FreeWindowResources accepts the half-built record because it skips or tolerates
  // the fields that are still zero.
  if (!record->sprite_pool || (params->kind == kLargeKind && !record->update_list)) {
    FreeWindowResources(record);
    Unlist(record);
    DeleteRecord(record);
    return reinterpret_cast<AppWindow*>(kCreateNoMemory);
  }

  record->cursor = params->cursor == kStandardArrow ? StandardArrow() : reinterpret_cast<HCURSOR>(params->cursor);
  if (params->kind == kLargeKind) {
    // For kind 1 the brush field holds a palette index when the colour has one, and the raw
    // parameter otherwise. For the other kinds it holds a brush, with 1 standing for the stock
    // white brush.
    const int32_t index = ColorToModeIndex(context, context->mode_word & 0x0F, static_cast<uint32_t>(params->background));
    record->background_brush = index >= 0 ? static_cast<uintptr_t>(index) : params->background;
  } else {
    record->background_brush = params->background == 1 ? reinterpret_cast<uintptr_t>(window_gdi::StockBrush(window_gdi::kWhiteBrush))
                                                        : params->background;
  }
  // The flags must be in place before the window is made, since WM_CREATE reads them to decide
  // whether to build an MDI client. Only the low 16 bits of the caller's flags are kept;
  // FindOrMakeWindow adds the attached or adopted bit afterwards.
  record->kind_flags = static_cast<uint16_t>((params->kind_flags & 0xFFFF) | kKindOwnDC | (wide ? kKindWide : 0));

  // While this link is on the chain, WM_DESTROY leaves the record alone and WM_SIZE applies no
  // limit. Without it, a window destroyed during its own creation would free the record this
  // function still uses.
  Creating creating{record, t_creating};
  t_creating = &creating;
  HWND hwnd = FindOrMakeWindow(record, params, wide, width, height);
  t_creating = creating.next;
  const bool made = !(record->kind_flags & (kKindAttached | kKindAdopted));
  // A window destroyed inside its own creation leaves its record to us.
  if (!hwnd || !IsWindow(hwnd)) {
    FreeWindowResources(record);
    Unlist(record);
    DeleteRecord(record);
    return reinterpret_cast<AppWindow*>(kCreateNoWindow);
  }
  record->window = hwnd;
  // Only windows made here get the record pointer in their window word; in an attached or adopted
  // window that word belongs to its owner. Offset 0 requires the window class to reserve extra
  // bytes for a pointer.
  if (made) {
    if (wide) {
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(record));
    } else {
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(record));
    }
  }
  Measure(record, params);
  if (made) record->own_dc = GetDC(hwnd);
  if (context->palette) window_palettes::SelectDisplayPalette(record, context->palette);
  return record;
}

// Children are found by comparing parent handles across the context's records. InitialiseRecord
// gives an attached record no parent, so it is not swept up here even if its window is a child.
void DestroyChildWindows(AppWindow* window) {
  AppContext* context = window->context;
  if (!context || !window->window) return;
  // Destroying a child may free others: snapshot, and recheck each.
  std::vector<AppWindow*> children;
  int32_t position = context->windows.head;
  while (auto* other = static_cast<AppWindow*>(context->windows.Next(&position)))
    if (other != window && other->parent == window->window) children.push_back(other);
  for (AppWindow* child : children)
    if (context->windows.Find(child) > 0) DestroyAppWindow(child);
}

// Resources go first because releasing them needs the record's fields; the list entry goes before
// the memory so that no lookup can meet a freed record.
void DeleteWindowObject(AppWindow* window) {
  FreeWindowResources(window);
  Unlist(window);
  DeleteRecord(window);
}

// The default procedure the kind flags (or, without a record, the parent's
// class) choose.
LRESULT DefaultProcessing(AppWindow* record, HWND parent, bool wide, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  uint16_t kinds = 0;
  HWND client = nullptr;
  if (record) {
    kinds = record->kind_flags & kMdiKinds;
    client = record->mdi_client;
  } else if (parent) {
    // The buffer holds 15 characters and a terminator, enough for the name compared below; a
    // longer class name is cut off and cannot match it. A failed call returns 0 and leaves an
    // empty name.
    char16_t name[16];
    INT n = GetClassNameW(parent, name, 16);
    std::u16string lower(name, static_cast<size_t>(std::max(n, 0)));
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (lower == u"mdiclient") kinds = kKindMdiChild;
  }
  // The comparison is with the whole pair of MDI bits, so a record with both set gets the plain
  // default procedure. The frame's default procedure also needs the client handle to handle its
  // children.
  if (kinds == kKindMdiFrame)
    return wide ? DefFrameProcW(hwnd, client, message, wParam, lParam) : DefFrameProcA(hwnd, client, message, wParam, lParam);
  if (kinds == kKindMdiChild)
    return wide ? DefMDIChildProcW(hwnd, message, wParam, lParam) : DefMDIChildProcA(hwnd, message, wParam, lParam);
  return wide ? DefWindowProcW(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// Runs from the frame's WM_CREATE, so the client exists before any child is asked for;
// FindOrMakeWindow copies this handle from the frame into each MDI child. The menu argument 1 is
// the child window's identifier, as it is for any child window.
void MakeMdiClient(AppWindow* record, HWND frame, bool wide) {
  CLIENTCREATESTRUCT data{nullptr, kFirstMdiChildId};
  HINSTANCE instance = record->context ? record->context->instance : nullptr;
  record->mdi_client = wide ? CreateWindowExW(0, u"mdiclient", nullptr, kMdiClientStyle, 0, 0, kMdiClientWidth,
                                              kMdiClientHeight, frame, reinterpret_cast<HMENU>(1), instance, &data)
                            : CreateWindowExA(0, "mdiclient", nullptr, kMdiClientStyle, 0, 0, kMdiClientWidth,
                                              kMdiClientHeight, frame, reinterpret_cast<HMENU>(1), instance, &data);
}

// WM_SIZE: keeps the client inside the area; a correction's own WM_SIZE
// passes through. 0 when the message is handled here.
bool KeepInsideArea(AppWindow* record, HWND hwnd, LPARAM lParam) {
  // SetWindowPos below sends a WM_SIZE of its own before it returns. That nested call finds the
  // bit set, clears it and lets the message through, which stops the correction from recursing.
  // Stretching windows have no limit at all.
  if (record->kind_flags & (kKindSizing | kKindStretch)) {
    record->kind_flags &= static_cast<uint16_t>(~kKindSizing);
    return false;
  }
  record->kind_flags |= kKindSizing;
  int32_t width = LOWORD(static_cast<uintptr_t>(lParam));
  int32_t height = HIWORD(static_cast<uintptr_t>(lParam));
  // A record not yet measured (its area is 0 during creation) imposes no limit.
  if (!BeingCreated(record) && (width > record->area_width || height > record->area_height)) {
    // With an area of 640 by 480 and a frame of 16 by 39, a client of 800 by 400 is cut to 640 by
    // 400, and the window is set to 656 by 439.
    width = std::min(width, record->area_width);
    height = std::min(height, record->area_height);
    SetWindowPos(hwnd, nullptr, 0, 0, width + record->frame_width, height + record->frame_height,
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    // Cleared again here because no nested WM_SIZE arrives when the window's size did not change;
    // a bit left set would let the next oversized change through.
    record->kind_flags &= static_cast<uint16_t>(~kKindSizing);
    return true;
  }
  record->kind_flags &= static_cast<uint16_t>(~kKindSizing);
  return false;
}

// Both exported procedures end here, differing only in which default procedures they use.
// WM_CREATE is handled before the lookup, because the record cannot be found by handle until its
// window field is set. Messages that arrive earlier find no record and go to default processing,
// as do those of windows without one.
LRESULT WindowProc(bool wide, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    AppWindow* record = RecordFromCreation(lParam);
    if (record) {
      record->window = hwnd;
      if ((record->kind_flags & kMdiKinds) == kKindMdiFrame) MakeMdiClient(record, hwnd, wide);
    }
    return DefaultProcessing(record, nullptr, wide, hwnd, message, wParam, lParam);
  }
  AppWindow* record = FindWindowObject(hwnd);
  // The parent matters only when there is no record: its class name then tells whether this is an
  // MDI child.
  HWND parent = record ? nullptr : GetParent(hwnd);
  switch (message) {
    case WM_DESTROY:
    case WM_MDIDESTROY:
      // The record is freed during this message, so nothing after it may use the pointer.
      // DestroyAppWindow relies on this and checks the list afterwards.
      if (record && !BeingCreated(record)) DeleteWindowObject(record);
      return 0;
    case WM_SIZE:
      if (record && record->context && KeepInsideArea(record, hwnd, lParam)) return 0;
      break;
    case WM_PAINT:
      if (record && PaintFromSurface(record)) return 0;
      break;
    case WM_ERASEBKGND:
      if (record && !(record->kind_flags & kKindDefaultPaint))
        return EraseBackground(record, reinterpret_cast<HDC>(wParam));
      break;
    case WM_GETMINMAXINFO:
      if (record) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The limits are outer sizes, area plus frame, and only ever lower what Windows proposes.
        // This stops a drag or a maximise before KeepInsideArea would have to correct it.
        const LONG most_x = record->area_width + record->frame_width;
        const LONG most_y = record->area_height + record->frame_height;
        info->ptMaxSize = POINT{std::min(info->ptMaxSize.x, most_x), std::min(info->ptMaxSize.y, most_y)};
        info->ptMaxTrackSize =
            POINT{std::min(info->ptMaxTrackSize.x, most_x), std::min(info->ptMaxTrackSize.y, most_y)};
      }
      break;
    case WM_MOUSEMOVE:
      if (record) {
        // Set on every move so that a cursor chosen by SetAppWindowCursor or the wait cursor stays
        // in force; returning 0 skips default processing.
        SetCursor(record->cursor);
        return 0;
      }
      break;
    default: break;
  }
  return DefaultProcessing(record, parent, wide, hwnd, message, wParam, lParam);
}

// The process-wide message-filter hook; unguarded, one thread installs it.
HHOOK g_hook = nullptr;
// Installs not yet matched by a removal; the hook is taken out when this falls to 0.
int32_t g_hook_count = 0;

}  // namespace

AppWindow* CreateAppWindow(AppContext* context, const AppWindowParams* params) {
  return CreateWindowObject(context, params, false);
}

AppWindow* CreateAppWindowW(AppContext* context, const AppWindowParams* params) {
  return CreateWindowObject(context, params, true);
}

namespace {
// The window travels in the parent field and kind 3 marks it as such. All fields not set here stay
// zero, so there is no adopted window, no menu and no kind flag.
AppWindowParams AttachParams(AppContext* context, HWND window) {
  AppWindowParams params{};
  params.size = kAppWindowParamsSize;
  params.instance = context ? reinterpret_cast<uintptr_t>(context->instance) : 0;
  params.parent = reinterpret_cast<uintptr_t>(window);
  params.kind = kAttachKind;
  params.cursor = kStandardArrow;
  params.background = reinterpret_cast<uintptr_t>(window_gdi::StockBrush(window_gdi::kBlackBrush));
  return params;
}
}  // namespace

AppWindow* AttachAppWindow(AppContext* context, HWND window) {
  const AppWindowParams params = AttachParams(context, window);
  return CreateWindowObject(context, &params, false);
}

AppWindow* AttachAppWindowW(AppContext* context, HWND window) {
  const AppWindowParams params = AttachParams(context, window);
  return CreateWindowObject(context, &params, true);
}

// Children go first, while their parent's handle is still valid for matching. For an attached or
// adopted window only the record goes; the window itself stays open.
void DestroyAppWindow(AppWindow* window) {
  if (!window) return;
  DestroyChildWindows(window);
  if (window->kind_flags & (kKindAttached | kKindAdopted)) {
    DeleteWindowObject(window);
    return;
  }
  // Copied out first, because destroying the window normally frees the record from inside
  // WM_DESTROY. After that the record's address may only be compared against the list, not
  // followed.
  HWND hwnd = window->window;
  AppContext* context = window->context;
  // An MDI child has to be closed through its client window, which keeps its own account of the
  // active child and the window menu.
  if (window->kind_flags & kKindMdiChild) {
    if (window->kind_flags & kKindWide) {
      SendMessageW(window->mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
    } else {
      SendMessageA(window->mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
    }
  } else {
    DestroyWindow(hwnd);
  }
  // A window whose procedure never saw WM_DESTROY leaves its record behind.
  if (context && context->windows.Find(window) > 0) DeleteWindowObject(window);
}

// Walks every window of every context in the calling thread's list, so a handle belonging to
// another thread's context gives null. WindowProc calls it for each message except WM_CREATE,
// which makes its cost grow with the number of windows.
AppWindow* FindWindowObject(HWND hwnd) {
  if (!hwnd) return nullptr;
  SlotList* contexts = GetThreadContextList();
  if (!contexts) return nullptr;
  int32_t position = contexts->head;
  while (auto* context = static_cast<AppContext*>(contexts->Next(&position))) {
    int32_t at = context->windows.head;
    while (auto* window = static_cast<AppWindow*>(context->windows.Next(&at)))
      if (window->window == hwnd) return window;
  }
  return nullptr;
}

AppWindow* FindAppWindow(HWND hwnd) { return FindWindowObject(hwnd); }

// Each pointer is cleared once released, so the function can run on a partly built record and a
// second call finds nothing to free twice. The sprites must be deleted while their pool still
// exists.
void FreeWindowResources(AppWindow* window) {
  if (window->sprite_pool) {
    DeleteAllSprites(window);
    FreeSpritePool(window->sprite_pool);
    window->sprite_pool = nullptr;
  }
  void* layers = window->layers;
  FreeAndNull(&layers);
  window->layers = nullptr;
  window->layer_count = 0;
  DeleteSurface(window->layer_surface);
  window->layer_surface = nullptr;
  if (window->second_dc) {
    // The earlier palette goes back into the device context, since a palette still selected there
    // should not be deleted.
    window_gdi::SelectDCPalette(window->second_dc, window->second_dc_palette);
    window->second_dc = nullptr;
    window->second_dc_palette = nullptr;
  }
  DeleteSurface(window->background);
  window->background = nullptr;
  window->background_implementation = nullptr;
  // The surface pointer is only dropped, not deleted, unlike the background and layer surfaces;
  // its lifetime is managed elsewhere.
  window->surface = nullptr;
  window->surface_implementation = nullptr;
  window->surface_flag = 0;
  void* list = window->update_list;
  FreeAndNull(&list);
  window->update_list = nullptr;
  void* mask = window->mask_buffer;
  FreeAndNull(&mask);
  window->mask_buffer = nullptr;
  window_gdi::DeleteGdiObject(window->pen);
  window->pen = nullptr;
  if (window->own_dc) {
    if (window->selected_palette) window_gdi::SelectDCPalette(window->own_dc, window->earlier_palette);
    window->selected_palette = window->earlier_palette = nullptr;
  }
}

uint32_t GetAppWindowFlags(AppWindow* window) { return window ? window->kind_flags : 0; }

// Replaces the whole word, including the attached, adopted, MDI and own-DC bits that decide how
// the window is destroyed and painted. To change one bit, start from the value GetAppWindowFlags
// returns.
void SetAppWindowFlags(AppWindow* window, uint32_t flags) {
  if (window) window->kind_flags = static_cast<uint16_t>(flags);
}

HWND GetAppWindowHandle(AppWindow* window) { return window ? window->window : nullptr; }

HWND GetAppWindowMdiClient(AppWindow* window) { return window ? window->mdi_client : nullptr; }

namespace {
constexpr int32_t kKeepCoordinate = 0x8000;
constexpr UINT kQuietMove = SWP_NOACTIVATE | SWP_NOZORDER;
}  // namespace

// A coordinate of 0x8000 keeps the present one. The two zero sizes in the call are ignored because
// of SWP_NOSIZE.
int32_t MoveAppWindow(AppWindow* window, int32_t x, int32_t y) {
  if (!window) return 0;
  RECT r{};
  GetWindowRect(window->window, &r);
  if (x == kKeepCoordinate) x = r.left;
  if (y == kKeepCoordinate) y = r.top;
  return SetWindowPos(window->window, nullptr, x, y, 0, 0, SWP_NOSIZE | kQuietMove);
}

// A positive size is an outer size, and 0x8000 keeps the present one. Zero or a negative value is
// a client size: with a frame of 16, a width of -640 becomes 16 + 640 = 656, and 0 leaves just the
// frame.
int32_t SizeAppWindow(AppWindow* window, int32_t width, int32_t height) {
  if (!window) return 0;
  RECT r{};
  GetWindowRect(window->window, &r);
  if (width == kKeepCoordinate) {
    width = r.right - r.left;
  } else if (width <= 0) {
    width = window->frame_width - width;
  }
  if (height == kKeepCoordinate) {
    height = r.bottom - r.top;
  } else if (height <= 0) {
    height = window->frame_height - height;
  }
  return SetWindowPos(window->window, nullptr, 0, 0, width, height, SWP_NOMOVE | kQuietMove);
}

LRESULT AppWindowProcA(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(false, hwnd, message, wParam, lParam);
}

LRESULT AppWindowProcW(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(true, hwnd, message, wParam, lParam);
}

// The frame height follows the menu bar, because the size limits and SizeAppWindow add it to a
// client height. With a frame of 39 and a bar of 20, the first menu gives 59, swapping in another
// keeps 59, and null returns it to 39. The bar counts as one row even if the menu wraps. The old
// menu is not destroyed here.
HMENU SetAppWindowMenu(AppWindow* window, HMENU menu, uint32_t value) {
  if (!window) return nullptr;
  const int32_t bar = GetSystemMetrics(SM_CYMENU);
  if (window->menu) window->frame_height -= bar;
  SetMenu(window->window, menu);
  window->menu = menu;
  if (menu) window->frame_height += bar;
  window->menu_value = value;
  return menu;
}

// Only the low 16 bits are compared with the arrow marker. Resetting the depth ends any wait in
// progress, so EndWaitCursor calls still owed do nothing and cannot bring back the older cursor.
// Called during a wait, it returns the wait cursor as the previous one.
HCURSOR SetAppWindowCursor(AppWindow* window, HCURSOR cursor) {
  if (!window) return nullptr;
  HCURSOR previous = window->cursor;
  if ((reinterpret_cast<uintptr_t>(cursor) & 0xFFFF) == kStandardArrow) cursor = StandardArrow();
  window->cursor = cursor;
  window->wait_depth = 0;
  SetCursor(cursor);
  return previous;
}

void BeginWaitCursor(AppWindow* window) {
  if (!window) return;
  // Only the outermost call saves the cursor; an inner one would save the wait cursor itself and
  // lose the original. After two begins, the first end lowers the depth to 1 and the second
  // restores the cursor.
  if (window->wait_depth == 0) window->saved_cursor = window->cursor;
  window->cursor = LoadCursorW(nullptr, IDC_WAIT);
  SetCursor(window->cursor);
  ++window->wait_depth;
}

void EndWaitCursor(AppWindow* window) {
  if (!window || window->wait_depth == 0) return;
  if (--window->wait_depth == 0) {
    window->cursor = window->saved_cursor;
    SetCursor(window->cursor);
    window->saved_cursor = nullptr;
  }
}

HDC GetAppWindowDC(AppWindow* window) {
  if (!window) return nullptr;
  // An own-DC window returns its kept context, which needs no release. For the others, each
  // successful call takes a fresh one that must be given back through ReleaseAppWindowDC.
  if (window->kind_flags & kKindOwnDC) return window->own_dc;
  HDC dc = GetDC(window->window);
  if (dc) window->own_dc = dc;
  return dc;
}

void ReleaseAppWindowDC(AppWindow* window, HDC dc) {
  if (!window || (window->kind_flags & kKindOwnDC)) return;
  ReleaseDC(window->window, dc);
  window->own_dc = nullptr;
}

uint32_t AppWindowControl(AppWindow* window, int32_t type, uint32_t value, int32_t count) {
  if (!window) return 0;
  switch (type) {
    case 1: {
      if (count < 1 || SpritePoolBytes(count) == 0) return 0;
      // The new pool is made before the old one is touched, so a failure leaves the window's
      // sprites as they were.
      SpritePool* fresh = MakeSpritePool(count);
      if (!fresh) return 0;
      if (window->sprite_pool) {
        DeleteAllSprites(window);
        FreeSpritePool(window->sprite_pool);
      }
      window->sprite_pool = fresh;
      return 1;
    }
    case 2:
      // Replaces the whole state word, including bit 0, which makes FreeAppContext return without
      // doing anything.
      if (window->context) window->context->state_flags = static_cast<uint16_t>(value);
      return 1;
    case 4: return window->context ? window->context->state_flags : 0;
    case 9: return window->window_flags;
    case 10:
      window->window_flags = static_cast<uint16_t>(value);
      // Without the driver bit in the mode word, waiting for the vertical blank needs the
      // DirectDraw object. If that cannot be had, the wait bit is dropped although the call still
      // returns 1; type 9 shows what was kept.
      if ((value & kWindowWaitVerticalBlank) && window->context && !(window->context->mode_word & 0x10) &&
          !AttachDirectDraw(window->context))
        window->window_flags &= static_cast<uint16_t>(~kWindowWaitVerticalBlank);
      return 1;
    default: return 1;
  }
}

void SetWindowBackground(AppWindow* window, uint32_t colour) {
  if (!window) return;
  window->background_colour = colour;
  window->background_index = static_cast<uint16_t>(ColorToModeIndex(window->context, window->mode_word & 0x0F, colour));
}

// The stored width is one less than asked, and 0 counts as 1: a width of 5 stores 4, while 0 and 1
// both store 0. If the new pen cannot be made the old one is kept, so it is deleted only after the
// new one exists.
void SetWindowPen(AppWindow* window, uint32_t colour, int32_t style, int32_t width) {
  if (!window) return;
  window->pen_colour = colour;
  window->pen_index = static_cast<uint16_t>(ColorToModeIndex(window->context, window->mode_word & 0x0F, colour));
  window->pen_width_minus_one = width == 0 ? 0 : width - 1;
  HPEN pen = window_gdi::MakePen(style, width, colour);
  if (!pen) return;
  window_gdi::DeleteGdiObject(window->pen);
  window->pen = pen;
}

void SetWindowBkMode(AppWindow* window, int32_t mode) {
  if (window) window->bk_mode = mode;
}

// Gives the largest client area set by Measure, with its corner at 0, 0, and not the client's
// present size.
void GetAppWindowArea(AppWindow* window, RECT* rect) {
  if (!window || !rect) return;
  *rect = RECT{0, 0, window->area_width, window->area_height};
}

// Key presses in a dialog box are posted to the parent of the window they were meant for, and the
// nonzero result keeps the dialog from seeing them. Negative codes must be handed on untouched, as
// the hook contract demands.
LRESULT MessageFilterProc(int32_t code, WPARAM wParam, LPARAM lParam) {
  if (code < 0) return CallNextHookEx(g_hook, code, wParam, lParam);
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN) {
    PostMessageA(GetParent(msg->hwnd), kDialogKeyMessage, msg->wParam, msg->lParam);
    return 1;
  }
  return 0;
}

// The hook covers only the thread that makes the first call; later calls just raise the count and
// return the same handle. A failed install returns null and leaves the count at 0, so it needs no
// removal.
HHOOK InstallMessageFilter(uintptr_t) {
  if (g_hook) {
    ++g_hook_count;
    return g_hook;
  }
  g_hook = SetWindowsHookExA(WH_MSGFILTER, [](INT code, WPARAM w, LPARAM l) { return MessageFilterProc(code, w, l); },
                             LibraryModule(), GetCurrentThreadId());
  if (g_hook) g_hook_count = 1;
  return g_hook;
}

// Returns 0 when nothing is installed, so an extra call cannot push the count below zero.
int32_t RemoveMessageFilter(uintptr_t) {
  if (g_hook_count == 0) return 0;
  if (--g_hook_count == 0) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
  return 1;
}

AppWindow* DeleteWindowSprites(AppWindow* window) {
  if (window) DeleteAllSprites(window);
  return nullptr;
}

}  // namespace korvex
