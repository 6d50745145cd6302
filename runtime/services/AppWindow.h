// The window record of an application context, the record the host fills to
// make one, and the window services: creation (plain, MDI frame and child,
// adopted, attached), destruction, the two window procedures, moving and
// sizing, cursors, menus, control words and the message-filter hook.
//
// Records belong to the thread of their context and are found by window
// handle among the calling thread's contexts only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/AppContext.h"

class cSurfaceHandle;
class cSurfaceImplementation;
struct SpritePool;
struct UpdateRectList;
struct LayerRecord;

// Kind flags.
inline constexpr uint16_t kKindSizing = 0x1;       // size correction in progress
inline constexpr uint16_t kKindStretch = 0x2;      // stretch the surface to the client
inline constexpr uint16_t kKindDefaultPaint = 0x8; // WM_PAINT / WM_ERASEBKGND to the default procedure
inline constexpr uint16_t kKindContainment = 0x10; // update rectangles by containment
inline constexpr uint16_t kKindWide = 0x80;
inline constexpr uint16_t kKindAttached = 0x100;
inline constexpr uint16_t kKindMdiFrame = 0x200;
inline constexpr uint16_t kKindMdiChild = 0x800;
inline constexpr uint16_t kKindOwnDC = 0x1000;
inline constexpr uint16_t kKindSurface = 0x2000;
inline constexpr uint16_t kKindAdopted = 0x8000;

// Window flag word.
inline constexpr uint16_t kWindowRefreshOff = 0x1;
inline constexpr uint16_t kWindowWaitVerticalBlank = 0x8;

struct AppWindow {
  AppContext* context;
  platform::HWND window;
  platform::HWND parent;      // 0 for attached windows
  platform::HWND mdi_client;  // frame: its client; child: the frame's client
  platform::HDC own_dc;
  platform::HPALETTE selected_palette;
  platform::HPALETTE earlier_palette;
  uint16_t kind_flags;
  uint16_t window_flags;
  uint16_t mode_word;  // copy of the context's
  platform::HDC second_dc;
  int32_t surface_flag;  // -1 while a window surface is installed
  platform::HPALETTE second_dc_palette;
  cSurfaceHandle* surface;                   // the host's; never deleted here
  cSurfaceImplementation* surface_implementation;
  cSurfaceHandle* background;                // the sprites' shared background
  cSurfaceImplementation* background_implementation;
  // Playfield mask, first part.
  uint16_t mask_mode;
  uint16_t mask_row_bytes;
  int32_t mask_x_offset, mask_left, mask_right, mask_top, mask_bottom;
  uint8_t* mask_buffer;
  int32_t mask_plane0, mask_plane1, mask_plane_size;
  UpdateRectList* update_list;  // kind 1 only
  int32_t area_width, area_height;    // drawing area; 0 until measured
  int32_t frame_width, frame_height;  // window size minus client size
  uintptr_t background_brush;         // brush handle or palette index
  uint32_t background_colour;
  uint32_t pen_colour;
  uint16_t background_index;
  uint16_t pen_index;
  int32_t pen_width_minus_one;
  int32_t bk_mode;
  int32_t rop2;
  platform::HPEN pen;
  platform::HCURSOR cursor;
  platform::HCURSOR saved_cursor;
  int32_t wait_depth;
  platform::HMENU menu;
  uint32_t menu_value;
  // Playfield mask, second part.
  int32_t mask_clip_left, mask_clip_top, mask_clip_right, mask_clip_bottom, mask_y_offset;
  SpritePool* sprite_pool;
  uint32_t last_frame_time;  // ms
  int32_t layer_count;
  LayerRecord* layers;
  cSurfaceHandle* layer_surface;
};
static_assert(offsetof(AppWindow, window) == 8 && offsetof(AppWindow, kind_flags) == 56 &&
              offsetof(AppWindow, second_dc) == 64 && offsetof(AppWindow, surface) == 88 &&
              offsetof(AppWindow, update_list) == 168 && offsetof(AppWindow, sprite_pool) == 288);

