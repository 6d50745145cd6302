/*
 * Hosts the system's browser control in a window and turns its events into messages for that
 * window's parent. The constructor embeds the control. From then on events enter through
 * EventSinkPart::Invoke, which stores their data in the object and calls Notify, so the receiver
 * reads the stored values afterwards. HTML text is shown by way of a temporary file: Ready opens
 * it, Set appends to it, and Go closes it and navigates there. The interface parts share one
 * reference count with the object, and Disconnect must break the tie to the control before that
 * count can run out.
 */
#include "halvane2/TWebf.h"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <filesystem>

#include "platform/browser/Text.h"
#include "platform/clock/Clock.h"
#include "platform/debug/DebugOutput.h"

namespace halvane2 {

namespace {

constexpr DWORD kScrollStyles = WS_HSCROLL | WS_VSCROLL;
constexpr LCID kErrorLocale = 0x800;
constexpr LONG kAmbientDownloadFlags = 0x70;  // images, videos and background sounds

std::string PathUtf8(const std::u16string& path) { return browser::Utf8(path); }

// A text argument of an event: a BSTR, or a variant holding one by reference.
const char16_t* TextArgument(const VARIANT& v) {
  if (v.vt == VT_BSTR) return v.bstrVal ? v.bstrVal : u"";
  if (v.vt == (VT_BYREF | 0x000C) && v.pvarVal && v.pvarVal->vt == VT_BSTR) {  // VT_VARIANT by reference
    return v.pvarVal->bstrVal ? v.pvarVal->bstrVal : u"";
  }
  return nullptr;
}

// Leaves *out untouched when it answers false, so callers must test the result before they read
// the number.
bool IntArgument(const VARIANT& v, LONG* out) {
  if (v.vt == VT_I4) {
    *out = v.lVal;
    return true;
  }
  if (v.vt == (VT_BYREF | 0x000C) && v.pvarVal && v.pvarVal->vt == VT_I4) {
    *out = v.pvarVal->lVal;
    return true;
  }
  return false;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

}  // namespace

// The scroll bar styles are read once, here; a later change of the window's style does not reach
// GetHostInfo. Embedding can fail without a sign to the caller except that browser_ stays null,
// which the other methods test for.
TWebf::TWebf(HWND window, bool theme)
    : window_(window),
      scrollStyles_((static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & kScrollStyles) != 0),
      theme_(theme) {
  // The control takes references while it is embedded and drops them again
  // when that fails: hold one meanwhile so the object outlives a failure.
  ++refs_;
  Embed();
  // Lowered directly and not through Release, which would delete the object inside its own
  // constructor when the count falls to zero.
  --refs_;
}

// Sets browser_ as its last step but one, after the site, the event connection and the interface
// are all in place. A failure on the way closes the control again and leaves browser_ null.
void TWebf::Embed() {
  CLSID clsid;
  if (FAILED(CLSIDFromString(u"Shell.Explorer.2", &clsid))) return;
  IOleObject* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&object))) ||
      !object) {
    return;
  }
  auto fail = [&] {
    object->Close(OLECLOSE_NOSAVE);  // drops its site, so nothing keeps us alive
    object->Release();
  };
  RECT client{};
  GetClientRect(window_, &client);
  // The site has to be set before the show verb, because the control asks it for the window and
  // the frame while it activates.
  if (FAILED(object->SetClientSite(ClientSite())) || FAILED(object->SetHostNames(u"MyHost", u"MyDoc")) ||
      FAILED(OleSetContainedObject(object, TRUE)) ||
      FAILED(object->DoVerb(OLEIVERB_SHOW, nullptr, ClientSite(), 0, window_, &client))) {
    fail();
    return;
  }
  IConnectionPointContainer* container = nullptr;
  IConnectionPoint* point = nullptr;
  HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (SUCCEEDED(hr) && container) {
    hr = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
    container->Release();
  }
  if (SUCCEEDED(hr) && point) {
    // The cookie identifies this connection; Disconnect needs it to end the events.
    hr = point->Advise(static_cast<IDispatch*>(&eventSink_), &cookie_);
    point->Release();
  }
  if (FAILED(hr) || !point) {
    fail();
    return;
  }
  IWebBrowser2* browser = nullptr;
  if (FAILED(object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser) {
    fail();
    return;
  }
  browser_ = browser;
  browser_->put_RegisterAsBrowser(VARIANT_FALSE);
  // browser_ holds a reference of its own from QueryInterface, so the control stays alive without
  // this one.
  object->Release();
}

