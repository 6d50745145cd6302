// The browser control through its component interfaces, embedded in a
// recording site: the events of a navigation in order, page dialogs sent to
// the site's show-UI part, uncaught script errors to its command target.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/Text.h"
#include "platform/windows/Window.h"

using namespace platform;
using namespace platform::browser;

namespace {

// One object answering as client site, show-UI, command target and event sink.
class RecordingSite : public IOleClientSite, public IDocHostShowUI, public IOleCommandTarget, public IDispatch {
 public:
  // One entry per recorded callback, in order of arrival. The tests compare the whole list, so an
  // extra, missing or swapped call fails them.
  std::vector<std::string> log;
  // The button ShowMessage reports as pressed; 1 is IDOK, so a confirm() is accepted.
  LRESULT button = 1;

  // Every interface is a separate base with its own vtable, so the cast to the exact interface is
  // needed before the pointer is stored as void*. IUnknown is answered through IOleClientSite each
  // time, which gives the object one identity. No reference is counted here, as AddRef keeps no
  // count.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IDocHostShowUI) {
      *out = static_cast<IDocHostShowUI*>(this);
    } else if (iid == IID_IOleCommandTarget) {
      *out = static_cast<IOleCommandTarget*>(this);
    } else if (iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // The counts are constants because the tests hold the site on the stack: no Release may delete
  // it, and it has to outlive the control's use of it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT SaveObject() override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // Returning S_OK tells the control that the host has shown the message, so no real dialog opens
  // and blocks the test. The type is logged as a number, followed by the text.
  HRESULT ShowMessage(HWND, char16_t* text, char16_t*, DWORD type, char16_t*, DWORD, LRESULT* result) override {
    log.push_back("dialog " + std::to_string(type) + " " + FromBstr(text));
    *result = button;
    return S_OK;
  }
  HRESULT ShowHelp(HWND, char16_t*, UINT, DWORD, POINT, IDispatch*) override { return S_OK; }

  HRESULT QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return S_OK; }
  // Logs the command number, with " host" when it comes from the document host's command group;
  // group may be null and is tested first. When the argument is a document, the error details are
  // read from its window's current event, giving for example "exec 40 host ReferenceError:
  // identifier 'noSuchFunction' undefined 3".
  HRESULT Exec(const GUID* group, DWORD command, DWORD, VARIANT* in, VARIANT*) override {
    std::string entry = "exec " + std::to_string(command) + (group && *group == CGID_DocHostCommandHandler ? " host" : "");
    IHTMLDocument2* document = nullptr;
    // Commands with no argument, or with one that is not a document, are logged by number alone.
    if (in && in->vt == VT_UNKNOWN &&
        SUCCEEDED(in->punkVal->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)))) {
      IHTMLWindow2* window = nullptr;
      document->get_parentWindow(&window);
      IDispatch* event = nullptr;
      window->get_event(&event);
      char16_t* names[] = {const_cast<char16_t*>(u"errorMessage"), const_cast<char16_t*>(u"errorLine")};
      for (char16_t* name : names) {
        DISPID id;
        VARIANT v;
        VariantInit(&v);
        // A missing event or an unknown name adds nothing to the entry, so the mismatch shows up
        // in the comparison of the log.
        if (event && SUCCEEDED(event->GetIDsOfNames(IID_NULL, &name, 1, 0x800, &id)) &&
            SUCCEEDED(event->Invoke(id, IID_NULL, 0x800, DISPATCH_PROPERTYGET, nullptr, &v, nullptr, nullptr))) {
          // The message comes as a string and the line as a number.
          entry += v.vt == VT_BSTR ? " " + FromBstr(v.bstrVal) : " " + std::to_string(v.lVal);
        }
        VariantClear(&v);
      }
      if (event) event->Release();
      window->Release();
      document->Release();
    }
    log.push_back(entry);
    return S_OK;
  }

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, char16_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Receives the browser's events by number. Arguments in rgvarg are in reverse order, the last
  // parameter first: ProgressChange has progress and maximum, so the progress is at index 1, while
  // the single text of a title or status change is at index 0.
  HRESULT Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string entry = "event " + std::to_string(id);
    if (id == DISPID_PROGRESSCHANGE) entry += " " + std::to_string(params->rgvarg[1].lVal);
    if (id == DISPID_TITLECHANGE || id == DISPID_STATUSTEXTCHANGE) entry += " " + FromBstr(params->rgvarg[0].bstrVal);
    if (id == DISPID_NAVIGATEERROR) entry += " " + std::to_string(params->rgvarg[kNavigateErrorStatus].lVal);
    // This is a question about an ambient property, not an event. It returns before the push, so
    // it leaves no trace in the log.
    if (id == DISPID_AMBIENT_DLCONTROL) return DISP_E_MEMBERNOTFOUND;
    log.push_back(entry);
    return S_OK;
  }
};

