#pragma once
// The browser window: a child window of class "VuvI_Class" carrying one TWebf
// and offering the browser to the rest of the object as WM_USER messages.

#include "platform/windows/Window.h"

namespace halvane2 {

using namespace platform;

inline constexpr char16_t kVuvIClassName[] = u"VuvI_Class";

// The messages of the window, from WM_USER.
enum VuvIMessage : UINT {
  kMsgReady = WM_USER,          // -> temporary file handle
  kMsgSet = WM_USER + 1,        // lParam text -> bytes written
  kMsgLastTarget = WM_USER + 2,  // -> text owned by the window, or 0
  kMsgQueryValue = WM_USER + 3,  // lParam name -> text owned by the window, or 0
  kMsgDocument = WM_USER + 4,    // -> IHTMLDocument2 with a reference, or 0
  kMsgBrowser = WM_USER + 5,     // -> IWebBrowser2 with a reference
  kMsgElement = WM_USER + 6,     // lParam id -> IHTMLElement with a reference, or 0
  kMsgStatusText = WM_USER + 7,
  kMsgTitle = WM_USER + 8,
  kMsgNavigationError = WM_USER + 9,
  kMsgBack = WM_USER + 10,
  kMsgForward = WM_USER + 11,
  kMsgHome = WM_USER + 12,
  kMsgStop = WM_USER + 13,
  kMsgRefresh = WM_USER + 14,         // lParam level
  kMsgNavigationMode = WM_USER + 15,  // lParam 0 or 1
  kMsgProgress = WM_USER + 17,        // -> 0..10000
  kMsgWindow = WM_USER + 20,          // -> the window
};

LRESULT VuvIWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class belongs to `module` (the library's own): register it when the
// library is loaded and unregister it when it is unloaded.
bool RegisterVuvIClass(HINSTANCE module);
void UnregisterVuvIClass(HINSTANCE module);
// The module this library is linked into.
HINSTANCE HalvaneModule();

}  // namespace halvane2