// Clears up files only; the browser is let go of in Disconnect.
TWebf::~TWebf() {
  DeletePending();
  if (tempFile_ >= 0) {
    // A file that was never handed to the control goes too.
    close(tempFile_);
    unlink(PathUtf8(tempPath_).c_str());
  }
}

// The interfaces are answered by member parts, yet they count as one COM object, so IUnknown
// yields the same pointer each time. An unknown id sets *out to null and takes no reference.
HRESULT TWebf::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  void* answer = nullptr;
  if (iid == IID_IUnknown) {
    answer = this;
  } else if (iid == IID_IOleClientSite) {
    answer = static_cast<IOleClientSite*>(&clientSite_);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    answer = static_cast<IOleInPlaceSite*>(&inPlaceSite_);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    answer = static_cast<IOleInPlaceFrame*>(&inPlaceFrame_);
  } else if (iid == IID_IDispatch) {
    answer = static_cast<IDispatch*>(&eventSink_);
  } else if (iid == IID_IDocHostUIHandler) {
    answer = static_cast<IDocHostUIHandler*>(&uiHandler_);
  } else if (iid == IID_IDocHostShowUI) {
    // Page dialogs are answered here, so none blocks the host.
    answer = static_cast<IDocHostShowUI*>(&showUI_);
  } else if (iid == IID_IOleCommandTarget) {
    answer = static_cast<IOleCommandTarget*>(&commandTarget_);
  }
  *out = answer;
  if (!answer) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG TWebf::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG TWebf::Release() {
  // The count is copied first because refs_ no longer exists after the delete.
  LONG n = --refs_;
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

// The flag silences Notify first, and browser_ is cleared before any call goes out, so a callback
// made during the shutdown finds no browser. That also makes a second call return at once.
void TWebf::Disconnect() {
  disconnected_ = true;
  if (!browser_) return;
  IWebBrowser2* browser = browser_;
  browser_ = nullptr;
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      container) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
      point->Unadvise(cookie_);
      point->Release();
    }
    container->Release();
  }
  IOleObject* object = nullptr;
  // Fetched before the browser is released, so that a reference still holds the control for Close.
  browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
  browser->Release();
  if (object) {
    // Closing makes the control drop its references to this object, so no member is read from here
    // on.
    object->Close(OLECLOSE_NOSAVE);
    object->Release();
  }
}

// Posts and does not wait: the parent handles the message later and sees the fields as they are by
// then, so two quick status changes may both show the second text. The low word carries the
// window's id and the high word the code: id 103 with code 2 makes 0x00020067.
void TWebf::Notify(Notification code) {
  if (disconnected_) return;
  auto id = static_cast<WORD>(GetWindowLongPtrW(window_, GWLP_ID) & 0xFFFF);
  PostMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(window_));
}

// Opens the file that Set and Go use and returns its descriptor, or kInvalidHandle. A file that is
// already open is answered again, with its content kept.
LRESULT TWebf::Ready() {
  if (tempFile_ >= 0) {
    OutputDebugStringW(u"VuvI_error: asked for Ready(), but something already is.");
    return tempFile_;
  }
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return kInvalidHandle;
  // The starting number moves on every tenth of a second: 123456 ms gives 1234. Calls at different
  // times thus seldom begin with a name that is taken.
  uint32_t n = GetTickCount() / 100;
  // Each name once: a folder full of them answers no file.
  for (uint32_t tries = 0; tries < kTempNameCount; ++tries, ++n) {
    std::filesystem::path path = folder / ("wbf" + std::to_string(n % kTempNameCount) + ".html");
    // O_EXCL makes the call fail for an existing name, so no other file is opened or overwritten,
    // and 0600 keeps the content to this user.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      tempFile_ = fd;
      tempPath_ = browser::Utf16(path.string());
      return fd;
    }
    // Only a taken name is worth another try; an error such as a missing folder or a full disk
    // ends the search.
    if (errno != EEXIST) return kInvalidHandle;
  }
  return kInvalidHandle;
}

