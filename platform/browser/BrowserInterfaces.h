// The browser control as its container sees it: the control's class, its
// navigation interface and events, the host questions it asks its site
// (host information, message boxes, commands), and the document, element,
// style and window interfaces of its pages. Only what our callers use, in slot
// order.
#pragma once

#include "platform/com/Com.h"
#include "platform/com/Ole.h"

namespace platform {

// The control's class, registered under the ProgID "Shell.Explorer.2" by
// RegisterBrowserControlClass.
inline constexpr CLSID CLSID_WebBrowser = PlatformGuid(0x200);

struct IWebBrowser2 : IUnknown {
  virtual HRESULT GoBack() = 0;
  virtual HRESULT GoForward() = 0;
  virtual HRESULT GoHome() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Refresh2(VARIANT* level) = 0;
  // url: VT_BSTR; flags: VT_I4 (navNoHistory); the others are read for nothing.
  virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                            VARIANT* headers) = 0;
  // The current page's document (an IDispatch that answers IHTMLDocument2), or null.
  virtual HRESULT get_Document(IDispatch** document) = 0;
  virtual HRESULT get_LocationURL(BSTR* url) = 0;
  virtual HRESULT put_Width(LONG width) = 0;
  virtual HRESULT put_Height(LONG height) = 0;
  virtual HRESULT put_RegisterAsBrowser(VARIANT_BOOL value) = 0;
  virtual HRESULT put_Silent(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Silent(VARIANT_BOOL* value) = 0;

 protected:
  ~IWebBrowser2() = default;
};
inline constexpr IID IID_IWebBrowser2 = PlatformGuid(0x201);

inline constexpr LONG navNoHistory = 2;
inline constexpr LONG REFRESH_COMPLETELY = 3;

// Events: Invoke of the advised sink with these ids; arguments last-first.
inline constexpr IID DIID_DWebBrowserEvents2 = PlatformGuid(0x202);
inline constexpr DISPID DISPID_STATUSTEXTCHANGE = 102;    // (text BSTR)
inline constexpr DISPID DISPID_DOWNLOADBEGIN = 106;       // ()
inline constexpr DISPID DISPID_PROGRESSCHANGE = 108;      // (progress I4, maximum I4)
inline constexpr DISPID DISPID_TITLECHANGE = 113;         // (text BSTR)
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;     // (browser, URL, flags, frame, post, headers, Cancel)
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;    // (browser, URL)
inline constexpr DISPID DISPID_NAVIGATEERROR = 271;       // (browser, URL, frame, StatusCode, Cancel)
inline constexpr DISPID DISPID_AMBIENT_DLCONTROL = -5512;
// Before-navigate's arguments in DISPPARAMS order (last-first): Cancel at 0, URL at 5.
inline constexpr UINT kBeforeNavigateArgs = 7;
inline constexpr UINT kBeforeNavigateUrl = 5;
inline constexpr UINT kBeforeNavigateCancel = 0;
inline constexpr UINT kNavigateErrorArgs = 5;
inline constexpr UINT kNavigateErrorStatus = 1;
inline constexpr UINT kDocumentCompleteArgs = 2;
// A missing file or host.
inline constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = MakeResult(0x800C0005);

// Asked of the client site for security decisions; nobody answers it here.
inline constexpr IID IID_IInternetSecurityManager = PlatformGuid(0x203);

inline constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x8;
inline constexpr DWORD DOCHOSTUIFLAG_THEME = 0x40000;
inline constexpr DWORD DOCHOSTUIFLAG_NO3DOUTERBORDER = 0x200000;

struct DOCHOSTUIINFO {
  ULONG cbSize;
  DWORD dwFlags;
  DWORD dwDoubleClick;
  char16_t* pchHostCss;
  char16_t* pchHostNS;
};

struct IDocHostUIHandler : IUnknown {
  virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) = 0;
  virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
  virtual HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                         IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) = 0;
  virtual HRESULT HideUI() = 0;
  virtual HRESULT UpdateUI() = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL frame) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg, const GUID* group, DWORD command) = 0;
  virtual HRESULT GetOptionKeyPath(char16_t** key, DWORD reserved) = 0;
  virtual HRESULT GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) = 0;
  virtual HRESULT GetExternal(IDispatch** external) = 0;
  virtual HRESULT TranslateUrl(DWORD translate, char16_t* url, char16_t** translated) = 0;
  virtual HRESULT FilterDataObject(IUnknown* object, IUnknown** filtered) = 0;

 protected:
  ~IDocHostUIHandler() = default;
};
inline constexpr IID IID_IDocHostUIHandler = PlatformGuid(0x204);

