/*
 * Keeps window classes, a tree of windows, per-thread message queues and timers in one State
 * guarded by one mutex. SendMessageW runs the window's procedure directly on the owner thread, or
 * queues the message there and waits for the answer. Posted messages stay queued until
 * PeekMessageW takes them and DispatchMessageW hands them to the procedure. Procedures run with
 * the lock released, since they call back into these functions. A thread that owns windows has to
 * keep pumping, or senders in other threads stay blocked. Hooks have their own mutex; the cursor
 * and the capture window are atomics.
 */
#include "platform/windows/Window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/process/Process.h"

namespace platform {

namespace {

struct ClassRecord {
  std::u16string name;
  WNDCLASSW wc;
};

// Owned by State::windows. A pointer from Find is good only while the lock is held, because
// another thread may erase the record.
struct WindowRecord {
  HWND handle = nullptr;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  // Also holds the visible and disabled states, as WS_VISIBLE and WS_DISABLED.
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  // Taken from CreateWindowExW's menu argument; the menu field is set through SetMenu alone.
  LONG_PTR id = 0;
  HWND parent = nullptr;
  // In creation order, which is the order GetWindow walks.
  std::vector<HWND> children;
  RECT rect{};  // in the parent's client coordinates (screen for top-level windows)
  std::u16string text;
  std::vector<uint8_t> extra;  // window words
  // The creating thread, whose queue receives the window's messages and timers.
  DWORD thread = 0;
  // Set once destruction begins, so a WM_DESTROY handler that calls DestroyWindow again gets FALSE
  // instead of recursing.
  bool destroying = false;
  std::map<std::u16string, void*> properties;
  HMENU menu = nullptr;
  std::u16string className;
  RECT invalid{};  // empty: nothing to paint
  bool eraseOnPaint = false;
};

// Shared by the sending thread and the handling one; result and done are written and read under
// State::mutex.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

struct ThreadQueue {
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  // A flag rather than a queued message, so WM_QUIT is handed out after the posted messages and
  // due timers.
  bool quit = false;
  INT quitCode = 0;
};

struct Timer {
  HWND hwnd;
  uintptr_t id;
  UINT elapse;
  TIMERPROC proc;
  // A GetTickCount value, which wraps, so compare it by signed difference as PeekMessageW does.
  DWORD due;
  DWORD thread;
  // The pump generation that last took this timer. It starts at 0 and pumpGeneration at 1, so a
  // new timer can fire.
  unsigned firedInPump;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;  // a message arrived or a sent message was handled
  std::vector<ClassRecord> classes;
  std::map<HWND, std::unique_ptr<WindowRecord>> windows;
  // Entries appear on first use. References into the map stay valid as others are added, which
  // GetMessageW relies on while it waits.
  std::map<DWORD, ThreadQueue> queues;
  std::vector<Timer> timers;
  // Counts up by 4 and is not wound back, so a stale handle does not name a newer window.
  uintptr_t nextHandle = 0x10000;
  uintptr_t nextTimerId = 0x7F00;
  HWND focus = nullptr;
};

State& S() {
  static State state;
  return state;
}

// A top-level window asking CW_USEDEFAULT for its size.
constexpr INT kDefaultWidth = 640;
constexpr INT kDefaultHeight = 480;

// PumpMessages keeps one generation for its whole run, so a timer fires at most once in it;
// otherwise a timer with elapse 0 would be due again at once and the pump would not end. Outside
// it, each PeekMessageW starts a new generation.
thread_local unsigned pumpGeneration = 1;
thread_local bool inPump = false;

// Call with the lock held. A null or destroyed handle gives null, so walks up the parents end at
// the top by themselves.
WindowRecord* Find(HWND hwnd) {
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : it->second.get();
}

// The frame around the client area: left, top, right and bottom widths.
RECT FrameOf(DWORD style, bool menu) {
  LONG edge = 0;
  // The thick frame wins over a border; their widths do not add up.
  if (style & WS_THICKFRAME) {
    edge = 4;
  } else if (style & (WS_BORDER | WS_DLGFRAME)) {
    edge = 1;
  }
  LONG top = edge;
  // WS_CAPTION is a mask of several bits, so the whole of it has to match; WS_BORDER alone gives
  // no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) top += kCaptionHeight;
  // A child has no menu bar, which fits SetMenu refusing children.
  if (menu && !(style & WS_CHILD)) top += kMenuBarHeight;
  return RECT{edge, top, edge, edge};
}

// A window smaller than its frame has an empty client area, not a negative one: with WS_THICKFRAME
// alone, 100 x 6 gives 92 x 0.
SIZE ClientSizeOf(const WindowRecord& w) {
  RECT f = FrameOf(w.style, w.menu != nullptr);
  return SIZE{std::max<LONG>(w.rect.right - w.rect.left - f.left - f.right, 0),
              std::max<LONG>(w.rect.bottom - w.rect.top - f.top - f.bottom, 0)};
}

// Width in the low word, height in the high one: 640 x 480 becomes 0x01E00280.
LPARAM SizeParam(SIZE size) { return MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)); }

