// The browser host's answers to the control and the browser window's message
// interface: what the embedded control gets back from each part, the host
// flags and commands, the query of the last target, temporary files, the
// debug texts, and each message of the window.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "BrowserFixture.h"
#include "halvane2/TWebf.h"
#include "halvane2/VuvIWindow.h"
#include "platform/browser/Text.h"
#include "platform/debug/DebugOutput.h"
#include "platform/windows/Window.h"

using namespace platform;
using halvane2::TWebf;

namespace {

// The tests reach the host object in two ways: directly through the pointer kept in the window's
// user data, as the embedded control would call it, and through window messages, as a program
// would.
class BrowserWindow : public BrowserFixture {
 protected:
  // A browser window of the given style and theme under the parent.
  HWND MakeWindow(DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, int32_t theme = 0,
                  const char16_t* title = u"about:blank") {
    // The theme is passed as the address of a local, which is gone once this returns, so the
    // window has to read it during creation.
    return CreateWindowExW(0, halvane2::kVuvIClassName, title, style, 0, 0, 300, 200, parent_,
                           reinterpret_cast<HMENU>(intptr_t{103}), halvane2::HalvaneModule(), &theme);
  }
  // Null when the window has no host: after WM_DESTROY, or when the browser control could not be
  // made. Callers here dereference it without a check, so they need a window that has one.
  static TWebf* Webf(HWND window) { return reinterpret_cast<TWebf*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }
  static LRESULT Send(HWND window, UINT message, LPARAM lParam = 0) { return SendMessageW(window, message, 0, lParam); }
  // Text answers come back as pointers cast to LRESULT. Zero becomes "(null)", which keeps a
  // missing text apart from an empty one.
  static std::string Text(LRESULT text) { return text ? platform::browser::Utf8(reinterpret_cast<const char16_t*>(text)) : "(null)"; }
};

// One row of the table below: a call on the host and the HRESULT it must give, with a name to
// print on failure.
struct Answer {
  const char* name;
  std::function<HRESULT(TWebf&)> call;
  HRESULT expected;
};

TEST_F(BrowserWindow, EachPartAnswersTheControlAsTheHostDoes) {
  HWND window = MakeWindow();
  TWebf& w = *Webf(window);
  RECT rect{0, 0, 10, 10};
  MSG tab{window, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  MSG enter{window, WM_KEYDOWN, 0x0D, 0, 0, {}};
  void* out = nullptr;
  IUnknown* unknown = nullptr;
  IDispatch* dispatch = nullptr;
  HWND got = nullptr;
  LRESULT button = 0;
  // The rows run in order on one host and share the variables above through reference captures. A
  // row can compare only an HRESULT, so the GetTypeInfoCount row starts its count at 9 and turns
  // anything but a written 0 into E_UNEXPECTED. Many rows pass null pointers, which the host has
  // to accept without reading them.
  const Answer answers[] = {
      {"QueryService other", [&](TWebf& t) { return t.ServiceProvider()->QueryService(IID_IUnknown, IID_IUnknown, &out); }, S_FALSE},
      {"QueryService security manager",
       [&](TWebf& t) { return t.ServiceProvider()->QueryService(IID_IInternetSecurityManager, IID_IInternetSecurityManager, &out); },
       E_NOINTERFACE},
      {"SaveObject", [](TWebf& t) { return t.ClientSite()->SaveObject(); }, E_NOTIMPL},
      {"GetMoniker", [&](TWebf& t) { return t.ClientSite()->GetMoniker(0, 0, &unknown); }, E_NOTIMPL},
      {"GetContainer", [&](TWebf& t) { return t.ClientSite()->GetContainer(&unknown); }, E_NOINTERFACE},
      {"ShowObject", [](TWebf& t) { return t.ClientSite()->ShowObject(); }, S_OK},
      {"OnShowWindow", [](TWebf& t) { return t.ClientSite()->OnShowWindow(TRUE); }, E_NOTIMPL},
      {"RequestNewObjectLayout", [](TWebf& t) { return t.ClientSite()->RequestNewObjectLayout(); }, E_NOTIMPL},
      {"site GetWindow", [&](TWebf& t) { return t.InPlaceSite()->GetWindow(&got); }, S_OK},
      {"site ContextSensitiveHelp", [](TWebf& t) { return t.InPlaceSite()->ContextSensitiveHelp(TRUE); }, E_NOTIMPL},
      {"CanInPlaceActivate", [](TWebf& t) { return t.InPlaceSite()->CanInPlaceActivate(); }, S_OK},
      {"OnInPlaceActivate", [](TWebf& t) { return t.InPlaceSite()->OnInPlaceActivate(); }, S_OK},
      {"OnUIActivate", [](TWebf& t) { return t.InPlaceSite()->OnUIActivate(); }, S_OK},
      {"Scroll", [](TWebf& t) { return t.InPlaceSite()->Scroll(SIZE{1, 1}); }, E_NOTIMPL},
      {"OnUIDeactivate", [](TWebf& t) { return t.InPlaceSite()->OnUIDeactivate(FALSE); }, S_OK},
      {"OnInPlaceDeactivate", [](TWebf& t) { return t.InPlaceSite()->OnInPlaceDeactivate(); }, S_OK},
      {"DiscardUndoState", [](TWebf& t) { return t.InPlaceSite()->DiscardUndoState(); }, E_NOTIMPL},
      {"DeactivateAndUndo", [](TWebf& t) { return t.InPlaceSite()->DeactivateAndUndo(); }, E_NOTIMPL},
      {"OnPosRectChange", [&](TWebf& t) { return t.InPlaceSite()->OnPosRectChange(&rect); }, S_OK},
      {"frame GetWindow", [&](TWebf& t) { return t.InPlaceFrame()->GetWindow(&got); }, S_OK},
      {"GetBorder", [&](TWebf& t) { return t.InPlaceFrame()->GetBorder(&rect); }, E_NOTIMPL},
      {"RequestBorderSpace", [&](TWebf& t) { return t.InPlaceFrame()->RequestBorderSpace(&rect); }, E_NOTIMPL},
      {"SetBorderSpace", [&](TWebf& t) { return t.InPlaceFrame()->SetBorderSpace(&rect); }, E_NOTIMPL},
      {"SetActiveObject", [](TWebf& t) { return t.InPlaceFrame()->SetActiveObject(nullptr, nullptr); }, S_OK},
      {"InsertMenus", [](TWebf& t) { return t.InPlaceFrame()->InsertMenus(nullptr, nullptr); }, E_NOTIMPL},
      {"SetMenu", [](TWebf& t) { return t.InPlaceFrame()->SetMenu(nullptr, nullptr, nullptr); }, S_OK},
      {"RemoveMenus", [](TWebf& t) { return t.InPlaceFrame()->RemoveMenus(nullptr); }, E_NOTIMPL},
      {"SetStatusText", [](TWebf& t) { return t.InPlaceFrame()->SetStatusText(u"x"); }, S_OK},
      {"frame EnableModeless", [](TWebf& t) { return t.InPlaceFrame()->EnableModeless(TRUE); }, S_OK},
      {"frame TranslateAccelerator", [&](TWebf& t) { return t.InPlaceFrame()->TranslateAccelerator(&tab, 0); }, S_OK},
      {"GetTypeInfoCount", [](TWebf& t) { UINT n = 9; HRESULT hr = t.EventSink()->GetTypeInfoCount(&n); return n == 0 ? hr : E_UNEXPECTED; }, S_OK},
      {"GetTypeInfo", [&](TWebf& t) { return t.EventSink()->GetTypeInfo(0, 0, &out); }, E_FAIL},
      {"GetIDsOfNames", [](TWebf& t) { return t.EventSink()->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr); }, E_FAIL},
      {"unknown event", [](TWebf& t) { return t.EventSink()->Invoke(9999, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr); }, DISP_E_MEMBERNOTFOUND},
      {"ShowContextMenu", [](TWebf& t) { return t.UIHandler()->ShowContextMenu(0, nullptr, nullptr, nullptr); }, S_OK},
      {"ShowUI", [](TWebf& t) { return t.UIHandler()->ShowUI(0, nullptr, nullptr, nullptr, nullptr); }, S_OK},
      {"HideUI", [](TWebf& t) { return t.UIHandler()->HideUI(); }, S_OK},
      {"UpdateUI", [](TWebf& t) { return t.UIHandler()->UpdateUI(); }, S_OK},
      {"GetOptionKeyPath", [](TWebf& t) { return t.UIHandler()->GetOptionKeyPath(nullptr, 0); }, S_FALSE},
      {"GetDropTarget", [&](TWebf& t) { return t.UIHandler()->GetDropTarget(nullptr, &unknown); }, S_FALSE},
      {"GetExternal", [&](TWebf& t) { return t.UIHandler()->GetExternal(&dispatch); }, E_NOTIMPL},
      {"GetExternal null", [](TWebf& t) { return t.UIHandler()->GetExternal(nullptr); }, E_POINTER},
      {"TranslateUrl", [](TWebf& t) { char16_t* u = nullptr; return t.UIHandler()->TranslateUrl(0, nullptr, &u); }, S_FALSE},
      {"FilterDataObject", [&](TWebf& t) { return t.UIHandler()->FilterDataObject(nullptr, &unknown); }, S_FALSE},
      {"ShowMessage", [&](TWebf& t) { return t.ShowUI()->ShowMessage(nullptr, nullptr, nullptr, 0, nullptr, 0, &button); }, S_OK},
      {"ShowHelp", [](TWebf& t) { return t.ShowUI()->ShowHelp(nullptr, nullptr, 0, 0, POINT{}, nullptr); }, S_OK},
      {"QueryStatus", [](TWebf& t) { return t.CommandTarget()->QueryStatus(nullptr, 0, nullptr, nullptr); }, S_OK},
      {"active GetWindow", [&](TWebf& t) { return t.ActiveObject()->GetWindow(&got); }, S_OK},
      {"active TranslateAccelerator tab", [&](TWebf& t) { return t.ActiveObject()->TranslateAccelerator(&tab); }, S_OK},
      {"active TranslateAccelerator other", [&](TWebf& t) { return t.ActiveObject()->TranslateAccelerator(&enter); }, S_FALSE},
      {"active ResizeBorder", [](TWebf& t) { return t.ActiveObject()->ResizeBorder(nullptr, nullptr, FALSE); }, S_OK},
  };
  for (const Answer& a : answers) {
    // Cleared for each row, so the handle from one GetWindow row is not checked again under the
    // name of a later row.
    got = nullptr;
    EXPECT_EQ(a.call(w), a.expected) << a.name;
    if (got) {
      EXPECT_EQ(got, window) << a.name;
    }
  }
  // Results the rows left behind: ShowMessage has to store a button, while the refused
  // QueryService, GetTypeInfo and GetExternal calls must leave no object.
  EXPECT_EQ(button, 2);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dispatch, nullptr);

