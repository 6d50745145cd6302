/*
 * Runs the browser window: its procedure creates a TWebf at WM_CREATE, keeps the pointer in the
 * window's GWLP_USERDATA slot and turns later messages into calls on it. While that slot is null,
 * messages other than WM_CREATE get default handling. Cases that break also go on to
 * DefWindowProcW, while queries return their answer directly. The class must be registered before
 * a window of it is created.
 */
#include "halvane2/VuvIWindow.h"

#include "halvane2/TWebf.h"
#include "platform/modules/Resources.h"

namespace halvane2 {

namespace {

TWebf* WebfOf(HWND window) { return reinterpret_cast<TWebf*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

LRESULT OnCreate(HWND window, CREATESTRUCTW* cs) {
  // The creation parameter points at a 32-bit value whose low byte is the theme flag.
  bool theme = cs && cs->lpCreateParams && (*static_cast<const uint8_t*>(cs->lpCreateParams) != 0);
  auto* webf = new TWebf(window, theme);
  // The slot's pointer counts as one reference, which WM_DESTROY gives back.
  if (webf->browser()) {
    webf->AddRef();
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(webf));
  } else {
    // The count starts at 0 and the destructor is private, so the object is raised to 1 for
    // Release to bring it back to 0.
    webf->AddRef();
    webf->Release();
    webf = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  if (!cs) return 0;
  // Scrolling is left to the document.
  if (static_cast<DWORD>(cs->style) & (WS_HSCROLL | WS_VSCROLL)) {
    // Only the two scroll bits go: 0x54300000 becomes 0x54000000.
    cs->style = static_cast<LONG>(static_cast<DWORD>(cs->style) & ~(WS_HSCROLL | WS_VSCROLL));
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<DWORD>(cs->style));
  }
  if (webf && cs->lpszName && cs->lpszName[0]) webf->Go(cs->lpszName);
  return 0;
}

}  // namespace

LRESULT VuvIWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // The result is not used: when embedding fails the window still comes up, with an empty slot.
    OnCreate(window, reinterpret_cast<CREATESTRUCTW*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  TWebf* webf = WebfOf(window);
  if (!webf) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      // Cleared first, so a message arriving while Disconnect runs finds no TWebf; the reference
      // is held until that call is over.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      webf->Disconnect();
      webf->Release();
      break;
    case WM_SIZE:
      if (IWebBrowser2* browser = webf->browser()) {
        // lParam packs the client size, width low and height high: 0x07D003E8 is 1000 by 2000.
        browser->put_Width(LOWORD(static_cast<uintptr_t>(lParam)));
        browser->put_Height(HIWORD(static_cast<uintptr_t>(lParam)));
      }
      break;
    case WM_SETTEXT: webf->Go(reinterpret_cast<const char16_t*>(lParam)); break;
    case kMsgReady: return webf->Ready();
    case kMsgSet: return webf->Set(reinterpret_cast<const char16_t*>(lParam));
    // The pointer leads into the TWebf's own string, so the caller must copy the text before it is
    // replaced.
    case kMsgLastTarget: return reinterpret_cast<LRESULT>(webf->LastTarget());
    case kMsgQueryValue: return reinterpret_cast<LRESULT>(webf->QueryValue(reinterpret_cast<const char16_t*>(lParam)));
    case kMsgDocument: return reinterpret_cast<LRESULT>(webf->Document());
    case kMsgBrowser: {
      IWebBrowser2* browser = webf->browser();
      // This reference passes to the caller, who must release it.
      if (browser) browser->AddRef();
      return reinterpret_cast<LRESULT>(browser);
    }
    case kMsgElement: return reinterpret_cast<LRESULT>(webf->ElementById(reinterpret_cast<const char16_t*>(lParam)));
    case kMsgStatusText: return reinterpret_cast<LRESULT>(webf->StatusText());
    case kMsgTitle: return reinterpret_cast<LRESULT>(webf->Title());
    case kMsgNavigationError: return webf->NavigationError();
    case kMsgBack:
      if (webf->browser()) webf->browser()->GoBack();
      break;
    case kMsgForward:
      if (webf->browser()) webf->browser()->GoForward();
      break;
    case kMsgHome:
      if (webf->browser()) webf->browser()->GoHome();
      break;
    case kMsgStop:
      if (webf->browser()) webf->browser()->Stop();
      break;
    case kMsgRefresh:
      if (IWebBrowser2* browser = webf->browser()) {
        VARIANT level;
        VariantInit(&level);
        level.vt = VT_I4;
        level.lVal = static_cast<LONG>(lParam);
        browser->Refresh2(&level);
      }
      break;
    case kMsgNavigationMode: webf->SetNavigationMode(static_cast<int32_t>(lParam)); break;
    case kMsgProgress: return webf->ProgressTenThousandths();
    case kMsgWindow: return reinterpret_cast<LRESULT>(window);
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterVuvIClass(HINSTANCE module) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = VuvIWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = kVuvIClassName;
  return RegisterClassW(&wc) != 0;
}

void UnregisterVuvIClass(HINSTANCE module) { UnregisterClassW(kVuvIClassName, module); }

HINSTANCE HalvaneModule() {
  // The function's own address lies inside this library, so looking it up finds the library's
  // module, not that of the program that loaded it.
  return static_cast<HINSTANCE>(platform::ModuleOfAddress(reinterpret_cast<const void*>(&HalvaneModule)));
}

}  // namespace halvane2