// Folds A to Z only. Both texts must end together, so a prefix does not match.
bool SameNoCase(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

LRESULT MdiClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Kept outside State::classes, so UnregisterClassW cannot reach it.
ClassRecord& MdiClientClass() {
  static ClassRecord record{u"mdiclient", WNDCLASSW{CS_GLOBALCLASS, MdiClientProc, 0, 0, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr}};
  return record;
}

// Call with the lock held; the result may point into a vector that the next registration moves. A
// class of the same instance wins, otherwise the last registered CS_GLOBALCLASS one of that name.
// Apart from the built-in class, names compare with case.
ClassRecord* FindClass(const char16_t* name, HINSTANCE instance) {
  if (!name) return nullptr;
  if (SameNoCase(u"mdiclient", name)) return &MdiClientClass();
  ClassRecord* global = nullptr;
  for (ClassRecord& c : S().classes) {
    if (c.name != name) continue;
    if (c.wc.hInstance == instance) return &c;
    if (c.wc.style & CS_GLOBALCLASS) global = &c;
  }
  return global;
}

// Stops timers and queued messages of a window that goes away.
void ForgetWindow(HWND hwnd) {
  // Expects the lock to be held already.
  State& s = S();
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  for (auto& [thread, queue] : s.queues) {
    std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
  }
}

// Runs the window's procedure on the calling thread. The lock covers only the lookup and is gone
// before the procedure runs. A message to a vanished window answers 0.
LRESULT Call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard lock(S().mutex);
    WindowRecord* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  // SetWindowLongPtrW can store a null procedure; the default one then steps in.
  return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handles the messages other threads sent to this one.
void HandleSent() {
  State& s = S();
  DWORD self = GetCurrentThreadId();
  // Takes one message per round and looks at the queue afresh, since a handler may pump, or other
  // threads may send, while the lock is free.
  for (;;) {
    std::shared_ptr<SentMessage> m;
    {
      std::lock_guard lock(s.mutex);
      auto& queue = s.queues[self].sent;
      if (queue.empty()) return;
      m = queue.front();
      queue.pop_front();
    }
    LRESULT result = Call(m->hwnd, m->message, m->wParam, m->lParam);
    std::lock_guard lock(s.mutex);
    m->result = result;
    m->done = true;
    s.changed.notify_all();
  }
}

// Both bounds are inclusive; 0 and 0 together mean no filter.
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// A filter matches that one window, not its children.
bool BelongsTo(HWND candidate, HWND filter) {
  if (!filter) return true;
  return candidate == filter;
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  std::lock_guard lock(S().mutex);
  for (const ClassRecord& c : S().classes) {
    // Name and instance together identify a class, so another instance may register the same name.
    if (c.name == wc->lpszClassName && c.wc.hInstance == wc->hInstance) return 0;
  }
  S().classes.push_back(ClassRecord{wc->lpszClassName, *wc});
  ClassRecord& added = S().classes.back();
  added.wc.lpszClassName = nullptr;  // the record keeps its own copy of the name
  static ATOM nextAtom = 0xC000;
  return nextAtom++;
}

BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance) {
  if (!className) return FALSE;
  std::lock_guard lock(S().mutex);
  auto& classes = S().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->name == className && it->wc.hInstance == instance) {
      for (const auto& [h, w] : S().windows) {
        // A class with windows left stays registered.
        if (w->proc == it->wc.lpfnWndProc && w->instance == instance) return FALSE;
      }
      classes.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetClassInfoW(HINSTANCE instance, const char16_t* className, WNDCLASSW* wc) {
  std::lock_guard lock(S().mutex);
  ClassRecord* c = FindClass(className, instance);
  if (!c || !wc) return FALSE;
  *wc = c->wc;
  // The caller's own pointer is given back, as the stored one is null.
  wc->lpszClassName = className;
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, INT x,
                     INT y, INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // The window enters the table before WM_NCCREATE goes out, so its procedure can already use the
  // handle.
  State& s = S();
  HWND hwnd;
  std::u16string classCopy = className ? className : u"";
  {
    std::lock_guard lock(s.mutex);
    ClassRecord* c = FindClass(className, instance);
    if (!c) return nullptr;
    if (parent && !Find(parent)) return nullptr;
    auto w = std::make_unique<WindowRecord>();
    hwnd = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    w->handle = hwnd;
    w->proc = c->wc.lpfnWndProc;
    w->instance = instance;
    w->style = style;
    w->exStyle = exStyle;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->parent = parent;
    // CW_USEDEFAULT in x overrides y too, and in width it overrides height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = kDefaultWidth;
      height = kDefaultHeight;
    }
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->className = c->name;
    w->extra.assign(static_cast<size_t>(std::max(c->wc.cbWndExtra, 0)), 0);
    w->thread = GetCurrentThreadId();
    if (parent) Find(parent)->children.push_back(hwnd);
    s.windows[hwnd] = std::move(w);
  }
  // CREATESTRUCTW lists height before width and y before x. It lives on this stack, so a procedure
  // must copy what it wants to keep.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title,
                   classCopy.c_str(), exStyle};
  auto lp = reinterpret_cast<LPARAM>(&cs);
  // WM_NCCREATE answering 0 skips WM_CREATE. Either refusal goes through DestroyWindow, so the
  // procedure still gets WM_DESTROY and WM_NCDESTROY.
  if (!Call(hwnd, WM_NCCREATE, 0, lp) || Call(hwnd, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  SIZE client{};
  {
    std::lock_guard lock(s.mutex);
    // Measured only now, because WM_CREATE may have changed the size, style or menu.
    if (WindowRecord* w = Find(hwnd)) client = ClientSizeOf(*w);
  }
  Call(hwnd, WM_SIZE, 0, SizeParam(client));
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  // The window hears WM_DESTROY before its children do and WM_NCDESTROY after they are gone. Its
  // record stays until then, so both handlers can still use it.
  State& s = S();
  std::vector<HWND> children;
  {
    std::lock_guard lock(s.mutex);
    WindowRecord* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    ForgetWindow(hwnd);
    if (s.focus == hwnd) s.focus = nullptr;
  }
  Call(hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard lock(s.mutex);
    // Copied, because each child removes itself from the parent's list as it goes.
    if (WindowRecord* w = Find(hwnd)) children = w->children;
  }
  for (HWND child : children) DestroyWindow(child);
  Call(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard lock(s.mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return TRUE;
  if (WindowRecord* p = Find(w->parent)) std::erase(p->children, hwnd);
  // Once more, for timers and messages that handlers added since the first call.
  ForgetWindow(hwnd);
  s.windows.erase(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(S().mutex);
  return Find(hwnd) != nullptr;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  return w ? w->parent : nullptr;
}

// Siblings are found through the parent's list, so a top-level window has no next one.
HWND GetWindow(HWND hwnd, UINT relation) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_HWNDNEXT) {
    WindowRecord* p = Find(w->parent);
    if (!p) return nullptr;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    return (it == p->children.end() || it + 1 == p->children.end()) ? nullptr : *(it + 1);
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  if (processId) *processId = GetCurrentProcessId();
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  return w ? w->thread : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, INT index) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return 0;
  // The named indexes are fields; any other one is a byte offset into the window words.
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  // The whole value has to fit: with 8-byte values and 16 extra bytes, 8 is the last good index.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
  LONG_PTR value;
  std::memcpy(&value, w->extra.data() + index, sizeof value);
  return value;
}

// Answers the previous value, so 0 can mean either a failure or a value that was 0. No message is
// sent for a change.
LONG_PTR SetWindowLongPtrW(HWND hwnd, INT index, LONG_PTR value) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // Takes effect with the next message. The old procedure goes back to the caller, who can
      // chain to it with CallWindowProcW.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      w->style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default: break;
  }
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
  std::memcpy(&old, w->extra.data() + index, sizeof old);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return old;
}

