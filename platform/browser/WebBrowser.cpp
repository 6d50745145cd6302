// The browser control: an embeddable object over a BrowserEngine. It creates
// a view window inside its container's window, raises the engine's events on
// the sink advised to it, and asks its client site for page dialogs and
// script errors.

#include <dlfcn.h>

#include <memory>
#include <mutex>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/ComObject.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/browser/Text.h"

namespace platform::browser {

namespace {

constexpr char16_t kViewClass[] = u"BrowserEngineView";
// The view's timer that runs the navigation waiting for the next pump. A
// timer fires once per pump, where a posted message would let a page that
// navigates from every load keep one pump call loading for good.
constexpr uintptr_t kCompletionTimer = 1;
// The view's timer that runs the page's due timers, once per pump at most.
constexpr uintptr_t kPageTimers = 2;
// A page timer that falls due between two firings waits for the next one, so its delay is rounded
// up to this period.
constexpr UINT kPageTimersPeriodMs = 10;
// One constant is enough because Advise accepts a single sink at a time.
constexpr DWORD kEventCookie = 1;

// The base address of the module that holds this very function, found through its address; null
// when dladdr fails, since info starts zeroed.
HINSTANCE ModuleInstance() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&ModuleInstance), &info);
  return static_cast<HINSTANCE>(info.dli_fbase);
}