// What the host fills to make a window: fields in order, handles, texts,
// cursor and brush pointer-sized.
struct AppWindowParams {
  uint32_t size;  // kAppWindowParamsSize, or kAppWindowParamsAdoptSize and more
  uint32_t unused;
  uintptr_t instance;
  uintptr_t menu;    // menu or child id
  uintptr_t parent;  // kind 3: the window itself; MDI child: the frame
  int32_t height;    // or CW_USEDEFAULT
  int32_t width;     // or CW_USEDEFAULT; negative: -client width (and -client height)
  int32_t y;
  int32_t x;
  uint32_t style;
  uintptr_t title;       // UTF-8 or UTF-16 as the entry point
  uintptr_t class_name;  // likewise
  uint32_t ex_style;
  int32_t max_width;   // negative: -area width; else the window width limit
  int32_t max_height;
  uintptr_t cursor;      // 1: the standard arrow
  uintptr_t background;  // 1: the white stock brush; kind 1: a colour
  int32_t kind;          // 1 update list and large pool; 3 attach; else plain
  uint32_t kind_flags;   // host bits, 16
  uintptr_t adopted;     // read only when size >= kAppWindowParamsAdoptSize
};
inline constexpr uint32_t kAppWindowParamsSize = offsetof(AppWindowParams, adopted);
inline constexpr uint32_t kAppWindowParamsAdoptSize = sizeof(AppWindowParams);
static_assert(offsetof(AppWindowParams, instance) == 8 && offsetof(AppWindowParams, height) == 32 &&
              offsetof(AppWindowParams, title) == 56 && offsetof(AppWindowParams, cursor) == 88 &&
              kAppWindowParamsSize == 112 && kAppWindowParamsAdoptSize == 120);

// The message posted to a dialog's parent for a key pressed in the dialog.
inline constexpr uint32_t kDialogKeyMessage = 0x8005;

// Creation results that are not records.
inline constexpr uintptr_t kCreateNoContext = 1;
inline constexpr uintptr_t kCreateNoMemory = 0;
inline constexpr uintptr_t kCreateNoWindow = 2;

namespace korvex {

// Exports 12 / 1080, 13 / 1079: a record or a small code (kCreate*).
AppWindow* CreateAppWindow(AppContext* context, const AppWindowParams* params);
AppWindow* CreateAppWindowW(AppContext* context, const AppWindowParams* params);
AppWindow* AttachAppWindow(AppContext* context, platform::HWND window);
AppWindow* AttachAppWindowW(AppContext* context, platform::HWND window);
void DestroyAppWindow(AppWindow* window);
AppWindow* FindAppWindow(platform::HWND window);
uint32_t GetAppWindowFlags(AppWindow* window);
void SetAppWindowFlags(AppWindow* window, uint32_t flags);
platform::HWND GetAppWindowHandle(AppWindow* window);
platform::HWND GetAppWindowMdiClient(AppWindow* window);
int32_t MoveAppWindow(AppWindow* window, int32_t x, int32_t y);
int32_t SizeAppWindow(AppWindow* window, int32_t width, int32_t height);
platform::LRESULT AppWindowProcA(platform::HWND hwnd, uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
platform::LRESULT AppWindowProcW(platform::HWND hwnd, uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
platform::HMENU SetAppWindowMenu(AppWindow* window, platform::HMENU menu, uint32_t value);
platform::HCURSOR SetAppWindowCursor(AppWindow* window, platform::HCURSOR cursor);
void BeginWaitCursor(AppWindow* window);
void EndWaitCursor(AppWindow* window);
platform::HDC GetAppWindowDC(AppWindow* window);
void ReleaseAppWindowDC(AppWindow* window, platform::HDC dc);
uint32_t AppWindowControl(AppWindow* window, int32_t type, uint32_t value, int32_t count);
void SetWindowBackground(AppWindow* window, uint32_t colour);
void SetWindowPen(AppWindow* window, uint32_t colour, int32_t style, int32_t width);
void SetWindowBkMode(AppWindow* window, int32_t mode);
void GetAppWindowArea(AppWindow* window, platform::RECT* rect);
platform::LRESULT MessageFilterProc(int32_t code, platform::WPARAM wParam, platform::LPARAM lParam);
platform::HHOOK InstallMessageFilter(uintptr_t ignored);
int32_t RemoveMessageFilter(uintptr_t ignored);
AppWindow* DeleteWindowSprites(AppWindow* window);

// The record of a window among the calling thread's contexts.
AppWindow* FindWindowObject(platform::HWND window);
// Frees what the record holds (not the record, not the window).
void FreeWindowResources(AppWindow* window);

}  // namespace korvex