BOOL SetWindowTextW(HWND hwnd, const char16_t* text) {
  if (!IsWindow(hwnd)) return FALSE;
  // Sent rather than stored directly, so the window's own procedure can act on it.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

INT GetWindowTextW(HWND hwnd, char16_t* buffer, INT capacity) {
  if (!buffer || capacity <= 0) return 0;
  return static_cast<INT>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

INT GetWindowTextLengthW(HWND hwnd) { return static_cast<INT>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  SIZE size = ClientSizeOf(*w);
  *rect = RECT{0, 0, size.cx, size.cy};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  for (WindowRecord* p = Find(w->parent); p; p = Find(p->parent)) {
    rect->left += p->rect.left;
    rect->right += p->rect.left;
    rect->top += p->rect.top;
    rect->bottom += p->rect.top;
  }
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, INT x, INT y, INT width, INT height, UINT flags) {
  bool resized = false;
  SIZE client{};
  {
    std::lock_guard lock(S().mutex);
    WindowRecord* r = Find(hwnd);
    if (!r) return FALSE;
    RECT old = r->rect;
    if (!(flags & SWP_NOMOVE)) {
      // Right and bottom shift by the distance before left and top are overwritten: a window from
      // 10 to 50 moved to 30 ends at 50 + 20 = 70.
      r->rect.right += x - r->rect.left;
      r->rect.bottom += y - r->rect.top;
      r->rect.left = x;
      r->rect.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      r->rect.right = r->rect.left + std::max(width, 0);
      r->rect.bottom = r->rect.top + std::max(height, 0);
    }
    resized = r->rect.right - r->rect.left != old.right - old.left || r->rect.bottom - r->rect.top != old.bottom - old.top;
    client = ClientSizeOf(*r);
  }
  // Sent after the lock is gone, and only for a changed outer size, so a plain move stays silent.
  if (resized) Call(hwnd, WM_SIZE, 0, SizeParam(client));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL ShowWindow(HWND hwnd, INT command) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (command == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
  } else {
    w->style |= WS_VISIBLE;
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(S().mutex);
  // Each ancestor must be visible too; a hidden parent hides its children without touching their
  // styles.
  for (WindowRecord* w = Find(hwnd); w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
  }
  return Find(hwnd) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lock(S().mutex);
    if (hwnd && !Find(hwnd)) return nullptr;
    // Switched before the messages go out, so a handler that calls GetFocus sees the new window.
    old = S().focus;
    S().focus = hwnd;
  }
  if (old && old != hwnd) Call(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && old != hwnd) Call(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard lock(S().mutex);
  return S().focus;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  DWORD owner;
  {
    std::lock_guard lock(s.mutex);
    WindowRecord* w = Find(hwnd);
    if (!w) return 0;
    owner = w->thread;
  }
  // Queued to itself, a thread would wait for an answer that only it can give.
  if (owner == GetCurrentThreadId()) return Call(hwnd, message, wParam, lParam);
  // Another thread's window: its pump handles the message while we wait.
  auto m = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
  std::unique_lock lock(s.mutex);
  s.queues[owner].sent.push_back(m);
  s.changed.notify_all();
  // The wait releases the lock, so HandleSent on the owner thread can take the message and store
  // the result.
  s.changed.wait(lock, [&] { return m->done || !Find(hwnd); });
  return m->result;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w) return FALSE;
    thread = w->thread;
  }
  s.queues[thread].posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
  s.changed.notify_all();
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Makes the queue if the thread has none yet, so messages may be posted before it first pumps.
  s.queues[threadId].posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
  s.changed.notify_all();
  return TRUE;
}

void PostQuitMessage(INT exitCode) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ThreadQueue& q = s.queues[GetCurrentThreadId()];
  q.quit = true;
  q.quitCode = exitCode;
  s.changed.notify_all();
}