// Appends, so a page can be written in several calls between Ready and Go. It returns the number
// of bytes written, not characters: "hello" gives 10. Neither a terminator nor a byte order mark
// is added.
LRESULT TWebf::Set(const char16_t* text) {
  if (tempFile_ < 0) {
    OutputDebugStringW(u"VuvI_error: tried to Set, but haven't Ready()ed");
    return 0;
  }
  if (!text) return 0;
  size_t bytes = std::char_traits<char16_t>::length(text) * sizeof(char16_t);
  const auto* data = reinterpret_cast<const char*>(text);
  size_t written = 0;
  // write may take only part of the data, so the loop goes on from where it stopped. An error ends
  // it, and the short count tells the caller.
  while (written < bytes) {
    ssize_t n = write(tempFile_, data + written, bytes - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return static_cast<LRESULT>(written);
}

// A path leaves the list once its file is gone, whoever removed it. After another error it stays
// and is tried again at the next Go or in the destructor.
void TWebf::DeletePending() {
  std::erase_if(pending_, [](const std::u16string& path) {
    std::string p = PathUtf8(path);
    return unlink(p.c_str()) == 0 || errno == ENOENT;
  });
}

// With a null target it shows the file prepared by Ready and Set, otherwise the given address. The
// old files are deleted before the current one joins the list, because the control still has to
// read that one after this call; it goes at the next Go.
void TWebf::Go(const char16_t* target) {
  DeletePending();
  std::u16string destination;
  if (!target) {
    if (tempFile_ < 0) {
      OutputDebugStringW(u"VuvI_error: tried to Go, but haven't yet Ready/Set");
      return;
    }
    destination = tempPath_;
  } else {
    destination = target;
  }
  // Applies to an explicit target too: a prepared file that is not shown is closed and queued for
  // deletion. It is queued before the browser test, so it does not stay behind when there is no
  // control.
  if (tempFile_ >= 0) {
    close(tempFile_);
    tempFile_ = -1;
    pending_.push_back(tempPath_);
  }
  if (!browser_) return;
  // The skip bit keeps this navigation from being reported as one the page began. The waiting bit
  // lasts until the document is complete, and the call bit marks the time spent inside Navigate2.
  navigationState_ = kSkipBit | kWaitingBit | kCallBit;
  VARIANT url, flags, frame, headers;
  VariantInit(&url);
  VariantInit(&flags);
  VariantInit(&frame);
  VariantInit(&headers);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocStringLen(destination.data(), static_cast<UINT>(destination.size()));
  flags.vt = VT_I4;
  flags.lVal = navNoHistory;
  frame.vt = VT_BSTR;
  headers.vt = VT_BSTR;
  IWebBrowser2* browser = browser_;
  // Events can run during Navigate2 and may lead to Disconnect, which releases browser_. This
  // reference keeps the control alive until the call returns.
  browser->AddRef();
  browser->Navigate2(&url, &flags, &frame, nullptr, &headers);
  browser->Release();
  VariantClear(&url);
  VariantClear(&flags);
  VariantClear(&frame);
  VariantClear(&headers);
  // If the document was completed inside the call, DocumentComplete posted kNotifyCompleteInCall
  // and the ordinary notice follows here. Otherwise the waiting bit is still set and
  // DocumentComplete posts that notice later.
  if (!(navigationState_ & kWaitingBit)) Notify(kNotifyComplete);
  navigationState_ &= ~kCallBit;
}

// The caller owns the reference it gets. The document is asked for anew each time, since
// navigation replaces it.
IHTMLDocument2* TWebf::Document() {
  if (!browser_) return nullptr;
  IDispatch* dispatch = nullptr;
  if (FAILED(browser_->get_Document(&dispatch)) || !dispatch) return nullptr;
  IHTMLDocument2* document = nullptr;
  dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
  dispatch->Release();
  return document;
}

IHTMLElement* TWebf::ElementById(const char16_t* id) {
  if (!id) return nullptr;
  IHTMLDocument2* document = Document();
  if (!document) return nullptr;
  IHTMLElement* element = nullptr;
  IHTMLElementCollection* all = nullptr;
  if (SUCCEEDED(document->get_all(&all)) && all) {
    VARIANT name, index;
    VariantInit(&name);
    VariantInit(&index);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(id);
    IUnknown* item = nullptr;
    // The empty index leaves the name as the sole key. An item that is not an element leaves the
    // result null; a found one carries a reference for the caller to release.
    if (SUCCEEDED(all->item(name, index, &item)) && item) {
      item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
      item->Release();
    }
    VariantClear(&name);
    all->Release();
  }
  document->Release();
  return element;
}

// Walks the list made by ParseQuery, name and value in turn, and compares names exactly; of two
// equal names the first wins. The pointer leads into queryPairs_ and holds until the next
// ParseQuery. An empty name looks like the end of the list, so pairs behind it are not reached.
const char16_t* TWebf::QueryValue(const char16_t* name) const {
  if (!queryPairs_ || !name) return nullptr;
  const std::u16string& pairs = *queryPairs_;
  size_t pos = 0;
  while (pos < pairs.size() && pairs[pos] != 0) {
    size_t nameEnd = pairs.find(char16_t(0), pos);
    size_t valueStart = nameEnd + 1;
    size_t valueEnd = pairs.find(char16_t(0), valueStart);
    if (nameEnd == std::u16string::npos || valueEnd == std::u16string::npos) return nullptr;
    if (pairs.compare(pos, nameEnd - pos, name) == 0) return pairs.c_str() + valueStart;
    pos = valueEnd + 1;
  }
  return nullptr;
}

int32_t TWebf::ProgressTenThousandths() const {
  // A progress of -1 means finished, and a maximum of 0 cannot be divided by; both count as
  // complete. Otherwise 250 of 1000 gives 2500, computed in double so that the product cannot
  // overflow a LONG.
  if (progress_ == -1 || progressMax_ == 0) return 10000;
  return static_cast<int32_t>(progress_ * 10000.0 / progressMax_);
}

void TWebf::ParseQuery(const std::u16string& url) {
  // ALGORITHM: from the first "?", names run to "=" (not decoded) and values
  // to "&" (decoded: "+" a space, "%hh" a unit, where a non-hex digit counts
  // 0 and a result of 0 is "%" itself); each ends with NUL, the list with one more.
  std::u16string out;
  size_t pos = url.find(u'?');
  pos = pos == std::u16string::npos ? url.size() : pos + 1;
  const size_t end = url.size();
  if (pos == end && !url.empty() && url.back() == u'?') out += char16_t(0);
  // For "?a=1+2&b=%41" the list becomes a, NUL, "1 2", NUL, b, NUL, "A", NUL, and the closing NUL
  // follows after the loop. A name without "=" swallows the rest of the text, "&" included, and
  // gets an empty value.
  while (pos < end) {
    while (pos < end && url[pos] != u'=') out += url[pos++];
    out += char16_t(0);
    if (pos < end) ++pos;  // "="
    while (pos < end && url[pos] != u'&') {
      char16_t c = url[pos];
      if (c == u'+') {
        out += u' ';
        ++pos;
      } else if (c == u'%' && pos + 2 < end) {
        auto unit = static_cast<char16_t>(HexValue(url[pos + 1]) * 16 + HexValue(url[pos + 2]));
        out += unit == 0 ? u'%' : unit;
        pos += 3;
      } else {
        out += c;
        ++pos;
      }
    }
    out += char16_t(0);
    if (pos < end) ++pos;  // "&"
  }
  out += char16_t(0);
  queryPairs_ = std::move(out);
}

// In navigation mode 1 the control is told to cancel, but the address and its pairs are still
// stored and reported, so the host can act on a link the browser does not follow.
void TWebf::BeforeNavigate(const char16_t* url, VARIANT_BOOL* cancel) {
  *cancel = navigationMode_ == 1 ? 1 : 0;
  lastTarget_ = std::u16string(url);
  ParseQuery(*lastTarget_);
  Notify(kNotifyBeforeNavigate);
}

void TWebf::DocumentComplete() {
  // Cleared before Go looks at it, which is how Go learns that completion came during its own
  // call.
  navigationState_ &= ~kWaitingBit;
  Notify((navigationState_ & kCallBit) ? kNotifyCompleteInCall : kNotifyComplete);
}

HRESULT TWebf::ClientSitePart::QueryService(const GUID& service, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  if (service == IID_IInternetSecurityManager && iid == IID_IInternetSecurityManager) {
    // QueryInterface has no branch for this id, so the answer is E_NOINTERFACE with a null
    // pointer.
    return owner->QueryInterface(iid, out);
  }
  *out = nullptr;
  return S_FALSE;
}

HRESULT TWebf::ClientSitePart::GetContainer(IUnknown** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT TWebf::InPlaceSitePart::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = owner->window_;
  return S_OK;
}

HRESULT TWebf::InPlaceSitePart::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                 RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) {
  if (!frame || !document || !position || !clip || !info) return E_POINTER;
  *frame = &owner->inPlaceFrame_;
  // The frame part has no count of its own, so the reference handed out is taken on the whole
  // object.
  owner->AddRef();
  *document = nullptr;
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = owner->window_;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  GetClientRect(owner->window_, position);
  *clip = *position;
  return S_OK;
}

HRESULT TWebf::InPlaceSitePart::OnPosRectChange(const RECT* position) {
  // While the control is being embedded browser_ is still null, and the request is accepted
  // without effect.
  if (!position || !owner->browser_) return S_OK;
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(owner->browser_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
      inPlace) {
    inPlace->SetObjectRects(position, position);
    inPlace->Release();
  }
  return S_OK;
}

HRESULT TWebf::InPlaceFramePart::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = owner->window_;
  return S_OK;
}