  // The window context: our frame part with a reference, no document, the client rectangle.
  IOleInPlaceFrame* frame = nullptr;
  // Starts as a non-null pointer that is never followed, so finding null afterwards proves the
  // call wrote it.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(&rect);
  RECT pos{}, clip{};
  OLEINPLACEFRAMEINFO info{};
  ASSERT_EQ(w.InPlaceSite()->GetWindowContext(&frame, &document, &pos, &clip, &info), S_OK);
  EXPECT_EQ(frame, w.InPlaceFrame());
  EXPECT_EQ(document, nullptr);
  // 300 and 200 are the size MakeWindow gives the window at position 0, 0.
  EXPECT_EQ(pos.right, 300);
  EXPECT_EQ(clip.bottom, 200);
  EXPECT_EQ(info.hwndFrame, window);
  EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
  frame->Release();

  // The ambient download flags come through the event sink.
  VARIANT flags;
  VariantInit(&flags);
  EXPECT_EQ(w.EventSink()->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &flags, nullptr, nullptr), S_OK);
  EXPECT_EQ(flags.vt, VT_I4);
  EXPECT_EQ(flags.lVal, 0x70);
  DestroyWindow(window);
}

// The in-place site answers for IOleWindow, although the frame part has a GetWindow too. The
// service provider and the active object exist as parts, yet asking for them by interface is
// refused.
TEST_F(BrowserWindow, QueryInterfaceGivesTheListedPartsAndTheShowUIPart) {
  HWND window = MakeWindow();
  TWebf& w = *Webf(window);
  struct Case {
    IID iid;
    void* part;
  } cases[] = {
      {IID_IUnknown, &w},
      {IID_IOleClientSite, w.ClientSite()},
      {IID_IOleWindow, w.InPlaceSite()},
      {IID_IOleInPlaceSite, w.InPlaceSite()},
      {IID_IOleInPlaceUIWindow, w.InPlaceFrame()},
      {IID_IOleInPlaceFrame, w.InPlaceFrame()},
      {IID_IDispatch, w.EventSink()},
      {IID_IDocHostUIHandler, w.UIHandler()},
      {IID_IDocHostShowUI, w.ShowUI()},
      {IID_IOleCommandTarget, w.CommandTarget()},
      {IID_IServiceProvider, nullptr},
      {IID_IOleInPlaceActiveObject, nullptr},
      {IID_IWebBrowser2, nullptr},
  };
  for (const Case& c : cases) {
    // Starts non-null, so a refused interface has to set the pointer to null itself and not just
    // return an error.
    void* out = &w;
    HRESULT hr = w.QueryInterface(c.iid, &out);
    EXPECT_EQ(out, c.part) << c.iid.Data1;
    EXPECT_EQ(hr, c.part ? S_OK : E_NOINTERFACE) << c.iid.Data1;
    // A granted interface comes with a reference. It is given back through the host and not
    // through the part, which relies on the parts sharing the host's count; one kept would hold
    // the host beyond its window.
    if (c.part) w.Release();
  }
  DestroyWindow(window);
}

