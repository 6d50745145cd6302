// Windows and messages: classes per module, windows with their words, texts
// and rectangles, per-thread message queues with Send, Post (from any thread)
// and a pump the caller drives, timers on the process clock, and window DCs.
//
// A window belongs to the thread that created it. SendMessageW from that
// thread calls the procedure at once; from another thread it waits until the
// owner's pump (PeekMessageW/GetMessageW) has handled it. Posted messages and
// timers are taken by the owner's pump only. Handles of destroyed windows are
// never reused, so IsWindow answers FALSE for them.
#pragma once

#include "platform/base/Types.h"

namespace platform {

using ATOM = WORD;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, uintptr_t id, DWORD time);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;  // bytes of window words, read with GetWindowLongPtrW(index >= 0)
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char16_t* lpszMenuName;
  const char16_t* lpszClassName;
};

// The creation record WM_NCCREATE and WM_CREATE receive in lParam. A procedure
// may change style; the window keeps what SetWindowLongPtrW sets.
struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;  // a child's id
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  const char16_t* lpszName;
  const char16_t* lpszClass;
  DWORD dwExStyle;
};

// Class styles.
constexpr UINT CS_VREDRAW = 0x1;
constexpr UINT CS_HREDRAW = 0x2;
constexpr UINT CS_GLOBALCLASS = 0x4000;  // found whatever the module asking

// Window styles.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_TABSTOP = 0x00010000;

// Window word indexes.
constexpr INT GWLP_WNDPROC = -4;
constexpr INT GWLP_HINSTANCE = -6;
constexpr INT GWLP_HWNDPARENT = -8;
constexpr INT GWLP_ID = -12;
constexpr INT GWL_STYLE = -16;
constexpr INT GWL_EXSTYLE = -20;
constexpr INT GWLP_USERDATA = -21;

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

constexpr WPARAM MK_LBUTTON = 0x1;
constexpr UINT VK_TAB = 0x09;

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(DWORD(low) | DWORD(high) << 16); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(DWORD(low) | DWORD(high) << 16); }
constexpr INT GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
constexpr INT GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }

// Classes: a class is found by its name and the module that registered it (or
// any module for CS_GLOBALCLASS). 0 / FALSE when the name is taken for that
// module, or unknown.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, const char16_t* className, WNDCLASSW* wc);

// Sends WM_NCCREATE then WM_CREATE (a -1 answer destroys the window and gives
// null), then WM_SIZE with the client size. `menu` is a child's id.
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, INT x,
                     INT y, INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// WM_DESTROY to the window, then its children are destroyed, then WM_NCDESTROY.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_HWNDNEXT = 2;
HWND GetWindow(HWND window, UINT relation);
// The thread that made the window (ids of platform/process).
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

LONG_PTR GetWindowLongPtrW(HWND window, INT index);
// Answers the previous value; 0 for an unknown window or index.
LONG_PTR SetWindowLongPtrW(HWND window, INT index, LONG_PTR value);

// Texts go through WM_SETTEXT / WM_GETTEXT, so the procedure sees them.
BOOL SetWindowTextW(HWND window, const char16_t* text);
INT GetWindowTextW(HWND window, char16_t* buffer, INT capacity);
INT GetWindowTextLengthW(HWND window);

// Client rectangle from (0, 0); window rectangle in screen coordinates.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
// Moves and sizes; WM_SIZE follows when the size changed.
BOOL MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL repaint);
constexpr UINT SWP_NOSIZE = 0x1;
constexpr UINT SWP_NOMOVE = 0x2;
constexpr UINT SWP_NOZORDER = 0x4;
BOOL SetWindowPos(HWND window, HWND insertAfter, INT x, INT y, INT width, INT height, UINT flags);
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOW = 5;
BOOL ShowWindow(HWND window, INT command);
BOOL IsWindowVisible(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread; any thread. FALSE for no window.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A null window posts to the calling thread's queue.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exitCode);
// Handles pending sent messages, then takes the first posted message (or a due
// timer) of the calling thread's queue for `window` (null: any) in the range
// (0, 0: any). FALSE when there is none.
BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Waits for a message; FALSE for WM_QUIT.
BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Dispatches every message now in the calling thread's queue (including due
// timers); answers how many. Tests drive windows with it.
int PumpMessages();

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Timers fire on the process clock: WM_TIMER (or the procedure) when the
// owner's pump runs at or after the due time; a timer fires once per pump at most.
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND window, uintptr_t id);

// A DC drawing into the virtual screen over the client area, at the client's
// screen position when it is made (it does not follow later moves); a null
// window gives the screen's DC (platform/display). Release with ReleaseDC.
HDC GetDC(HWND window);
INT ReleaseDC(HWND window, HDC dc);

// Enabling, painting now, metrics, cursors and mouse capture.
// EnableWindow answers whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// Window properties: data under a name (compared exactly), gone with the window.
BOOL SetPropW(HWND window, const char16_t* name, void* data);
void* GetPropW(HWND window, const char16_t* name);
void* RemovePropW(HWND window, const char16_t* name);
// Sends WM_PAINT at once; FALSE for a window that does not exist.
BOOL UpdateWindow(HWND window);