HRESULT TWebf::EventSinkPart::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT TWebf::EventSinkPart::Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) {
  TWebf& o = *owner;
  // Checks the count and the array before an event reads its arguments. COM passes them last
  // first, so a progress event has its progress at index 1 and its maximum at index 0.
  auto args = [&](UINT count) { return params && params->cArgs == count && (count == 0 || params->rgvarg); };
  switch (id) {
    case DISPID_STATUSTEXTCHANGE: {
      if (!args(1)) return E_INVALIDARG;
      const char16_t* text = TextArgument(params->rgvarg[0]);
      if (!text) return E_INVALIDARG;
      o.statusText_ = std::u16string(text);
      o.Notify(kNotifyStatus);
      return S_OK;
    }
    case DISPID_DOWNLOADBEGIN:
      o.Notify(kNotifyDownloadBegin);
      return S_OK;
    case DISPID_PROGRESSCHANGE: {
      LONG progress, maximum;
      if (!args(2) || !IntArgument(params->rgvarg[1], &progress) || !IntArgument(params->rgvarg[0], &maximum)) {
        return E_INVALIDARG;
      }
      o.progress_ = progress;
      o.progressMax_ = maximum;
      o.Notify(kNotifyProgress);
      return S_OK;
    }
    case DISPID_TITLECHANGE: {
      if (!args(1)) return E_INVALIDARG;
      const char16_t* text = TextArgument(params->rgvarg[0]);
      if (!text) return E_INVALIDARG;
      o.title_ = std::u16string(text);
      return S_OK;
    }
    case DISPID_BEFORENAVIGATE2: {
      // The first event after Go is the program's own navigation: it uses up the bit and passes
      // without being stored or cancelled. Later ones are reported.
      bool skip = (o.navigationState_ & kSkipBit) != 0;
      o.navigationState_ &= ~kSkipBit;
      if (skip) return S_OK;
      if (!args(kBeforeNavigateArgs)) return E_INVALIDARG;
      const char16_t* url = TextArgument(params->rgvarg[kBeforeNavigateUrl]);
      const VARIANT& cancel = params->rgvarg[kBeforeNavigateCancel];
      // BeforeNavigate writes its answer through this pointer, so it must be a boolean by
      // reference and not null.
      if (!url || cancel.vt != (VT_BOOL | VT_BYREF) || !cancel.pboolVal) return E_INVALIDARG;
      o.BeforeNavigate(url, cancel.pboolVal);
      return S_OK;
    }
    case DISPID_DOCUMENTCOMPLETE:
      o.DocumentComplete();
      return S_OK;
    case DISPID_NAVIGATEERROR: {
      LONG status;
      if (!args(kNavigateErrorArgs) || !IntArgument(params->rgvarg[kNavigateErrorStatus], &status)) {
        return E_INVALIDARG;
      }
      // Keeps the low 16 bits: HTTP status 404 stays 404, while 0x800C0005 becomes 5.
      o.navigationError_ = status & 0xFFFF;
      o.Notify(kNotifyError);
      return S_OK;
    }
    case DISPID_AMBIENT_DLCONTROL:
      if (result) {
        // Frees whatever the caller's variant held before its type is overwritten.
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = kAmbientDownloadFlags;
      }
      return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT TWebf::UIHandlerPart::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  info->cbSize = sizeof(DOCHOSTUIINFO);
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER;
  if (!owner->scrollStyles_) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
  if (owner->theme_) info->dwFlags |= DOCHOSTUIFLAG_THEME;
  return S_OK;
}

HRESULT TWebf::UIHandlerPart::GetExternal(IDispatch** external) {
  if (!external) return E_POINTER;
  *external = nullptr;
  return E_NOTIMPL;
}

HRESULT TWebf::UIHandlerPart::TranslateUrl(DWORD, char16_t*, char16_t** translated) {
  if (translated) *translated = nullptr;
  return S_FALSE;
}

HRESULT TWebf::UIHandlerPart::FilterDataObject(IUnknown*, IUnknown** filtered) {
  if (filtered) *filtered = nullptr;
  return S_FALSE;
}

HRESULT TWebf::ShowUIPart::ShowMessage(HWND, char16_t*, char16_t*, DWORD, char16_t*, DWORD, LRESULT* result) {
  if (result) *result = 2;  // cancel, without showing anything
  return S_OK;
}

// Handles script errors only. The answer to go on is written before the event is examined, so it
// stands even when a later step returns an error.
HRESULT TWebf::CommandTargetPart::Exec(const GUID* group, DWORD command, DWORD, VARIANT* in, VARIANT* out) {
  if (!group || *group != CGID_DocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
  if (command != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
  // Let scripts go on, without a dialog.
  if (out) {
    VariantClear(out);
    out->vt = VT_BOOL;
    out->boolVal = VARIANT_TRUE;
  }
  if (!in || (in->vt != VT_UNKNOWN && in->vt != VT_DISPATCH) || !in->punkVal) return E_INVALIDARG;
  IHTMLDocument2* document = nullptr;
  HRESULT hr = in->punkVal->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
  // A success code with a null pointer still has to be returned as a failure, so it is replaced by
  // E_NOINTERFACE.
  if (FAILED(hr) || !document) return FAILED(hr) ? hr : E_NOINTERFACE;
  IHTMLWindow2* window = nullptr;
  IDispatch* event = nullptr;
  hr = document->get_parentWindow(&window);
  document->Release();
  if (SUCCEEDED(hr) && window) {
    hr = window->get_event(&event);
    window->Release();
  }
  if (FAILED(hr) || !event) return FAILED(hr) ? hr : E_FAIL;
  // Read, in this order, and not kept.
  static const char16_t* const kProperties[] = {u"errorLine", u"errorCharacter", u"errorCode", u"errorMessage",
                                                 u"errorUrl"};
  for (const char16_t* property : kProperties) {
    char16_t* name = const_cast<char16_t*>(property);
    DISPID id = DISPID_UNKNOWN;
    hr = event->GetIDsOfNames(IID_NULL, &name, 1, kErrorLocale, &id);
    // A property the event lacks is passed over, and the loop goes on. hr is overwritten each
    // time, so the method returns the result for "errorUrl".
    if (SUCCEEDED(hr)) {
      VARIANT value;
      VariantInit(&value);
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      hr = event->Invoke(id, IID_NULL, kErrorLocale, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
      VariantClear(&value);
    }
  }
  event->Release();
  return hr;
}

HRESULT TWebf::ActiveObjectPart::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = owner->window_;
  return S_OK;
}

HRESULT TWebf::ActiveObjectPart::TranslateAccelerator(MSG* msg) {
  // S_OK reports the Tab key as handled, so the control does not process it; other messages get
  // S_FALSE and take their normal course.
  return msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB ? S_OK : S_FALSE;
}

}  // namespace halvane2
