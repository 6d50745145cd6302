#pragma once
// TWebf: the container that embeds the browser control in one "VuvI_Class"
// window. It answers the control's questions about its site, frame, user
// interface and commands, turns the control's events into WM_COMMAND
// notifications to the window's parent, keeps the texts the events deliver,
// and writes HTML text to temporary files the control then opens.
//
// One TWebf per window, on the window's thread; only the reference count is
// atomic. The window procedure holds the first reference.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/BrowserInterfaces.h"

namespace halvane2 {

using namespace platform;

// WM_COMMAND notification codes posted to the window's parent.
enum Notification : WORD {
  kNotifyBeforeNavigate = 2,
  kNotifyComplete = 3,
  kNotifyError = 4,
  kNotifyStatus = 5,
  kNotifyDownloadBegin = 6,
  kNotifyCompleteInCall = 7,
  kNotifyProgress = 8,
};

// Navigation state bits.
inline constexpr uint32_t kSkipBit = 1;     // skip the next before-navigate (Go's own)
inline constexpr uint32_t kWaitingBit = 2;  // waiting for the document to complete
inline constexpr uint32_t kCallBit = 4;     // a navigation call is running

// The temporary file answer when none could be made.
inline constexpr LRESULT kInvalidHandle = -1;
// Names tried by Ready: "wbf<n>.html" with n below this.
inline constexpr uint32_t kTempNameCount = 100000;

class TWebf {
 public:
  // Embeds the control; browser() is null when that failed.
  TWebf(HWND window, bool theme);
  TWebf(const TWebf&) = delete;
  TWebf& operator=(const TWebf&) = delete;

  HRESULT QueryInterface(const IID& iid, void** out);
  ULONG AddRef();
  ULONG Release();

  // Unadvises and closes the control (at WM_DESTROY); no notification follows.
  void Disconnect();

  // The HTML-text path.
  LRESULT Ready();
  LRESULT Set(const char16_t* text);
  void Go(const char16_t* target);

  IWebBrowser2* browser() const { return browser_; }
  // The current document with a reference, or null.
  IHTMLDocument2* Document();
  // The element with that id with a reference, or null.
  IHTMLElement* ElementById(const char16_t* id);

  // Texts owned by the object, null when there is none.
  const char16_t* LastTarget() const { return Text(lastTarget_); }
  const char16_t* QueryValue(const char16_t* name) const;
  const char16_t* StatusText() const { return Text(statusText_); }
  const char16_t* Title() const { return Text(title_); }
  int32_t NavigationError() const { return navigationError_; }
  void SetNavigationMode(int32_t mode) { navigationMode_ = mode; }
  int32_t ProgressTenThousandths() const;
  uint32_t navigationState() const { return navigationState_; }
  // Paths waiting for deletion.
  const std::vector<std::u16string>& pendingDeletions() const { return pending_; }

  // The parts, as the control sees them (for tests of their answers).
  IOleClientSite* ClientSite() { return &clientSite_; }
  IServiceProvider* ServiceProvider() { return &clientSite_; }
  IOleInPlaceSite* InPlaceSite() { return &inPlaceSite_; }
  IOleInPlaceFrame* InPlaceFrame() { return &inPlaceFrame_; }
  IDispatch* EventSink() { return &eventSink_; }
  IDocHostUIHandler* UIHandler() { return &uiHandler_; }
  IDocHostShowUI* ShowUI() { return &showUI_; }
  IOleCommandTarget* CommandTarget() { return &commandTarget_; }
  IOleInPlaceActiveObject* ActiveObject() { return &activeObject_; }

 private:
  ~TWebf();

  static const char16_t* Text(const std::optional<std::u16string>& t) { return t ? t->c_str() : nullptr; }
  void Notify(Notification code);
  void DeletePending();
  void BeforeNavigate(const char16_t* url, VARIANT_BOOL* cancel);
  void ParseQuery(const std::u16string& url);
  void DocumentComplete();