// Page dialogs (alert, confirm) go here; *result is the button: 1 OK, 2 cancel.
struct IDocHostShowUI : IUnknown {
  virtual HRESULT ShowMessage(HWND window, char16_t* text, char16_t* caption, DWORD type, char16_t* helpFile,
                              DWORD helpContext, LRESULT* result) = 0;
  virtual HRESULT ShowHelp(HWND window, char16_t* helpFile, UINT command, DWORD data, POINT mouse,
                           IDispatch* object) = 0;

 protected:
  ~IDocHostShowUI() = default;
};
inline constexpr IID IID_IDocHostShowUI = PlatformGuid(0x205);

// The command group of host commands; a script error is Exec(40) with the
// document in `in`, whose window's event object carries errorLine,
// errorCharacter, errorCode, errorMessage and errorUrl.
inline constexpr GUID CGID_DocHostCommandHandler = PlatformGuid(0x206);

struct IHTMLElement;
struct IHTMLStyle;
struct IHTMLWindow2;

struct IHTMLElementCollection : IUnknown {
  virtual HRESULT get_length(LONG* length) = 0;
  // name VT_BSTR: the first element with that id (or name); VT_I4: by index.
  virtual HRESULT item(VARIANT name, VARIANT index, IUnknown** element) = 0;

 protected:
  ~IHTMLElementCollection() = default;
};
inline constexpr IID IID_IHTMLElementCollection = PlatformGuid(0x210);

struct IHTMLDocument2 : IUnknown {
  // Every element in document order.
  virtual HRESULT get_all(IHTMLElementCollection** all) = 0;
  virtual HRESULT get_body(IHTMLElement** body) = 0;
  virtual HRESULT get_parentWindow(IHTMLWindow2** window) = 0;
  virtual HRESULT get_title(BSTR* title) = 0;
  virtual HRESULT get_URL(BSTR* url) = 0;

 protected:
  ~IHTMLDocument2() = default;
};
inline constexpr IID IID_IHTMLDocument2 = PlatformGuid(0x211);

struct IHTMLElement : IUnknown {
  // Names compare without case. The body's scrollWidth and scrollHeight are
  // its laid-out size, read-only.
  virtual HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) = 0;
  virtual HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) = 0;
  virtual HRESULT get_tagName(BSTR* name) = 0;  // upper case
  virtual HRESULT get_id(BSTR* id) = 0;
  virtual HRESULT get_className(BSTR* name) = 0;
  virtual HRESULT get_innerText(BSTR* text) = 0;
  virtual HRESULT get_innerHTML(BSTR* html) = 0;
  virtual HRESULT get_outerHTML(BSTR* html) = 0;
  virtual HRESULT get_parentElement(IHTMLElement** parent) = 0;
  // where: "beforeBegin", "afterBegin", "beforeEnd", "afterEnd".
  virtual HRESULT insertAdjacentHTML(BSTR where, BSTR html) = 0;
  virtual HRESULT get_style(IHTMLStyle** style) = 0;
  virtual HRESULT click() = 0;

 protected:
  ~IHTMLElement() = default;
};
inline constexpr IID IID_IHTMLElement = PlatformGuid(0x212);