// Either scroll style alone gives 0x200004, and having neither adds 8. A theme whose low byte is
// not zero adds 0x40000: 0x101 has low byte 1 and gives 0x200004 + 8 + 0x40000 = 0x24000C, while
// 0x100 has low byte 0 and stays at 0x20000C. The host must take the scroll styles from the
// creation request, because the window no longer has them afterwards.
TEST_F(BrowserWindow, HostInfoFlagsFollowScrollStylesAndTheme) {
  struct Case {
    DWORD style;
    int32_t theme;
    DWORD flags;
  } cases[] = {
      {WS_CHILD | WS_HSCROLL | WS_VSCROLL, 0, 0x200004},
      {WS_CHILD | WS_VSCROLL, 0, 0x200004},
      {WS_CHILD, 0, 0x20000C},
      {WS_CHILD | WS_HSCROLL, 1, 0x240004},
      {WS_CHILD, 0x101, 0x24000C},  // only the low byte counts
      {WS_CHILD, 0x100, 0x20000C},
  };
  for (const Case& c : cases) {
    HWND window = MakeWindow(c.style, c.theme);
    DOCHOSTUIINFO info{};
    ASSERT_EQ(Webf(window)->UIHandler()->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, c.flags) << std::hex << c.style << " " << c.theme;
    // The structure went in zeroed, so the size is filled in by the host.
    EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
    // The window itself loses its scroll styles.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL), 0u);
    DestroyWindow(window);
  }
  // A null creation parameter is theme off.
  HWND window = CreateWindowExW(0, halvane2::kVuvIClassName, u"", WS_CHILD, 0, 0, 10, 10, parent_, nullptr,
                                halvane2::HalvaneModule(), nullptr);
  DOCHOSTUIINFO info{};
  Webf(window)->UIHandler()->GetHostInfo(&info);
  EXPECT_EQ(info.dwFlags, 0x20000Cu);
  DestroyWindow(window);
}