// The object is its own connection point and the engine's listener: container calls go down to
// engine_, and engine events come back through Fire to sink_. DoVerb creates the view, whose
// messages then drive the engine with timers, clicks and painting. Site, sink and view can each be
// null while the control lives.
class WebBrowser final : public ComObject<IWebBrowser2, IOleObject, IOleInPlaceObject, IConnectionPointContainer,
                                          IConnectionPoint>,
                         public EngineListener {
 public:
  WebBrowser() : engine_(std::make_shared<BrowserEngine>(this)) {}
  ~WebBrowser() override {
    // The engine is shared and holds a plain pointer to this object, so it is detached first; an
    // engine that outlives the control then has no dead listener to call.
    engine_->SetListener(nullptr);
    DestroyView();
    if (site_) site_->Release();
    if (sink_) sink_->Release();
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    // IUnknown is inherited through several bases, and COM identity needs one fixed pointer for
    // it, so the IWebBrowser2 base is used both here and for IWebBrowser2 itself.
    IWebBrowser2* browser = this;
    IOleInPlaceObject* inPlace = this;
    return Answer(iid, out,
                  {{IID_IUnknown, browser},
                   {IID_IWebBrowser2, browser},
                   {IID_IOleObject, static_cast<IOleObject*>(this)},
                   {IID_IOleWindow, inPlace},
                   {IID_IOleInPlaceObject, inPlace},
                   {IID_IConnectionPointContainer, static_cast<IConnectionPointContainer*>(this)}});
  }

  // IWebBrowser2
  HRESULT GoBack() override { return engine_->GoBack() ? S_OK : E_FAIL; }
  HRESULT GoForward() override { return engine_->GoForward() ? S_OK : E_FAIL; }
  HRESULT GoHome() override {
    engine_->GoHome();
    return S_OK;
  }
  HRESULT Stop() override {
    engine_->Stop();
    return S_OK;
  }
  HRESULT Refresh2(VARIANT*) override {
    engine_->Refresh();
    return S_OK;
  }
  HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*) override {
    if (!url || url->vt != VT_BSTR || !url->bstrVal) return E_INVALIDARG;
    // Flags count only as a VT_I4; in another variant type they are ignored and the navigation is
    // recorded as usual.
    bool noHistory = flags && flags->vt == VT_I4 && (flags->lVal & navNoHistory);
    engine_->Navigate(FromBstr(url->bstrVal), noHistory);
    return S_OK;
  }
  HRESULT get_Document(IDispatch** document) override {
    if (!document) return E_POINTER;
    // With no current page the call still succeeds and hands out null, so callers must check the
    // pointer as well as the result.
    std::shared_ptr<Page> page = engine_->current();
    *document = page ? NewHtmlDocument(engine_, page) : nullptr;
    return S_OK;
  }
  HRESULT get_LocationURL(BSTR* url) override {
    if (!url) return E_POINTER;
    *url = MakeBstr(engine_->LocationUrl());
    return S_OK;
  }
  HRESULT put_Width(LONG width) override {
    // The engine holds the size, so the other dimension is read back from it, and PlaceView must
    // follow to bring the window into line.
    engine_->SetViewSize(width, engine_->viewHeight());
    PlaceView();
    return S_OK;
  }
  HRESULT put_Height(LONG height) override {
    engine_->SetViewSize(engine_->viewWidth(), height);
    PlaceView();
    return S_OK;
  }
  HRESULT put_RegisterAsBrowser(VARIANT_BOOL) override { return S_OK; }
  HRESULT put_Silent(VARIANT_BOOL value) override {
    silent_ = value != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_Silent(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    *value = silent_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot destroy it in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    if (site_) site_->AddRef();
    *site = site_;
    return S_OK;
  }
  HRESULT SetHostNames(const char16_t*, const char16_t*) override { return S_OK; }
  HRESULT Close(DWORD) override {
    // Stop runs while the listener is still attached, so events it raises can reach the sink.
    // After the detach the engine raises nothing here, and the view and site can go.
    engine_->Stop();
    engine_->SetListener(nullptr);
    DestroyView();
    SetClientSite(nullptr);
    return S_OK;
  }
  // Only the show verb is handled, and it needs a parent and a rectangle. A site passed here
  // replaces the stored one; without either the call fails before a window is made.
  HRESULT DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, const RECT* position) override {
    if (verb != OLEIVERB_SHOW || !parent || !position) return E_INVALIDARG;
    if (site && site != site_) SetClientSite(site);
    if (!site_) return E_UNEXPECTED;
    ReadHostInfo();
    IOleInPlaceSite* inPlace = nullptr;
    if (SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))) && inPlace) {
      // A site that refuses activation, or lacks the interface, skips these notifications only;
      // the view is created all the same.
      if (inPlace->CanInPlaceActivate() == S_OK) {
        inPlace->OnInPlaceActivate();
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT pos{}, clip{};
        OLEINPLACEFRAMEINFO info{sizeof(OLEINPLACEFRAMEINFO), FALSE, nullptr, nullptr, 0};
        inPlace->GetWindowContext(&frame, &document, &pos, &clip, &info);
        // The context is asked for as part of the activation sequence. Its frame and document
        // windows come with references that must be given back, and the view is placed by the
        // verb's rectangle, not by pos.
        if (frame) frame->Release();
        if (document) document->Release();
        inPlace->OnUIActivate();
      }
      inPlace->Release();
    }
    if (!CreateView(parent, *position)) return E_FAIL;
    site_->ShowObject();
    return S_OK;
  }

  // IOleInPlaceObject
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = view_;
    return view_ ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override { return S_OK; }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(const RECT* position, const RECT*) override {
    if (!position) return E_POINTER;
    // The rectangle is in the parent's coordinates, while the engine wants a size: {10, 20, 650,
    // 500} gives 640 by 480. The engine is told even when there is no view yet.
    engine_->SetViewSize(position->right - position->left, position->bottom - position->top);
    if (view_) {
      MoveWindow(view_, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, TRUE);
    }
    return S_OK;
  }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }

  // IConnectionPointContainer and its one connection point.
  HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (events != DIID_DWebBrowserEvents2) return MakeResult(0x80040200);  // CONNECT_E_NOCONNECTION
    // The connection point is this object, so holding it keeps the whole control alive.
    AddRef();
    *point = static_cast<IConnectionPoint*>(this);
    return S_OK;
  }
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    if (sink_) return CONNECT_E_ADVISELIMIT;
    IDispatch* dispatch = nullptr;
    // The reference that QueryInterface returns is the one sink_ keeps, until Unadvise or the
    // destructor releases it.
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
      return CONNECT_E_CANNOTCONNECT;
    }
    sink_ = dispatch;
    *cookie = kEventCookie;
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override {
    if (cookie != kEventCookie || !sink_) return CONNECT_E_NOCONNECTION;
    IDispatch* sink = sink_;
    // Cleared before the release, so that calls made back into the control while the sink goes
    // away find no sink.
    sink_ = nullptr;
    sink->Release();
    return S_OK;
  }

  // EngineListener: the events, raised on the advised sink.
  void BeforeNavigate(const std::string& url, bool* cancel) override {
    VARIANT args[kBeforeNavigateArgs];
    for (VARIANT& a : args) VariantInit(&a);
    VARIANT_BOOL cancelFlag = VARIANT_FALSE;
    // The sink answers through this pointer to a local, so the flag is valid only during Fire.
    // With no sink it stays false and the navigation goes ahead.
    args[kBeforeNavigateCancel].vt = VT_BOOL | VT_BYREF;
    args[kBeforeNavigateCancel].pboolVal = &cancelFlag;
    args[kBeforeNavigateUrl].vt = VT_BSTR;
    args[kBeforeNavigateUrl].bstrVal = MakeBstr(url);
    args[4].vt = VT_I4;
    Fire(DISPID_BEFORENAVIGATE2, args, kBeforeNavigateArgs);
    // Only the URL owns memory; the by-reference flag has nothing to free.
    VariantClear(&args[kBeforeNavigateUrl]);
    *cancel = cancelFlag != VARIANT_FALSE;
  }
  void DownloadBegin() override { Fire(DISPID_DOWNLOADBEGIN, nullptr, 0); }
  void ProgressChange(int32_t progress, int32_t maximum) override {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // IDispatch takes arguments last to first, so progress, the first parameter, stands at index 1
    // and the maximum at 0.
    args[1].vt = VT_I4;
    args[1].lVal = progress;
    args[0].vt = VT_I4;
    args[0].lVal = maximum;
    Fire(DISPID_PROGRESSCHANGE, args, 2);
  }
  void StatusTextChange(const std::string& text) override { FireText(DISPID_STATUSTEXTCHANGE, text); }
  void TitleChange(const std::string& title) override { FireText(DISPID_TITLECHANGE, title); }
  void NavigateError(const std::string& url, int32_t status) override {
    VARIANT args[kNavigateErrorArgs];
    for (VARIANT& a : args) VariantInit(&a);
    VARIANT_BOOL cancelFlag = VARIANT_FALSE;
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].pboolVal = &cancelFlag;
    args[kNavigateErrorStatus].vt = VT_I4;
    args[kNavigateErrorStatus].lVal = status;
    args[3].vt = VT_BSTR;
    args[3].bstrVal = MakeBstr(url);
    Fire(DISPID_NAVIGATEERROR, args, kNavigateErrorArgs);
    VariantClear(&args[3]);
  }
  void DocumentComplete(const std::string& url) override {
    VARIANT args[kDocumentCompleteArgs];
    // The slot at index 1, the event's first parameter, stays empty; the URL is the second.
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = MakeBstr(url);
    Fire(DISPID_DOCUMENTCOMPLETE, args, kDocumentCompleteArgs);
    VariantClear(&args[0]);
  }
  int ShowMessage(const std::string& text, uint32_t type) override {
    // Without a site that shows it, a dialog answers cancel: nothing blocks the host.
    LRESULT result = 2;
    IDocHostShowUI* ui = SiteInterface<IDocHostShowUI>(IID_IDocHostShowUI);
    if (!ui) return static_cast<int>(result);
    BSTR message = MakeBstr(text);
    BSTR caption = MakeBstr("Message from webpage");
    // The host may have written a result and still declined, so anything but S_OK puts the cancel
    // answer back.
    if (ui->ShowMessage(view_, message, caption, type, nullptr, 0, &result) != S_OK) result = 2;
    SysFreeString(message);
    SysFreeString(caption);
    ui->Release();
    return static_cast<int>(result);
  }
  // The error's details are not passed on as arguments: the host is given the document as an
  // object. Clearing the variant afterwards releases the reference it was given.
  void ScriptError(const platform::browser::ScriptError&) override {
    IOleCommandTarget* target = SiteInterface<IOleCommandTarget>(IID_IOleCommandTarget);
    if (!target) return;
    VARIANT in, out;
    VariantInit(&in);
    VariantInit(&out);
    in.vt = VT_UNKNOWN;
    in.punkVal = NewHtmlDocument(engine_, engine_->current());
    target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out);
    VariantClear(&in);
    VariantClear(&out);
    target->Release();
  }
  // False means that no timer will complete the navigation, either because there is no view or
  // because SetTimer failed.
  bool ScheduleCompletion() override {
    // A timer still running takes the navigation at its next firing; set
    // anew, it would fire again in the pump that is running.
    if (view_ && !completionTimer_) completionTimer_ = SetTimer(view_, kCompletionTimer, 0, nullptr) != 0;
    return completionTimer_;
  }

 private:
  // The interface comes with a reference that the caller must release; null when there is no site
  // or it does not offer the interface.
  template <class I>
  I* SiteInterface(const IID& iid) {
    I* object = nullptr;
    if (!site_ || FAILED(site_->QueryInterface(iid, reinterpret_cast<void**>(&object)))) return nullptr;
    return object;
  }

  // The site's ambient download flags (read, not used) and host information.
  void ReadHostInfo() {
    if (IDispatch* ambient = SiteInterface<IDispatch>(IID_IDispatch)) {
      VARIANT v;
      VariantInit(&v);
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
      VariantClear(&v);
      ambient->Release();
    }
    if (IDocHostUIHandler* ui = SiteInterface<IDocHostUIHandler>(IID_IDocHostUIHandler)) {
      // The flags start at zero, so a host that leaves the structure untouched gets scroll bars.
      // DoVerb reads this before CreateView, so the choice is known when the view's size is set.
      DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0, nullptr, nullptr};
      ui->GetHostInfo(&info);
      hostFlags_ = info.dwFlags;
      engine_->SetScrollBars((hostFlags_ & DOCHOSTUIFLAG_SCROLL_NO) == 0);
      ui->Release();
    }
  }

  void Fire(DISPID id, VARIANT* args, UINT count) {
    if (!sink_) return;
    // A handler may call Unadvise during the event, which clears sink_ and drops its reference;
    // the local pointer and extra reference keep the sink alive until Invoke returns.
    IDispatch* sink = sink_;
    sink->AddRef();
    DISPPARAMS params{args, nullptr, count, 0};
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
  void FireText(DISPID id, const std::string& text) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = MakeBstr(text);
    Fire(id, &arg, 1);
    VariantClear(&arg);
  }

  // The window's user data holds a plain pointer to the control, null before CreateView sets it
  // and after DestroyView clears it; messages then get default handling.
  static LRESULT ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WebBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
      switch (message) {
        case WM_TIMER: {
          if (wParam == kPageTimers) {
            // What the timers change, and pictures that arrived, are drawn again.
            self->AddRef();
            // Holding the page keeps its address from being reused, so the comparison after
            // RunTimers reliably tells whether a script has navigated away.
            std::shared_ptr<Page> page = self->engine_->current();
            unsigned version = page ? page->dom().version() : 0;
            unsigned arrived = page ? page->resources().version() : 0;
            self->engine_->RunTimers();
            if (page && page == self->engine_->current() &&
                (page->dom().version() != version || page->resources().version() != arrived)) {
              InvalidateRect(window, nullptr, FALSE);
            }
            self->Release();
            return 0;
          }
          if (wParam != kCompletionTimer) break;
          // Completing a load raises events, and a handler may release the control; this reference
          // keeps it alive until the members below have been read.
          self->AddRef();
          self->engine_->CompletePending();
          // The timer repeats, so it is stopped only once nothing is pending; a navigation begun
          // during this load runs at the next firing. The view is compared because a handler may
          // have destroyed or replaced it, which already reset the flag.
          if (!self->engine_->pending() && self->view_ == window) {
            KillTimer(window, kCompletionTimer);
            self->completionTimer_ = false;
          }
          self->Release();
          return 0;
        }
        case WM_LBUTTONUP: {
          self->AddRef();
          // The point is packed in two signed 16-bit halves, x in the low one: 0x0014000A is x 10,
          // y 20.
          self->engine_->Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
          self->Release();
          return 0;
        }
        case WM_PAINT: {
          if (HDC dc = GetDC(window)) {
            RECT bounds{0, 0, self->engine_->viewWidth(), self->engine_->viewHeight()};
            if (std::shared_ptr<Page> page = self->engine_->current()) page->Draw(dc, bounds);
            ReleaseDC(window, dc);
          }
          return 0;
        }
        default: break;
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  bool CreateView(HWND parent, const RECT& position) {
    // The window class is shared by all controls of the process, so it is registered once, by the
    // first view created.
    static std::once_flag once;
    std::call_once(once, [] {
      WNDCLASSW wc{};
      wc.style = CS_GLOBALCLASS;
      wc.lpfnWndProc = ViewProc;
      wc.hInstance = ModuleInstance();
      wc.lpszClassName = kViewClass;
      RegisterClassW(&wc);
    });
    // A repeated show verb replaces the view, so that one control never has two windows.
    DestroyView();
    LONG width = position.right - position.left;
    LONG height = position.bottom - position.top;
    engine_->SetViewSize(width, height);
    view_ = CreateWindowExW(0, kViewClass, nullptr, WS_CHILD | WS_VISIBLE, position.left, position.top, width,
                            height, parent, nullptr, ModuleInstance(), nullptr);
    if (!view_) return false;
    // Set only after creation, so messages sent while the window is being created go to the
    // default procedure. The timer comes last, when its messages can find the control.
    SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(view_, kPageTimers, kPageTimersPeriodMs, nullptr);
    return true;
  }
  void PlaceView() {
    if (view_) MoveWindow(view_, 0, 0, engine_->viewWidth(), engine_->viewHeight(), TRUE);
  }
  void DestroyView() {
    if (!view_) return;
    HWND view = view_;
    // The control forgets the window, and the window the control, before DestroyWindow: messages
    // sent during destruction then cannot reach an object that may itself be in its destructor.
    view_ = nullptr;
    completionTimer_ = false;  // the window's timers go with it
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
    DestroyWindow(view);
  }

  std::shared_ptr<BrowserEngine> engine_;
  IOleClientSite* site_ = nullptr;
  IDispatch* sink_ = nullptr;
  HWND view_ = nullptr;
  // True while the completion timer runs on the current view; ScheduleCompletion relies on it to
  // avoid setting the timer anew.
  bool completionTimer_ = false;
  bool silent_ = false;
  DWORD hostFlags_ = 0;
};

}  // namespace

}  // namespace platform::browser

namespace platform {

void RegisterBrowserControlClass() {
  RegisterComClass(CLSID_WebBrowser, u"Shell.Explorer.2", [](const IID& iid, void** out) -> HRESULT {
    auto* control = new browser::WebBrowser;
    // On success the caller holds the reference taken here, and the Release below drops the one
    // from creation. When the interface is not supported, that Release destroys the control.
    HRESULT hr = static_cast<IWebBrowser2*>(control)->QueryInterface(iid, out);
    static_cast<IWebBrowser2*>(control)->Release();
    return hr;
  });
}

}  // namespace platform