// A 200 x 100 host window for the control; pages load synchronously until
// the test sets the completion back.
HWND OpenHostWindow(const char16_t* className) {
  // The tests run no message loop, so a navigation has to finish inside Navigate2 for its log and
  // document to be ready on the next line.
  SetNavigationCompletion(NavigationCompletion::Synchronous);
  RegisterBrowserControlClass();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = className;
  // A class name can be registered only once per process, hence a different name from each test.
  RegisterClassW(&wc);
  // Without WS_VISIBLE the window stays hidden; it only serves as the parent of the control.
  return CreateWindowExW(0, className, nullptr, 0, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST(WebBrowser, EventsDialogsAndScriptErrorsReachTheSite) {
  // SUCCEEDED also accepts S_FALSE, the answer when the thread is already initialized; that call
  // too needs its OleUninitialize.
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  HWND host = OpenHostWindow(u"WebBrowserTestHost");

  CLSID clsid;
  ASSERT_EQ(CLSIDFromString(u"Shell.Explorer.2", &clsid), S_OK);
  IOleObject* object = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  RecordingSite site;
  // The site is set before the control is shown and navigated, so that it is there to answer from
  // the start.
  object->SetClientSite(&site);
  RECT rect{0, 0, 200, 100};
  ASSERT_EQ(object->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, host, &rect), S_OK);
  IConnectionPointContainer* container = nullptr;
  object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
  DWORD cookie = 0;
  // Subscribing before the navigation is what gets its first event into the log. The cast picks
  // one base, since the site reaches IUnknown by several. The cookie is needed for Unadvise.
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&site), &cookie), S_OK);
  IWebBrowser2* browser = nullptr;
  object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));

  std::random_device random;
  // The random number keeps parallel runs from writing to the same file.
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("site-" + std::to_string(random()) + ".html");
  std::ofstream(path) << "<html><head><title>Site</title></head><body><script>alert('hello');\n"
                         "document.title2 = String(confirm('sure?'));\nnoSuchFunction();\n</script>"
                         "<script>var after = 1;</script></body></html>";
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = MakeBstr(path.string());
  ASSERT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Clearing frees the string and leaves the variant empty, ready to be filled again for the
  // second navigation.
  VariantClear(&url);
  // The order is the point of the test. Event 250 is BeforeNavigate2 and 259 DocumentComplete;
  // progress goes from 0 to -1 when done. Dialog type 48 is a warning icon with OK, and 33 is 32 +
  // 1, a question icon with OK and Cancel. The script error falls after both dialogs, and the page
  // still completes.
  std::vector<std::string> expected = {"event 250",       "event 106",           "event 108 0",
                                       "event 113 Site",  "dialog 48 hello",     "dialog 33 sure?",
                                       "exec 40 host ReferenceError: identifier 'noSuchFunction' undefined 3",
                                       "event 108 -1",    "event 102 Done",      "event 259"};
  EXPECT_EQ(site.log, expected);

  // A missing file: the error status, then an error page completes.
  site.log.clear();
  url.vt = VT_BSTR;
  url.bstrVal = MakeBstr((path.string() + ".missing"));
  browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
  VariantClear(&url);
  // Event 271 is NavigateError, and -2146697211 is 0x800C0005, INET_E_RESOURCE_NOT_FOUND, as a
  // signed number. The title that follows belongs to the error page.
  std::vector<std::string> missing = {"event 250", "event 106", "event 108 0", "event 271 -2146697211",
                                      "event 113 Navigation failed", "event 108 -1", "event 102 Done",
                                      "event 259"};
  EXPECT_EQ(site.log, missing);

  // After Unadvise and Close nothing reaches the site.
  point->Unadvise(cookie);
  object->Close(OLECLOSE_NOSAVE);
  // Cleared only now, so that anything recorded during Unadvise or Close does not count; only what
  // GoBack causes would show.
  site.log.clear();
  browser->GoBack();
  EXPECT_TRUE(site.log.empty());
  browser->Release();
  point->Release();
  container->Release();
  object->Release();
  std::filesystem::remove(path);
  DestroyWindow(host);
  SetNavigationCompletion(NavigationCompletion::AtNextPump);
  // Comes last, after every interface has been released.
  OleUninitialize();
}