// The command group is checked before the command: a known command under a null or foreign group
// is an unknown group, and only the right group with another command is "not supported".
TEST_F(BrowserWindow, ExecAnswersOnlyScriptErrorsOfTheHostGroup) {
  HWND window = MakeWindow();
  // Navigation completes at the next pump in this fixture's mode, so the opening page is loaded
  // here and there is a document to ask for below.
  PumpMessages();
  IOleCommandTarget* target = Webf(window)->CommandTarget();
  const GUID other = PlatformGuid(0x999);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(target->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(target->Exec(&other, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(target->Exec(&CGID_DocHostCommandHandler, OLECMDID_OPTICAL_ZOOM, 0, nullptr, &out),
            OLECMDERR_E_NOTSUPPORTED);
  // None of the refused commands may have touched the output.
  EXPECT_EQ(out.vt, VT_EMPTY);

  // A script error: the page goes on running, without a dialog.
  IHTMLDocument2* document = reinterpret_cast<IHTMLDocument2*>(Send(window, halvane2::kMsgDocument));
  ASSERT_NE(document, nullptr);
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_UNKNOWN;
  // The variant takes over the reference that came with the document, so the VariantClear below
  // releases it and no separate Release is needed.
  in.punkVal = document;
  // The answer has to be in the output even though the call fails, so the result is checked before
  // the HRESULT.
  HRESULT hr = target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out);
  EXPECT_EQ(out.vt, VT_BOOL);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  // Outside an error there is no event object to read.
  EXPECT_TRUE(FAILED(hr));
  VariantClear(&in);
  DestroyWindow(window);
}

// Each case fires a BeforeNavigate2 event with its URL and then asks for one value by message.
// Names are matched by case, so "A" does not find "a". A name without "=" still counts as found,
// while a missing one answers 0, shown as "(null)". In values "+" becomes a space, a "%" pair that
// decodes to 0 gives "%", and a "%4" cut off by the end stays as it is. Only the first "?" starts
// the query, so a later one belongs to the value.
TEST_F(BrowserWindow, QueryPairsOfTheLastTarget) {
  struct Case {
    const char16_t* url;
    const char16_t* name;
    const char* value;
  } cases[] = {
      {u"http://h/p?a=1&b=x+y&c=%41%42", u"a", "1"},
      {u"http://h/p?a=1&b=x+y&c=%41%42", u"b", "x y"},
      {u"http://h/p?a=1&b=x+y&c=%41%42", u"c", "AB"},
      {u"http://h/p?a=1&b=x+y&c=%41%42", u"A", "(null)"},
      {u"http://h/p?v=%00", u"v", "%"},
      {u"http://h/p?v=%4", u"v", "%4"},
      {u"http://h/p?v=%zz1", u"v", "%1"},  // non-hex digits count 0: "%zz" is "%"
      {u"http://h/p?v=%%41", u"v", "\x04" "1"},  // "%%4" is 0 · 16 + 4
      {u"http://h/p?x&y=2", u"x&y", "2"},  // names run to "="
      {u"http://h/p?a=1?b=2", u"a", "1?b=2"},
      {u"http://h/p?n=", u"n", ""},
      {u"http://h/p?n", u"n", ""},
      {u"http://h/p", u"a", "(null)"},
      {u"http://h/p?", u"", "(null)"},
  };
  HWND window = MakeWindow();
  TWebf& w = *Webf(window);
  for (const Case& c : cases) {
    VARIANT args[kBeforeNavigateArgs];
    // Arguments the test does not fill are left as valid empty variants.
    for (VARIANT& a : args) VariantInit(&a);
    // Neither VARIANT_TRUE nor VARIANT_FALSE, so the 0 expected below shows that the host wrote
    // its answer, letting the navigation go on.
    VARIANT_BOOL cancel = 7;
    args[kBeforeNavigateCancel].vt = VT_BOOL | VT_BYREF;
    args[kBeforeNavigateCancel].pboolVal = &cancel;
    args[kBeforeNavigateUrl].vt = VT_BSTR;
    args[kBeforeNavigateUrl].bstrVal = SysAllocString(c.url);
    DISPPARAMS params{args, nullptr, kBeforeNavigateArgs, 0};
    EXPECT_EQ(w.EventSink()->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // The URL is freed before it is asked back, so the host must have kept a copy of its own.
    VariantClear(&args[kBeforeNavigateUrl]);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(Text(Send(window, halvane2::kMsgLastTarget)), platform::browser::Utf8(c.url));
    EXPECT_EQ(Text(Send(window, halvane2::kMsgQueryValue, reinterpret_cast<LPARAM>(c.name))), c.value)
        << platform::browser::Utf8(c.url);
  }
  // Malformed event arguments change nothing.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // With no arguments both events are rejected before anything is stored, so the last target is
  // still the URL of the last case.
  EXPECT_EQ(w.EventSink()->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(w.EventSink()->Invoke(DISPID_NAVIGATEERROR, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(Text(Send(window, halvane2::kMsgLastTarget)), "http://h/p?");
  // A null name answers 0 instead of being read.
  EXPECT_EQ(Send(window, halvane2::kMsgQueryValue), 0);
  DestroyWindow(window);
}

// INET_E_RESOURCE_NOT_FOUND is 0x800C0005, and its low word is the 5 expected here.
TEST_F(BrowserWindow, NavigationErrorKeepsTheLowWord) {
  HWND window = MakeWindow();
  VARIANT args[kNavigateErrorArgs];
  for (VARIANT& a : args) VariantInit(&a);
  args[kNavigateErrorStatus].vt = VT_I4;
  args[kNavigateErrorStatus].lVal = INET_E_RESOURCE_NOT_FOUND;
  DISPPARAMS params{args, nullptr, kNavigateErrorArgs, 0};
  Webf(window)->EventSink()->Invoke(DISPID_NAVIGATEERROR, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  EXPECT_EQ(Send(window, halvane2::kMsgNavigationError), 5);
  DestroyWindow(window);
}

// Follows one window through its life, and the order matters: the state after the opening page,
// then calls made too early, then Ready, Set and Go in the right order, and last the messages
// after destruction. Each step depends on what the one before left in the window.
TEST_F(BrowserWindow, MessagesOfTheWindow) {
  CaptureDebugOutput(true);
  // Captured text piles up until cleared, so leftovers from earlier tests would spoil the exact
  // comparisons below.
  ClearDebugOutput();
  HWND window = MakeWindow(WS_CHILD | WS_HSCROLL | WS_VSCROLL, 0, u"about:blank");
  PumpMessages();
  EXPECT_EQ(Text(Send(window, halvane2::kMsgLastTarget)), "(null)");  // Go's own navigation is skipped
  EXPECT_EQ(Text(Send(window, halvane2::kMsgStatusText)), "Done");
  EXPECT_EQ(Text(Send(window, halvane2::kMsgTitle)), "(null)");
  EXPECT_EQ(Send(window, halvane2::kMsgNavigationError), 0);
  EXPECT_EQ(Send(window, halvane2::kMsgProgress), 10000);
  EXPECT_EQ(Send(window, halvane2::kMsgWindow), reinterpret_cast<LRESULT>(window));
  EXPECT_EQ(Send(window, WM_USER + 16), 0);  // 1040 is not handled
  // The browser comes with a reference for the caller, given back by the Release below.
  auto* browser = reinterpret_cast<IWebBrowser2*>(Send(window, halvane2::kMsgBrowser));
  ASSERT_NE(browser, nullptr);
  BSTR location = nullptr;
  browser->get_LocationURL(&location);
  EXPECT_EQ(platform::browser::FromBstr(location), "about:blank");
  SysFreeString(location);
  browser->Release();

  // Set without Ready, Go without Ready: debug texts only.
  EXPECT_EQ(Send(window, halvane2::kMsgSet, reinterpret_cast<LPARAM>(u"x")), 0);
  // Setting a null window text is the Go for written HTML; any other text is an address to open.
  SetWindowTextW(window, nullptr);
  // The captured texts follow each other without a separator, one from each of the two calls.
  EXPECT_EQ(CapturedDebugOutput(),
            "VuvI_error: tried to Set, but haven't Ready()ed"
            "VuvI_error: tried to Go, but haven't yet Ready/Set");
  ClearDebugOutput();

  // Ready, Set, then WM_SETTEXT with null shows the written HTML.
  LRESULT file = Send(window, halvane2::kMsgReady);
  EXPECT_NE(file, halvane2::kInvalidHandle);
  // A second Ready while one is open makes no new file: it answers the same handle and only leaves
  // a debug text.
  EXPECT_EQ(Send(window, halvane2::kMsgReady), file);
  EXPECT_EQ(CapturedDebugOutput(), "VuvI_error: asked for Ready(), but something already is.");
  CaptureDebugOutput(false);
  const char16_t html[] = u"<html><head><title>Written \u00e9</title></head><body><p id=\"p\">text</p></body></html>";
  // Set answers the number of bytes written: the array has 82 units, less the terminator 81, at
  // two bytes each 162.
  EXPECT_EQ(Send(window, halvane2::kMsgSet, reinterpret_cast<LPARAM>(html)),
            static_cast<LRESULT>((std::size(html) - 1) * 2));
  // A null text writes nothing and leaves the page written so far as it is.
  EXPECT_EQ(Send(window, halvane2::kMsgSet, 0), 0);
  SetWindowTextW(window, nullptr);
  // The title and the element exist only once the page has loaded, which happens during this pump.
  PumpMessages();
  EXPECT_EQ(Text(Send(window, halvane2::kMsgTitle)), "Written \xc3\xa9");
  // Looks the element up by its id. A match comes with a reference to release; an unknown id
  // answers 0.
  auto* element = reinterpret_cast<IHTMLElement*>(Send(window, halvane2::kMsgElement, reinterpret_cast<LPARAM>(u"p")));
  ASSERT_NE(element, nullptr);
  BSTR text = nullptr;
  element->get_innerText(&text);
  EXPECT_EQ(platform::browser::FromBstr(text), "text");
  SysFreeString(text);
  element->Release();
  EXPECT_EQ(Send(window, halvane2::kMsgElement, reinterpret_cast<LPARAM>(u"none")), 0);

  // WM_DESTROY clears the user data; later messages go to DefWindowProcW.
  Send(window, WM_DESTROY);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
  EXPECT_EQ(Send(window, halvane2::kMsgWindow), 0);
  EXPECT_EQ(Send(window, halvane2::kMsgProgress), 0);
  DestroyWindow(window);
}

// The "wbf<n>.html" files in a folder.
std::vector<std::string> TemporaryFiles(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what stands between prefix and suffix is not checked.
    if (name.rfind("wbf", 0) == 0 && name.ends_with(".html")) out.push_back(entry.path().string());
  }
  return out;
}

// Follows the HTML files on disk by pointing TMPDIR at the fixture's own empty folder. Ready
// creates a file, Go shows it and queues it for deletion, and the next Go or the end of the window
// removes it.
TEST_F(BrowserWindow, TemporaryFilesGoAtTheNextGoAndAtTheLastRelease) {
  const char* old = std::getenv("TMPDIR");
  // Copied because the pointer from getenv may no longer hold once setenv changes the variable.
  std::string saved = old ? old : "";
  setenv("TMPDIR", folder_.c_str(), 1);
  HWND window = MakeWindow();
  Send(window, halvane2::kMsgReady);
  Send(window, halvane2::kMsgSet, reinterpret_cast<LPARAM>(u"<p>one</p>"));
  SetWindowTextW(window, nullptr);
  PumpMessages();
  std::vector<std::string> first = TemporaryFiles(folder_);
  ASSERT_EQ(first.size(), 1u);
  // The shown file stays on disk for now; it is only queued.
  EXPECT_EQ(Webf(window)->pendingDeletions().size(), 1u);
  struct stat st;
  ASSERT_EQ(stat(first[0].c_str(), &st), 0);
  // The mask keeps the permission bits: the owner may read and write, and nobody else has access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next Go deletes it.
  SetWindowTextW(window, u"about:blank");
  // Checked without pumping, so the file has to go within the Go call and not when the new page
  // has loaded.
  EXPECT_TRUE(TemporaryFiles(folder_).empty());
  // One shown and pending, one open and never shown: both go with the window.
  Send(window, halvane2::kMsgReady);
  Send(window, halvane2::kMsgSet, reinterpret_cast<LPARAM>(u"<p>two</p>"));
  SetWindowTextW(window, nullptr);
  // The Go before this ended the earlier Ready, so a second file is opened while the first still
  // waits for deletion, which makes two.
  Send(window, halvane2::kMsgReady);
  EXPECT_EQ(TemporaryFiles(folder_).size(), 2u);
  DestroyWindow(window);
  EXPECT_TRUE(TemporaryFiles(folder_).empty());
  // A variable that was not set before is removed again and not left set to nothing, as the two
  // can mean different things to later code.
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST_F(BrowserWindow, ReadyWithoutATemporaryFolderAnswersTheInvalidHandle) {
  HWND window = MakeWindow();
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  // The folder is never created, so no temporary file can be opened in it.
  setenv("TMPDIR", (folder_ / "missing-folder").c_str(), 1);
  EXPECT_EQ(Send(window, halvane2::kMsgReady), halvane2::kInvalidHandle);
  halvane2::BrowserControl control;
  ASSERT_TRUE(MakeControl(control));
  // Lets the control finish its opening page first, so that the location checked below is settled
  // before LoadHTML is tried.
  PumpMessages();
  // Without a file there is nothing to navigate to, so the control has to stay on the page it
  // already shows.
  control.LoadHTML(u"<p>not shown</p>");
  PumpMessages();
  EXPECT_EQ(U8(control.Location()), "about:blank");
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  DestroyWindow(window);
}

// A stand-in control class: fails to be made, or is made and records how it is embedded.
TEST_F(BrowserWindow, WithoutAControlTheWindowAnswersDefaults) {
  // Swaps the factory of the browser class for one that fails as an unregistered class would, and
  // keeps the old one to put back.
  ClassFactory previous = RegisterComClass(CLSID_WebBrowser, nullptr, [](const IID&, void** out) {
    *out = nullptr;
    return REGDB_E_CLASSNOTREG;
  });
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  // The window is still created, but without a host in its user data, so the messages below get
  // the default answer 0.
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
  EXPECT_EQ(Send(window, halvane2::kMsgWindow), 0);
  EXPECT_EQ(Send(window, halvane2::kMsgReady), 0);
  EXPECT_EQ(Send(window, halvane2::kMsgBrowser), 0);
  // The control object must work without a browser as well: it hands out its own window as the
  // handle, a call answers 0, the zoom reads 100 and a tag is not found, which is -1.
  halvane2::BrowserControl control;
  ASSERT_TRUE(MakeControl(control));
  EXPECT_EQ(control.browser(), nullptr);
  EXPECT_EQ(control.WindowHandle(), control.window());
  EXPECT_EQ(control.CallFunction(u"f", u"", 1), 0);
  EXPECT_EQ(control.Zoom(), 100);
  EXPECT_EQ(control.TagIndex(u"body"), -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(control.Location()), "");
  // The registration outlives the test, so without this later tests would find no browser control.
  RegisterComClass(CLSID_WebBrowser, nullptr, previous);
  DestroyWindow(window);
}

}  // namespace