constexpr INT SM_CXVSCROLL = 2;
constexpr INT SM_CYHSCROLL = 3;
constexpr INT SM_CYVSCROLL = 20;
constexpr INT SM_CXHSCROLL = 21;
constexpr INT SM_CXICON = 11;
constexpr INT SM_CYICON = 12;
// Scroll bars 17 pixels, caption and menu bar as below, the screen and the
// virtual screen (at 0, 0) the display's size, the icon size the display's
// (platform/display); other indexes answer 0.
INT GetSystemMetrics(INT index);

// The stock cursors, by their resource numbers.
inline const char16_t* const IDC_ARROW = reinterpret_cast<const char16_t*>(uintptr_t{32512});
inline const char16_t* const IDC_WAIT = reinterpret_cast<const char16_t*>(uintptr_t{32514});
// A stock cursor for a null module; null for anything else.
HCURSOR LoadCursorW(HINSTANCE module, const char16_t* name);
// The process's current cursor; SetCursor answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Mouse capture: SetCapture answers the previous holder.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();


// ---- Frames, menus, ANSI calls, MDI, hooks and metrics ----
// A window's frame follows its style: WS_THICKFRAME 4 pixels on each side,
// else WS_BORDER or WS_DLGFRAME 1; a full WS_CAPTION adds a caption of
// SM_CYCAPTION at the top, and a top-level window with a menu a bar of
// SM_CYMENU below it. The client area is the window rectangle less the frame.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr INT CW_USEDEFAULT = static_cast<INT>(0x80000000);
constexpr UINT SWP_NOACTIVATE = 0x10;

constexpr INT SM_CXSCREEN = 0;
constexpr INT SM_CYSCREEN = 1;
constexpr INT SM_CYCAPTION = 4;
constexpr INT SM_CYMENU = 15;
constexpr INT SM_XVIRTUALSCREEN = 76;
constexpr INT SM_YVIRTUALSCREEN = 77;
constexpr INT SM_CXVIRTUALSCREEN = 78;
constexpr INT SM_CYVIRTUALSCREEN = 79;
constexpr INT kCaptionHeight = 18;
constexpr INT kMenuBarHeight = 19;

// The window rectangle around a client rectangle.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND window, POINT* point);
// Sets the window's menu (the frame grows by the bar, the client shrinks,
// WM_SIZE follows); null removes it.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL IsIconic(HWND window);
// The class name, cut to capacity - 1 units; the units copied.
INT GetClassNameW(HWND window, char16_t* buffer, INT capacity);
INT GetClassNameA(HWND window, char* buffer, INT capacity);

// ANSI forms: texts are UTF-8 and become UTF-16; messages pass unchanged.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, INT x, INT y,
                     INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtrA(HWND window, INT index);
LONG_PTR SetWindowLongPtrA(HWND window, INT index, LONG_PTR value);
HCURSOR LoadCursorA(HINSTANCE module, const char* name);

// MDI. The class "mdiclient" (any module, any case) is built in: its
// creation data is a CLIENTCREATESTRUCT; WM_MDICREATE makes a visible child
// of the client from an MDICREATESTRUCT (A or W as the message was sent),
// whose record reaches the child's WM_CREATE as lpCreateParams, and answers
// the child; WM_MDIDESTROY destroys the child in wParam.
struct CLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
};
struct MDICREATESTRUCTW {
  const char16_t* szClass;
  const char16_t* szTitle;
  HANDLE hOwner;
  INT x;
  INT y;
  INT cx;
  INT cy;
  DWORD style;
  LPARAM lParam;
};
struct MDICREATESTRUCTA {
  const char* szClass;
  const char* szTitle;
  HANDLE hOwner;
  INT x;
  INT y;
  INT cx;
  INT cy;
  DWORD style;
  LPARAM lParam;
};
static_assert(offsetof(MDICREATESTRUCTW, lParam) == offsetof(MDICREATESTRUCTA, lParam));
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
// An MDI child's own size when the creation record asks for CW_USEDEFAULT.
constexpr INT kMdiDefaultWidth = 300;
constexpr INT kMdiDefaultHeight = 200;
// Frame: WM_SIZE sizes the MDI client to the whole client area; the rest
// goes to DefWindowProc. Child: DefWindowProc.
LRESULT DefFrameProcW(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefFrameProcA(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Test seam: which default procedure ran last ("window", "frame", "child").
const char* LastDefaultProc();

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Message-filter hooks: per thread, newest first.
constexpr INT WH_MSGFILTER = -1;
constexpr INT MSGF_DIALOGBOX = 0;
using HOOKPROC = LRESULT (*)(INT code, WPARAM wParam, LPARAM lParam);
HHOOK SetWindowsHookExW(INT kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
HHOOK SetWindowsHookExA(INT kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Hooks are not chained: answers 0.
LRESULT CallNextHookEx(HHOOK hook, INT code, WPARAM wParam, LPARAM lParam);
// A modal dialog's loop, fed by a test: each message goes to the calling
// thread's filter hooks (code MSGF_DIALOGBOX, lParam the MSG) and, when no
// hook answers nonzero, to its window. Answers how many reached their window.
int RunDialogLoop(const MSG* messages, int count);
// Test seam: hooks installed now, and their failure.
int HookCount();
void SetHookFailure(bool fail);

// Painting from a rectangular invalid area (the bounding box of what was
// invalidated, in client coordinates). BeginPaint sends WM_ERASEBKGND with the
// DC first when an invalidation asked for erasing, hands over and empties the
// area, which is the DC's clip box. EndPaint releases the DC.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
// A null rectangle invalidates the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Test seam: windows alive now (all threads).
size_t WindowCount();

}  // namespace platform