// The inline style; attribute names are the script names ("overflowX").
struct IHTMLStyle : IUnknown {
  virtual HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) = 0;
  virtual HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) = 0;

 protected:
  ~IHTMLStyle() = default;
};
inline constexpr IID IID_IHTMLStyle = PlatformGuid(0x213);

struct IHTMLWindow2 : IUnknown {
  // language "JavaScript"/"JScript" (or empty); any other fails with E_INVALIDARG.
  virtual HRESULT execScript(BSTR code, BSTR language, VARIANT* result) = 0;
  virtual HRESULT scrollTo(LONG x, LONG y) = 0;
  // The current event object (an IDispatch), null outside an event.
  virtual HRESULT get_event(IDispatch** event) = 0;

 protected:
  ~IHTMLWindow2() = default;
};
inline constexpr IID IID_IHTMLWindow2 = PlatformGuid(0x214);

// Registers the engine's control class (CLSID_WebBrowser, "Shell.Explorer.2");
// answers what it replaced. Idempotent.
void RegisterBrowserControlClass();

// Process-wide options.
inline constexpr DWORD URLMON_OPTION_USERAGENT = 0x10000001;
inline constexpr DWORD INTERNET_OPTION_USER_AGENT = 41;
// Sets the user agent of every later fetch: `buffer` is UTF-16 of `length` units.
HRESULT UrlMkSetSessionOption(DWORD option, const void* buffer, DWORD length, DWORD reserved);
// Into `buffer` (UTF-16, terminated). *length in UTF-16 units: in, the room;
// out, the characters without the terminator. FALSE (with that count) when
// the room cannot take them and the terminator, or buffer is null.
BOOL InternetQueryOptionW(void* session, DWORD option, void* buffer, DWORD* length);

// Progress of a URL download, told on the downloading thread. Slot order of
// the bind-status callback; the download asks only OnProgress, and an
// OnProgress answering E_ABORT stops it.
struct IBindStatusCallback : IUnknown {
  virtual HRESULT OnStartBinding(DWORD reserved, IUnknown* binding) = 0;
  virtual HRESULT GetPriority(LONG* priority) = 0;
  virtual HRESULT OnLowResource(DWORD reserved) = 0;
  virtual HRESULT OnProgress(ULONG progress, ULONG maximum, ULONG status, const char16_t* text) = 0;
  virtual HRESULT OnStopBinding(HRESULT result, const char16_t* error) = 0;
  virtual HRESULT GetBindInfo(DWORD* flags, void* info) = 0;
  virtual HRESULT OnDataAvailable(DWORD flags, DWORD size, void* format, void* medium) = 0;
  virtual HRESULT OnObjectAvailable(const IID& iid, IUnknown* object) = 0;

 protected:
  ~IBindStatusCallback() = default;
};
inline constexpr ULONG BINDSTATUS_BEGINDOWNLOADDATA = 4;
inline constexpr ULONG BINDSTATUS_DOWNLOADINGDATA = 5;
inline constexpr ULONG BINDSTATUS_ENDDOWNLOADDATA = 6;

// Copies an http(s) or file URL to `path` ("\" or "/" separated) with the
// session user agent. The bytes go to a new private file beside `path`, which
// replaces `path` only when everything arrived with a success status: a
// failure leaves `path` as it was. S_OK, E_ABORT when the callback stopped it,
// else INET_E_DOWNLOAD_FAILURE.
inline constexpr HRESULT INET_E_DOWNLOAD_FAILURE = MakeResult(0x800C0008);
HRESULT URLDownloadToFileW(IUnknown* caller, const char16_t* url, const char16_t* path, DWORD reserved,
                           IBindStatusCallback* callback);

// How a navigation completes: inside the call, or at the next pump of the
// control's thread (the default). One a script starts waits for the script.
enum class NavigationCompletion { Synchronous, AtNextPump };
void SetNavigationCompletion(NavigationCompletion mode);
NavigationCompletion GetNavigationCompletion();

}  // namespace platform