// Works in a fixed order: messages sent by other threads are handled first, then posted ones, due
// timers and the quit flag are offered.
BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!inPump) ++pumpGeneration;
  // Takes the lock itself, so it has to run before the guard below.
  HandleSent();
  State& s = S();
  std::lock_guard lock(s.mutex);
  DWORD self = GetCurrentThreadId();
  ThreadQueue& q = s.queues[self];
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!BelongsTo(it->hwnd, window) || !InRange(it->message, first, last)) continue;
    if (msg) *msg = *it;
    if (remove & PM_REMOVE) q.posted.erase(it);
    return TRUE;
  }
  DWORD now = GetTickCount();
  if (InRange(WM_TIMER, first, last)) {
    for (Timer& t : s.timers) {
      if (t.thread != self || !BelongsTo(t.hwnd, window) || t.firedInPump == pumpGeneration) continue;
      // The signed difference stands up to tick wrap: now 5 and due 0xFFFFFFFB differ by 10, so
      // the timer is due.
      if (static_cast<int32_t>(now - t.due) < 0) continue;
      if (msg) *msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, POINT{0, 0}};
      if (remove & PM_REMOVE) {
        // Counted from now, so missed periods are not made up: due at 100 with elapse 50 and seen
        // at 230, it next comes due at 280.
        t.due = now + t.elapse;
        t.firedInPump = pumpGeneration;
      }
      return TRUE;
    }
  }
  // Held back while a window filter is set; the message range does not matter.
  if (q.quit && !window) {
    if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, now, POINT{0, 0}};
    if (remove & PM_REMOVE) q.quit = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last) {
  MSG local;
  MSG* out = msg ? msg : &local;
  for (;;) {
    if (PeekMessageW(out, window, first, last, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    std::unique_lock lock(S().mutex);
    ThreadQueue& q = S().queues[GetCurrentThreadId()];
    // Timers on the real clock come due without a notification: look again soon.
    S().changed.wait_for(lock, std::chrono::milliseconds(10),
                         [&] { return !q.posted.empty() || !q.sent.empty() || q.quit; });
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // The timer's own procedure runs in place of the window's, and gets the present tick count,
    // not the time in the message.
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // Messages posted to a thread have no procedure to go to, so the caller's loop must pick them
  // out before dispatching.
  if (!msg->hwnd) return 0;
  return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int PumpMessages() {
  // A handler may pump again; the inner run then shares the outer one's generation and leaves
  // inPump set.
  bool outer = !inPump;
  if (outer) {
    ++pumpGeneration;
    inPump = true;
  }
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Taking WM_QUIT cleared the flag, so it is raised again for the caller's own loop to see.
      PostQuitMessage(static_cast<INT>(msg.wParam));
      break;
    }
    DispatchMessageW(&msg);
    ++count;
  }
  if (outer) inPump = false;
  return count;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      // The title becomes the window's text.
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      std::lock_guard lock(S().mutex);
      WindowRecord* w = Find(hwnd);
      if (w && cs && cs->lpszName) w->text = cs->lpszName;
      // CreateWindowExW takes 0 as a refusal, so the default has to agree here.
      return TRUE;
    }
    case WM_SETTEXT: {
      std::lock_guard lock(S().mutex);
      WindowRecord* w = Find(hwnd);
      if (!w) return FALSE;
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      w->text = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard lock(S().mutex);
      WindowRecord* w = Find(hwnd);
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (!w || !buffer || wParam == 0) return 0;
      // wParam counts the terminator: "hello" with room for 4 gives "hel" and the answer 3.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(buffer, w->text.data(), n * sizeof(char16_t));
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(S().mutex);
      WindowRecord* w = Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // 0 also lets WM_CREATE succeed, where only -1 refuses.
    default: return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse_ms, TIMERPROC proc) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w) return 0;
    // A window's timer fires in the thread that owns the window, whichever thread sets it.
    thread = w->thread;
  } else {
    // Without a window the passed id is ignored and a fresh one handed out, which KillTimer then
    // needs.
    id = s.nextTimerId++;
  }
  // Setting a timer again replaces it and restarts its period.
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  s.timers.push_back(Timer{hwnd, id, elapse_ms, proc, GetTickCount() + elapse_ms, thread, 0});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, uintptr_t id) {
  // Due timers are not queued as messages, so after this there is no WM_TIMER of it left to fetch.
  std::lock_guard lock(S().mutex);
  size_t removed = std::erase_if(S().timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed ? TRUE : FALSE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) return GetScreenDC();
  RECT client;
  POINT origin{0, 0};
  if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin)) return nullptr;
  return CreateScreenAreaDC(origin, RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
}