// A recording site with host information: scroll bars or none.
class HostInfoSite : public RecordingSite, public IDocHostUIHandler {
 public:
  // Read when the control calls GetHostInfo, so it is set before the site is handed over.
  bool scrollBars = true;

  // Only the added interface is handled here. The rest, IUnknown included, goes to the base class,
  // so the object keeps one identity.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid != IID_IDocHostUIHandler) return RecordingSite::QueryInterface(iid, out);
    *out = static_cast<IDocHostUIHandler*>(this);
    return S_OK;
  }
  // IDocHostUIHandler brings its own AddRef and Release, which the ones in RecordingSite do not
  // override; these serve both bases.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
    info->dwFlags = scrollBars ? 0 : DOCHOSTUIFLAG_SCROLL_NO;
    return S_OK;
  }
  HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return E_NOTIMPL; }
  HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                 IOleInPlaceUIWindow*) override {
    return E_NOTIMPL;
  }
  HRESULT HideUI() override { return E_NOTIMPL; }
  HRESULT UpdateUI() override { return E_NOTIMPL; }
  HRESULT EnableModeless(BOOL) override { return E_NOTIMPL; }
  HRESULT OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*, const GUID*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetOptionKeyPath(char16_t**, DWORD) override { return E_NOTIMPL; }
  HRESULT GetDropTarget(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetExternal(IDispatch**) override { return E_NOTIMPL; }
  HRESULT TranslateUrl(DWORD, char16_t*, char16_t**) override { return E_NOTIMPL; }
  HRESULT FilterDataObject(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
};

// The page is as wide as the view less the vertical scroll bar the view
// keeps at its right, or the whole view for a host without scroll bars.
TEST(WebBrowser, PagesAreLaidOutLeftOfTheScrollBar) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  HWND host = OpenHostWindow(u"WebBrowserWidthHost");
  std::random_device random;
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("width-" + std::to_string(random()) + ".html");
  // With no margin the body is as wide as the layout. The 10-pixel div is far shorter than the
  // 100-pixel view, so the room for the bar is tested on a page that has nothing to scroll.
  std::ofstream(path) << "<html><body style=\"margin:0\"><div style=\"height:10px\"></div></body></html>";
  CLSID clsid;
  ASSERT_EQ(CLSIDFromString(u"Shell.Explorer.2", &clsid), S_OK);
  // Each pass creates its own control and site, so no setting carries over from the first.
  for (bool scrollBars : {true, false}) {
    IOleObject* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object)),
              S_OK);
    HostInfoSite site;
    site.scrollBars = scrollBars;
    object->SetClientSite(static_cast<IOleClientSite*>(&site));
    RECT rect{0, 0, 200, 100};
    ASSERT_EQ(object->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(&site), 0, host, &rect), S_OK);
    IWebBrowser2* browser = nullptr;
    object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = MakeBstr(path.string());
    browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
    VariantClear(&url);
    IDispatch* dispatch = nullptr;
    // The document can be fetched at once because the navigation finished within Navigate2.
    browser->get_Document(&dispatch);
    IHTMLDocument2* document = nullptr;
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    IHTMLElement* body = nullptr;
    document->get_body(&body);
    BSTR name = SysAllocString(u"scrollWidth");
    VARIANT width;
    VariantInit(&width);
    body->getAttribute(name, 0, &width);
    // With a bar 17 pixels wide, for example, the first pass expects 200 - 17 = 183 and the second
    // the full 200.
    EXPECT_EQ(width.lVal, scrollBars ? 200 - GetSystemMetrics(SM_CXVSCROLL) : 200);
    SysFreeString(name);
    body->Release();
    document->Release();
    dispatch->Release();
    // The control is closed and released before the pass ends, because the site is a local that is
    // destroyed there.
    object->Close(OLECLOSE_NOSAVE);
    browser->Release();
    object->Release();
  }
  std::filesystem::remove(path);
  DestroyWindow(host);
  SetNavigationCompletion(NavigationCompletion::AtNextPump);
  OleUninitialize();
}

}  // namespace
