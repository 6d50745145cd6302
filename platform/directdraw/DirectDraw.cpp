/*
 * Plays a display object for vertical-blank waits: each object answers from one shared state that
 * tests script, and logs its calls there as texts. Record locks the state's mutex by itself, so
 * methods call it before they take the lock for their own answer. Objects delete themselves when
 * their last reference is released.
 */
#include "platform/directdraw/DirectDraw.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {

namespace {

struct State {
  std::mutex mutex;
  std::vector<ScanAnswer> script;
  // Index of the next answer; it stops at the script's size.
  size_t next = 0;
  bool failCreate = false;
  bool failCooperative = false;
  bool failQuery = false;
  std::vector<std::string> calls;
};

State& S() {
  static State state;
  return state;
}

// Raised by the constructor and lowered by the last Release. ResetDirectDraw leaves it alone,
// since objects may still be held.
std::atomic<int> live{0};

// Must not be called with the mutex held, as it is not recursive.
void Record(std::string call) {
  std::lock_guard lock(S().mutex);
  S().calls.push_back(std::move(call));
}

// One object answers both interfaces; each interface pointer holds one count.
class DisplayObject final : public IDirectDraw, public IDirectDraw4 {
 public:
  DisplayObject() { ++live; }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDirectDraw4) {
      Record("query 4");
      std::lock_guard lock(S().mutex);
      if (S().failQuery) return E_NOINTERFACE;
      *out = static_cast<IDirectDraw4*>(this);
    } else if (iid == IID_IDirectDraw || iid == IID_IUnknown) {
      *out = static_cast<IDirectDraw*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    Record("release");
    // Kept in a local, because the object is gone after delete.
    ULONG left = --refs_;
    if (left == 0) {
      --live;
      delete this;
    }
    return left;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    Record("cooperative " + std::to_string(flags));
    std::lock_guard lock(S().mutex);
    return S().failCooperative ? DDERR_GENERIC : DD_OK;
  }
  HRESULT GetScanLine(DWORD* line) override {
    Record("scanline");
    std::lock_guard lock(S().mutex);
    State& s = S();
    ScanAnswer answer{DD_OK, 0};
    if (!s.script.empty()) {
      // With two answers next runs 0, 1, 2 and the index 0, 1, 1, so the last one repeats.
      answer = s.script[std::min(s.next, s.script.size() - 1)];
      if (s.next < s.script.size()) ++s.next;
    }
    if (line) *line = answer.result == DD_OK ? answer.line : 0;
    return answer.result;
  }
  HRESULT WaitForVerticalBlank(DWORD flags, HANDLE) override {
    Record("waitvb " + std::to_string(flags));
    return DD_OK;
  }

 private:
  // Starts at 1 for the pointer that DirectDrawCreate hands out.
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT DirectDrawCreate(const GUID*, IDirectDraw** out, IUnknown*) {
  Record("create");
  if (!out) return E_POINTER;
  *out = nullptr;
  {
    std::lock_guard lock(S().mutex);
    if (S().failCreate) return DDERR_GENERIC;
  }
  *out = new DisplayObject;
  return DD_OK;
}

void ScriptScanLines(const std::vector<ScanAnswer>& answers) {
  // The answers and the position change under one lock, so a poll never pairs a new script with an
  // old position.
  std::lock_guard lock(S().mutex);
  S().script = answers;
  S().next = 0;
}

void SetDirectDrawFailures(bool create, bool cooperative_level, bool query) {
  std::lock_guard lock(S().mutex);
  S().failCreate = create;
  S().failCooperative = cooperative_level;
  S().failQuery = query;
}

std::vector<std::string> DirectDrawCalls() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}

int CountDirectDrawCalls(const std::string& call) {
  std::lock_guard lock(S().mutex);
  return static_cast<int>(std::count(S().calls.begin(), S().calls.end(), call));
}

int LiveDirectDrawObjects() { return live.load(); }

void ResetDirectDraw() {
  std::lock_guard lock(S().mutex);
  S().script.clear();
  S().next = 0;
  S().failCreate = S().failCooperative = S().failQuery = false;
  S().calls.clear();
}

}  // namespace platform