INT ReleaseDC(HWND, HDC dc) {
  if (ReleaseScreenDC(dc)) return 1;
  return DeleteDC(dc) ? 1 : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL SetPropW(HWND hwnd, const char16_t* name, void* data) {
  if (!name) return FALSE;
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return FALSE;
  // Only the pointer is kept. Destroying the window does not free what it points to, so the owner
  // has to see to that.
  w->properties[name] = data;
  return TRUE;
}

void* GetPropW(HWND hwnd, const char16_t* name) {
  if (!name) return nullptr;
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return nullptr;
  auto it = w->properties.find(name);
  return it == w->properties.end() ? nullptr : it->second;
}

void* RemovePropW(HWND hwnd, const char16_t* name) {
  if (!name) return nullptr;
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return nullptr;
  auto it = w->properties.find(name);
  if (it == w->properties.end()) return nullptr;
  void* data = it->second;
  w->properties.erase(it);
  return data;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // PeekMessageW makes no WM_PAINT out of an invalid area; this call sends one, and it is handled
  // before the call returns.
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

INT GetSystemMetrics(INT index) {
  constexpr INT kScrollBar = 17;
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return kScrollBar;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CYMENU: return kMenuBarHeight;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return 0;
    case SM_CXICON: return GetSystemIconSize().cx;
    case SM_CYICON: return GetSystemIconSize().cy;
    default: break;
  }
  // The screen and the virtual screen are one, the display's size.
  HDC screen = GetScreenDC();
  INT value = 0;
  if (index == SM_CXSCREEN || index == SM_CXVIRTUALSCREEN) value = GetDeviceCaps(screen, HORZRES);
  if (index == SM_CYSCREEN || index == SM_CYVIRTUALSCREEN) value = GetDeviceCaps(screen, VERTRES);
  if (screen) ReleaseScreenDC(screen);
  return value;
}

namespace {

// Kept outside State as atomics, so a setter swaps in the new value and gets the previous one in a
// single step without the lock.
std::atomic<HCURSOR> currentCursor{nullptr};
std::atomic<HWND> captureWindow{nullptr};

}  // namespace

HCURSOR LoadCursorW(HINSTANCE module, const char16_t* name) {
  if (module != nullptr) return nullptr;
  if (name != IDC_ARROW && name != IDC_WAIT) return nullptr;
  // Stock cursors are their resource numbers; nothing is ever freed.
  return reinterpret_cast<HCURSOR>(const_cast<char16_t*>(name));
}

HCURSOR SetCursor(HCURSOR cursor) { return currentCursor.exchange(cursor); }

HCURSOR GetCursor() { return currentCursor.load(); }

HWND SetCapture(HWND hwnd) { return captureWindow.exchange(hwnd); }

BOOL ReleaseCapture() {
  captureWindow.store(nullptr);
  return TRUE;
}

HWND GetCapture() { return captureWindow.load(); }

size_t WindowCount() {
  std::lock_guard lock(S().mutex);
  return S().windows.size();
}

// ---- Frames, menus, ANSI calls, MDI, hooks and metrics ----

namespace {

std::u16string Widen(const char* text) {
  if (!text) return {};
  // With length -1 the count includes the terminator: "abc" gives 4, and the resize below cuts the
  // text to 3.
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// A string argument that may be a small resource number instead.
bool IsResourceNumber(const void* p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

// Only the frame and MDI child procedures change it, so it tells which of those ran last on this
// thread.
thread_local const char* lastDefault = "window";

struct Hook {
  HHOOK handle;
  INT kind;
  HOOKPROC proc;
  DWORD thread;
};
std::mutex hookMutex;
// Newest first, the order in which RunDialogLoop asks them.
std::vector<Hook> hooks;
uintptr_t nextHook = 0x5000;
bool hookFailure = false;

}  // namespace

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
  if (!rect) return FALSE;
  // Uses the same frame as ClientSizeOf, so the two undo each other: a 100 x 100 client area with
  // WS_THICKFRAME alone becomes a 108 x 108 window.
  RECT f = FrameOf(style, menu != FALSE);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  RECT window;
  // GetWindowRect locks by itself, so it comes before the guard; the window is then looked up
  // again because it may have gone in between.
  if (!point || !GetWindowRect(hwnd, &window)) return FALSE;
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return FALSE;
  RECT f = FrameOf(w->style, w->menu != nullptr);
  point->x += window.left + f.left;
  point->y += window.top + f.top;
  return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  SIZE before{}, after{};
  {
    std::lock_guard lock(S().mutex);
    WindowRecord* w = Find(hwnd);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    before = ClientSizeOf(*w);
    w->menu = menu;
    after = ClientSizeOf(*w);
  }
  // Swapping one menu for another keeps the client area; only adding or removing one can change
  // it.
  if (before.cx != after.cx || before.cy != after.cy) Call(hwnd, WM_SIZE, 0, SizeParam(after));
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  return w ? w->menu : nullptr;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  return (w && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

INT GetClassNameW(HWND hwnd, char16_t* buffer, INT capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return 0;
  size_t n = std::min(w->className.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, w->className.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return static_cast<INT>(n);
}

INT GetClassNameA(HWND hwnd, char* buffer, INT capacity) {
  if (!buffer || capacity <= 0) return 0;
  char16_t wide[256];
  INT n = GetClassNameW(hwnd, wide, 256);
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, n, buffer, capacity - 1, nullptr, nullptr);
  bytes = std::max(bytes, 0);
  buffer[bytes] = 0;
  return bytes;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, INT x, INT y,
                     INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  std::u16string wideClass = Widen(className), wideTitle = Widen(title);
  // A null title stays null, so the default procedure leaves the text empty.
  return CreateWindowExW(exStyle, wideClass.c_str(), title ? wideTitle.c_str() : nullptr, style, x, y, width,
                         height, parent, menu, instance, param);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDICREATE && lParam) {
    // The client reads the wide record; the creation value passes unchanged.
    const auto* a = reinterpret_cast<const MDICREATESTRUCTA*>(lParam);
    // These strings and w must last until the answer is back; SendMessageW waits for it, also
    // across threads.
    std::u16string wideClass = Widen(a->szClass), wideTitle = Widen(a->szTitle);
    MDICREATESTRUCTW w{wideClass.c_str(), wideTitle.c_str(), a->hOwner, a->x, a->y, a->cx, a->cy, a->style,
                       a->lParam};
    return SendMessageW(hwnd, message, wParam, reinterpret_cast<LPARAM>(&w));
  }
  return SendMessageW(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, INT index) { return GetWindowLongPtrW(hwnd, index); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, INT index, LONG_PTR value) { return SetWindowLongPtrW(hwnd, index, value); }

HCURSOR LoadCursorA(HINSTANCE module, const char* name) {
  if (!IsResourceNumber(name)) return nullptr;
  return LoadCursorW(module, reinterpret_cast<const char16_t*>(name));
}

namespace {

LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDICREATE) {
    const auto* mdi = reinterpret_cast<const MDICREATESTRUCTW*>(lParam);
    if (!mdi) return 0;
    INT x = mdi->x, y = mdi->y, cx = mdi->cx, cy = mdi->cy;
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) {
      cx = kMdiDefaultWidth;
      cy = kMdiDefaultHeight;
    }
    // The child gets the whole MDI record as its creation value; the sender's own value is in that
    // record's lParam. The new handle, or 0 on failure, is the answer to the message.
    HWND child = CreateWindowExW(0, mdi->szClass, mdi->szTitle, mdi->style | WS_CHILD | WS_VISIBLE, x, y, cx, cy,
                                 hwnd, nullptr, reinterpret_cast<HINSTANCE>(mdi->hOwner),
                                 const_cast<MDICREATESTRUCTW*>(mdi));
    return reinterpret_cast<LRESULT>(child);
  }
  if (message == WM_MDIDESTROY) {
    DestroyWindow(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT DefFrameProcW(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  lastDefault = "frame";
  if (message == WM_SIZE && client) {
    RECT area;
    // Keeps the MDI client filling the frame; MoveWindow in turn sends the client WM_SIZE if its
    // size changed.
    if (GetClientRect(frame, &area)) MoveWindow(client, 0, 0, area.right, area.bottom, TRUE);
    return 0;
  }
  return DefWindowProcW(frame, message, wParam, lParam);
}

LRESULT DefFrameProcA(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcW(frame, client, message, wParam, lParam);
}

LRESULT DefMDIChildProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  lastDefault = "child";
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProcW(hwnd, message, wParam, lParam);
}

const char* LastDefaultProc() { return lastDefault; }

HHOOK SetWindowsHookExW(INT kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (kind != WH_MSGFILTER || !proc) return nullptr;
  std::lock_guard lock(hookMutex);
  if (hookFailure) return nullptr;
  auto handle = reinterpret_cast<HHOOK>(nextHook);
  nextHook += 4;
  // Thread 0 means the calling thread, not all threads.
  hooks.insert(hooks.begin(), Hook{handle, kind, proc, threadId ? threadId : GetCurrentThreadId()});
  return handle;
}

HHOOK SetWindowsHookExA(INT kind, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  return SetWindowsHookExW(kind, proc, module, threadId);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard lock(hookMutex);
  return std::erase_if(hooks, [&](const Hook& h) { return h.handle == hook; }) ? TRUE : FALSE;
}

// There is no chain to pass on: RunDialogLoop asks the hooks one after another by itself.
LRESULT CallNextHookEx(HHOOK, INT, WPARAM, LPARAM) { return 0; }

int RunDialogLoop(const MSG* messages, int count) {
  int delivered = 0;
  DWORD self = GetCurrentThreadId();
  for (int i = 0; messages && i < count; ++i) {
    // A copy, since a hook may change the message before it is dispatched.
    MSG msg = messages[i];
    // Collected under the lock and called without it, so a hook can install or remove hooks. Such
    // changes count from the next message.
    std::vector<HOOKPROC> procs;
    {
      std::lock_guard lock(hookMutex);
      for (const Hook& h : hooks)
        if (h.thread == self) procs.push_back(h.proc);
    }
    bool eaten = false;
    for (HOOKPROC proc : procs) {
      // Nonzero means the hook took the message: older hooks are not asked, and it is neither
      // dispatched nor counted.
      if (proc(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&msg))) {
        eaten = true;
        break;
      }
    }
    if (eaten) continue;
    DispatchMessageW(&msg);
    ++delivered;
  }
  return delivered;
}

int HookCount() {
  std::lock_guard lock(hookMutex);
  return static_cast<int>(hooks.size());
}

void SetHookFailure(bool fail) {
  std::lock_guard lock(hookMutex);
  hookFailure = fail;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return FALSE;
  SIZE client = ClientSizeOf(*w);
  RECT r = rect ? *rect : RECT{0, 0, client.cx, client.cy};
  // An empty rectangle changes nothing, not even the erase flag, and still counts as success.
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  RECT& area = w->invalid;
  // An empty area is replaced, not merged: merging (20,20,30,30) with a blank one would give
  // (0,0,30,30).
  if (area.left >= area.right || area.top >= area.bottom) {
    area = r;
  } else {
    // One bounding box, which may cover more than was asked for: (0,0,10,10) and (20,20,30,30)
    // give (0,0,30,30).
    area = RECT{std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                std::max(area.bottom, r.bottom)};
  }
  if (erase) w->eraseOnPaint = true;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  std::lock_guard lock(S().mutex);
  WindowRecord* w = Find(hwnd);
  if (!w) return FALSE;
  // The area is left as it is; BeginPaint is what clears it.
  if (rect) *rect = w->invalid;
  return (w->invalid.left < w->invalid.right && w->invalid.top < w->invalid.bottom) ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  RECT area{};
  bool erase = false;
  {
    std::lock_guard lock(S().mutex);
    WindowRecord* w = Find(hwnd);
    if (!w || !paint) return nullptr;
    area = w->invalid;
    erase = w->eraseOnPaint;
    // Cleared before painting starts, so an area invalidated by the paint handler waits for the
    // next paint.
    w->invalid = RECT{};
    w->eraseOnPaint = false;
  }
  // GetDC and SendMessageW take the lock, so the guarded block has to end first.
  HDC dc = GetDC(hwnd);
  if (dc) IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (dc && erase) SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  *paint = PAINTSTRUCT{dc, erase ? FALSE : TRUE, area};
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  // The invalid area was already cleared by BeginPaint, so only the DC is left to give back.
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

}  // namespace platform