  // Each part forwards IUnknown to the object.
  template <class... I>
  struct Part : I... {
    explicit Part(TWebf* o) : owner(o) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return owner->QueryInterface(iid, out); }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }
    TWebf* owner;
  };

  struct ClientSitePart : Part<IServiceProvider, IOleClientSite> {
    using Part::Part;
    HRESULT QueryService(const GUID& service, const IID& iid, void** out) override;
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetContainer(IUnknown** container) override;
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return E_NOTIMPL; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
  };

  struct InPlaceSitePart : Part<IOleInPlaceSite> {
    using Part::Part;
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnUIActivate() override { return S_OK; }
    HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                             OLEINPLACEFRAMEINFO* info) override;
    HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT OnPosRectChange(const RECT* position) override;
  };

  struct InPlaceFramePart : Part<IOleInPlaceFrame> {
    using Part::Part;
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT GetBorder(RECT*) override { return E_NOTIMPL; }
    HRESULT RequestBorderSpace(const RECT*) override { return E_NOTIMPL; }
    HRESULT SetBorderSpace(const RECT*) override { return E_NOTIMPL; }
    HRESULT SetActiveObject(IOleInPlaceActiveObject*, const char16_t*) override { return S_OK; }
    HRESULT InsertMenus(HMENU, void*) override { return E_NOTIMPL; }
    HRESULT SetMenu(HMENU, HGLOBAL, HWND) override { return S_OK; }
    HRESULT RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT SetStatusText(const char16_t*) override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
    HRESULT TranslateAccelerator(MSG*, WORD) override { return S_OK; }
  };

  struct EventSinkPart : Part<IDispatch> {
    using Part::Part;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_FAIL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, UINT, LCID, DISPID*) override { return E_FAIL; }
    HRESULT Invoke(DISPID id, const IID& iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
  };

  struct UIHandlerPart : Part<IDocHostUIHandler> {
    using Part::Part;
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override {
      return S_OK;
    }
    HRESULT HideUI() override { return S_OK; }
    HRESULT UpdateUI() override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT TranslateAccelerator(MSG*, const GUID*, DWORD) override { return S_OK; }
    HRESULT GetOptionKeyPath(char16_t**, DWORD) override { return S_FALSE; }
    HRESULT GetDropTarget(IUnknown*, IUnknown**) override { return S_FALSE; }
    HRESULT GetExternal(IDispatch** external) override;
    HRESULT TranslateUrl(DWORD, char16_t*, char16_t** translated) override;
    HRESULT FilterDataObject(IUnknown*, IUnknown** filtered) override;
  };

  struct ShowUIPart : Part<IDocHostShowUI> {
    using Part::Part;
    HRESULT ShowMessage(HWND, char16_t*, char16_t*, DWORD, char16_t*, DWORD, LRESULT* result) override;
    HRESULT ShowHelp(HWND, char16_t*, UINT, DWORD, POINT, IDispatch*) override { return S_OK; }
  };

  struct CommandTargetPart : Part<IOleCommandTarget> {
    using Part::Part;
    HRESULT QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return S_OK; }
    HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;
  };

  struct ActiveObjectPart : Part<IOleInPlaceActiveObject> {
    using Part::Part;
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG* msg) override;
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
  };

  void Embed();

  std::atomic<LONG> refs_{0};
  ClientSitePart clientSite_{this};
  InPlaceSitePart inPlaceSite_{this};
  InPlaceFramePart inPlaceFrame_{this};
  EventSinkPart eventSink_{this};
  UIHandlerPart uiHandler_{this};
  ShowUIPart showUI_{this};
  CommandTargetPart commandTarget_{this};
  ActiveObjectPart activeObject_{this};
  uint32_t navigationState_ = 0;
  HWND window_;
  IWebBrowser2* browser_ = nullptr;
  DWORD cookie_ = 0;
  bool scrollStyles_;
  bool theme_;
  bool disconnected_ = false;
  std::optional<std::u16string> lastTarget_;
  std::optional<std::u16string> queryPairs_;  // "name", NUL, "value", NUL, ..., final NUL
  std::optional<std::u16string> statusText_;
  std::optional<std::u16string> title_;
  int32_t navigationError_ = 0;
  int32_t navigationMode_ = 0;
  int32_t progress_ = 0;
  int32_t progressMax_ = 0;
  int tempFile_ = -1;  // descriptor of the open temporary file
  std::u16string tempPath_;
  std::vector<std::u16string> pending_;
};

}  // namespace halvane2
