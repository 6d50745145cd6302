// The display object, only as far as vertical-blank waits use it: creation
// for the primary display, the cooperative level, the fourth interface, and a
// scan-line source that plays a sequence a test scripts. Every call is
// recorded, so tests can count polls and waits.
#pragma once

#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/com/Com.h"

namespace platform {

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MakeResult(0x88760219);
inline constexpr HRESULT DDERR_UNSUPPORTED = MakeResult(0x80004001);
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x1;
inline constexpr IID IID_IDirectDraw = PlatformGuid(0x300);
inline constexpr IID IID_IDirectDraw4 = PlatformGuid(0x301);

struct IDirectDraw : IUnknown {
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
};

struct IDirectDraw4 : IUnknown {
  virtual HRESULT GetScanLine(DWORD* line) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
};

// A null driver means the primary display; answers DDERR_GENERIC (and null)
// while the test hook makes creation fail.
HRESULT DirectDrawCreate(const GUID* driver, IDirectDraw** out, IUnknown* outer);

// Test seam.
struct ScanAnswer {
  HRESULT result;  // DD_OK, DDERR_VERTICALBLANKINPROGRESS or a failure
  DWORD line;      // the line reported with DD_OK
};
// GetScanLine plays these in order; once they are used up the last one
// repeats (line 0 when none were given).
void ScriptScanLines(const std::vector<ScanAnswer>& answers);
// Failures of creation, SetCooperativeLevel and QueryInterface for IID_IDirectDraw4.
void SetDirectDrawFailures(bool create, bool cooperative_level, bool query);
// Calls in order: "create", "cooperative 8", "query 4", "release", "scanline",
// "waitvb 1".
std::vector<std::string> DirectDrawCalls();
int CountDirectDrawCalls(const std::string& call);
// Interfaces handed out and not yet released.
int LiveDirectDrawObjects();
void ResetDirectDraw();

}  // namespace platform
