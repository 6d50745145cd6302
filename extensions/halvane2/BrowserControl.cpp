/*
 * Drives an embedded browser window by window messages and the page inside it by COM calls on its
 * document. Create must succeed before the page operations have any effect; Destroy gives back the
 * window, the browser reference and the kept texts. Page methods ask the window for the document
 * afresh and hold it in a Ref for the length of the call. Answers are kept in optional members, so
 * the returned pointers live on after the method ends. CallFunction tries a direct call on the
 * page's script object first and falls back to running script text through ScriptRoute.
 */
#include "halvane2/BrowserControl.h"

#include <cwctype>

#include "halvane2/CallArguments.h"
#include "halvane2/VuvIWindow.h"

namespace halvane2 {

namespace {

constexpr DWORD kWindowStyleBits = 0x420B;
constexpr LCID kCallLocale = 0x400;
constexpr LONG kScrollSizeAsked = 2000000;
constexpr LONG kScrollEndAsked = 200000;
constexpr int32_t kMaxZoom = 800;
constexpr int32_t kDefaultZoom = 100;
const char16_t kEmptyText[] = u"";

// Releases an interface at the end of a scope.
template <class I>
struct Ref {
  I* p = nullptr;
  Ref() = default;
  explicit Ref(I* q) : p(q) {}
  ~Ref() {
    if (p) p->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  I* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  I** out() { return &p; }
  void** raw() { return reinterpret_cast<void**>(&p); }
};

struct Bstr {
  BSTR b;
  explicit Bstr(const char16_t* text) : b(SysAllocString(text)) {}
  // The length is passed explicitly, so a zero unit inside the text is kept. The other constructor
  // stops at the first zero.
  explicit Bstr(const std::u16string& text) : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(b); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
};

// The length comes from the BSTR's own prefix, so the argument must be a real BSTR and not a plain
// character pointer. Null gives an empty text, and the caller still has to free the BSTR.
std::u16string FromBstr(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

// A copy in upper case, unit by unit, never narrowing a unit.
std::u16string UpperCopy(const char16_t* text) {
  std::u16string out = text ? text : u"";
  for (char16_t& c : out) {
    // Surrogate halves are left as they are, because one half alone is not a character that has an
    // upper case.
    if (c < 0xD800 || c >= 0xE000) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  }
  return out;
}

bool Empty(const char16_t* text) { return !text || !text[0]; }

std::u16string ElementTag(IHTMLElement* element) {
  BSTR tag = nullptr;
  element->get_tagName(&tag);
  std::u16string out = FromBstr(tag);
  SysFreeString(tag);
  return out;
}

// Each element of the document's `all` collection in order, until `visit` answers false.
template <class Visit>
void WalkAll(IHTMLDocument2* document, Visit visit) {
  Ref<IHTMLElementCollection> all;
  if (FAILED(document->get_all(all.out())) || !all) return;
  LONG length = 0;
  all->get_length(&length);
  // The length is read once, so elements added by `visit` do not prolong the walk. Items that
  // can't be fetched are skipped but still use up their index, which keeps `i` equal to the
  // position in the collection.
  for (LONG i = 0; i < length; ++i) {
    VARIANT index, none;
    VariantInit(&index);
    VariantInit(&none);
    index.vt = VT_I4;
    index.lVal = i;
    Ref<IUnknown> item;
    if (FAILED(all->item(index, none, item.out())) || !item) continue;
    Ref<IHTMLElement> element;
    if (FAILED(item->QueryInterface(IID_IHTMLElement, element.raw())) || !element) continue;
    // The element is only lent to `visit`; its reference is dropped at the end of this turn. A
    // visitor that keeps it must call AddRef, as HtmlElement does.
    if (!visit(i, element.p)) return;
  }
}

void CallScrollTo(IHTMLDocument2* document, LONG x, LONG y) {
  Ref<IHTMLWindow2> window;
  if (SUCCEEDED(document->get_parentWindow(window.out())) && window) window->scrollTo(x, y);
}

}  // namespace

// Meant for a failed Invoke only. A failure outside the listed ones, such as 0x80070005 (access
// denied), becomes kCallOther.
int32_t CallErrorCode(HRESULT hr) {
  if (hr == SCRIPT_E_REPORTED) return kCallScriptError;
  if (hr == E_FAIL) return kCallFailed;
  if (hr == MakeResult(0x80040111) || hr == MakeResult(0x80520015)) return kCallRefused;
  return kCallOther;
}

BrowserControl::BrowserControl() {
  // A VARIANT has no valid type until VariantInit has run, and both Create and Destroy call
  // VariantClear on these two.
  VariantInit(&savedOverflowX_);
  VariantInit(&savedOverflowY_);
  savedOverflowX_.vt = VT_BSTR;
  savedOverflowY_.vt = VT_BSTR;
}

BrowserControl::~BrowserControl() { Destroy(); }

bool BrowserControl::Create(HWND parent, DWORD style, int32_t id, int32_t theme, int32_t x, int32_t y,
                            int32_t width, int32_t height) {
  int32_t themeValue = theme;
  // For a child window the menu argument carries the control's id. The theme goes in by address,
  // and that address is valid only until this method returns.
  window_ = CreateWindowExW(0, kVuvIClassName, u"about:blank", style | kWindowStyleBits, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), HalvaneModule(), &themeValue);
  if (!window_) return false;
  // The reference the window answers with belongs to this object and is released in Destroy. A
  // null answer still counts as success, which is why Location, Zoom and SetZoom test browser_
  // themselves.
  browser_ = reinterpret_cast<IWebBrowser2*>(SendMessageW(window_, kMsgBrowser, 0, 0));
  VariantClear(&savedOverflowX_);
  VariantClear(&savedOverflowY_);
  savedOverflowX_.vt = VT_BSTR;
  savedOverflowY_.vt = VT_BSTR;
  return true;
}

// Can be called repeatedly, and the destructor relies on that after an explicit call. The last
// integer, float and error and the navigation mode keep their values.
void BrowserControl::Destroy() {
  if (window_) {
    HWND window = window_;
    // Cleared before DestroyWindow, which sends messages while it runs; a method called from one
    // of them then finds no window instead of a half-destroyed one.
    window_ = nullptr;
    DestroyWindow(window);
  }
  if (browser_) {
    browser_->Release();
    browser_ = nullptr;
  }
  currentUrl_.reset();
  location_.reset();
  source_.reset();
  innerText_.reset();
  VariantClear(&savedOverflowX_);
  VariantClear(&savedOverflowY_);
  lastText_.reset();
}

// The answer carries a reference that the caller must release, so callers put it straight into a
// Ref.
IHTMLDocument2* BrowserControl::Document() {
  if (!window_) return nullptr;
  return reinterpret_cast<IHTMLDocument2*>(SendMessageW(window_, kMsgDocument, 0, 0));
}

IHTMLElement* BrowserControl::Body() {
  Ref<IHTMLDocument2> document(Document());
  IHTMLElement* body = nullptr;
  if (document) document->get_body(&body);
  return body;
}

// The view is queried from the document; the body is fetched only to make sure that there is a
// page to draw.
IViewObject* BrowserControl::PageView() {
  Ref<IHTMLDocument2> document(Document());
  Ref<IHTMLElement> body(Body());
  IViewObject* view = nullptr;
  if (document && body) document->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view));
  return view;
}

void BrowserControl::LoadURL(const char16_t* url) {
  if (Empty(url) || !window_) return;
  // Records the address that was asked for. Redirects and links don't change it; Location reads
  // where the browser really is.
  currentUrl_ = std::u16string(url);
  SetWindowTextW(window_, url);
}

void BrowserControl::LoadHTML(const char16_t* html) {
  if (!window_) return;
  // The order matters: the window is asked first and an answer of -1 ends the load, then the
  // markup is handed over, and only then is the window text set to null. SendMessageW returns
  // after the message is handled, so `html` need only live through this call.
  LRESULT file = SendMessageW(window_, kMsgReady, 0, 0);
  if (file == -1) return;
  SendMessageW(window_, kMsgSet, 0, reinterpret_cast<LPARAM>(html));
  SetWindowTextW(window_, nullptr);
}

void BrowserControl::Back() {
  if (window_) SendMessageW(window_, kMsgBack, 0, 0);
}
void BrowserControl::Forward() {
  if (window_) SendMessageW(window_, kMsgForward, 0, 0);
}
void BrowserControl::Stop() {
  if (window_) SendMessageW(window_, kMsgStop, 0, 0);
}
void BrowserControl::Refresh() {
  if (window_) SendMessageW(window_, kMsgRefresh, 0, REFRESH_COMPLETELY);
}

void BrowserControl::SetNavigationMode(int32_t mode) {
  navigationMode_ = mode;
  if (window_) SendMessageW(window_, kMsgNavigationMode, 0, mode);
}

// The pointer comes straight from the window and nothing is copied here, unlike Location and
// Source. LastTarget and QueryValue work the same way.
const char16_t* BrowserControl::Status() {
  return window_ ? reinterpret_cast<const char16_t*>(SendMessageW(window_, kMsgStatusText, 0, 0)) : nullptr;
}

const char16_t* BrowserControl::LastTarget() {
  return window_ ? reinterpret_cast<const char16_t*>(SendMessageW(window_, kMsgLastTarget, 0, 0)) : nullptr;
}

const char16_t* BrowserControl::QueryValue(const char16_t* name) {
  if (!window_ || !name) return nullptr;
  return reinterpret_cast<const char16_t*>(SendMessageW(window_, kMsgQueryValue, 0, reinterpret_cast<LPARAM>(name)));
}

int32_t BrowserControl::NavigationError() {
  if (!window_) return 0;
  // Shares lastError_ with CallFunction, so read the error of a page call before asking for the
  // navigation error.
  lastError_ = static_cast<int32_t>(SendMessageW(window_, kMsgNavigationError, 0, 0));
  return lastError_;
}

HWND BrowserControl::WindowHandle() {
  if (!window_) return nullptr;
  auto answer = reinterpret_cast<HWND>(SendMessageW(window_, kMsgWindow, 0, 0));
  return answer ? answer : window_;
}

double BrowserControl::Progress() {
  if (!window_) return 0;
  // The message answer is a whole number in hundredths: 4550 becomes 45.5.
  lastProgress_ = static_cast<double>(SendMessageW(window_, kMsgProgress, 0, 0)) / 100.0;
  return lastProgress_;
}

// Without a browser the answer is an empty text. With one, a failed or empty read keeps the
// previous address, and the answer is null until a first read has succeeded.
const char16_t* BrowserControl::Location() {
  if (!browser_) return kEmptyText;
  BSTR url = nullptr;
  if (SUCCEEDED(browser_->get_LocationURL(&url)) && url && url[0]) location_ = FromBstr(url);
  SysFreeString(url);
  return Text(location_);
}

// The markup is the outer HTML of the body's parent, so anything before that element, such as a
// doctype, is not part of it. When the page can't be read, the last source stays the answer.
const char16_t* BrowserControl::Source() {
  Ref<IHTMLElement> body(Body());
  if (!body) return Text(source_);
  Ref<IHTMLElement> parent;
  if (SUCCEEDED(body->get_parentElement(parent.out())) && parent) {
    BSTR html = nullptr;
    if (SUCCEEDED(parent->get_outerHTML(&html)) && html && html[0]) source_ = FromBstr(html);
    SysFreeString(html);
  }
  return Text(source_);
}

void BrowserControl::RunScript(const char16_t* name, const char16_t* arguments, int32_t language) {
  if (Empty(name)) return;
  Ref<IHTMLDocument2> document(Document());
  if (!document) return;
  std::u16string text = name;
  // The name "go" with arguments "1,2" runs as "go(1,2);". Without arguments the name is run as it
  // stands, so it may be a whole statement, but a bare function name is then not called.
  if (!Empty(arguments)) text += u"(" + std::u16string(arguments) + u");";
  Ref<IHTMLWindow2> window;
  if (FAILED(document->get_parentWindow(window.out())) || !window) return;
  Bstr code(text);
  Bstr lang(language ? u"VBScript" : u"JavaScript");
  VARIANT result;
  VariantInit(&result);
  window->execScript(code.b, lang.b, &result);
  VariantClear(&result);
}

// Sorts a result by its exact type and clears the VARIANT, so the caller must not use it
// afterwards. Just the field of the returned kind is written; the other numbers keep older values.
// Types outside the four cases, such as VT_BOOL, give kCallNone.
int32_t BrowserControl::ReadResult(VARIANT* result) {
  int32_t answer = kCallNone;
  switch (result->vt) {
    case VT_I2:
      lastInteger_ = result->iVal;
      answer = kCallInt;
      break;
    case VT_I4:
      lastInteger_ = result->lVal;
      answer = kCallInt;
      break;
    case VT_R8:
      lastFloat_ = result->dblVal;
      answer = kCallFloat;
      break;
    case VT_BSTR:
      lastText_ = FromBstr(result->bstrVal);
      answer = kCallText;
      break;
    default: break;
  }
  VariantClear(result);
  return answer;
}

int32_t BrowserControl::ScriptRoute(const std::u16string& text, int32_t) {
  // Set before anything can fail, and it stays set when the script runs. After this route the
  // returned kind tells whether there is a result.
  lastError_ = kCallNoMember;
  Ref<IHTMLDocument2> document(Document());
  Ref<IHTMLWindow2> window;
  if (!document || FAILED(document->get_parentWindow(window.out())) || !window) return kCallNone;
  Bstr code(text);
  Bstr lang(u"JavaScript");
  VARIANT result;
  VariantInit(&result);
  if (FAILED(window->execScript(code.b, lang.b, &result))) {
    VariantClear(&result);
    return kCallNone;
  }
  lastText_.reset();
  return ReadResult(&result);
}

// Looks up the document's `script` object, then the named member on it, and invokes that with
// typed arguments. If either isn't found, the same call is run as script text. The type of the
// page's answer decides the returned kind; `kind` is merely passed along.
int32_t BrowserControl::CallFunction(const char16_t* name, const char16_t* arguments, int32_t kind) {
  Ref<IHTMLDocument2> document(Document());
  if (!document || Empty(name)) return kCallNone;
  std::u16string scriptText = name;
  if (!Empty(arguments)) scriptText += u"(" + std::u16string(arguments) + u");";

  Ref<IDispatchEx> documentDispatch;
  DISPID scriptId = DISPID_UNKNOWN;
  HRESULT hr = document->QueryInterface(IID_IDispatchEx, documentDispatch.raw());
  if (SUCCEEDED(hr)) {
    Bstr script(u"script");
    // fdexNameEnsure makes the document create the name if it lacks it, so a missing `script`
    // shows up at the property read below rather than here.
    hr = documentDispatch->GetDispID(script.b, fdexNameEnsure, &scriptId);
  }
  if (FAILED(hr)) {
    // Failures before the call store the raw HRESULT, while a failed Invoke stores one of the
    // small negative codes from CallErrorCode. Readers of lastError() meet both.
    lastError_ = hr;
    return kCallNone;
  }
  VARIANT scriptObject;
  VariantInit(&scriptObject);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  hr = documentDispatch->InvokeEx(scriptId, kCallLocale, DISPATCH_PROPERTYGET, &none, &scriptObject, nullptr,
                                  nullptr);
  if (FAILED(hr) || scriptObject.vt != VT_DISPATCH || !scriptObject.pdispVal) {
    VariantClear(&scriptObject);
    return ScriptRoute(scriptText, kind);
  }
  Ref<IDispatchEx> scriptDispatch;
  hr = scriptObject.pdispVal->QueryInterface(IID_IDispatchEx, scriptDispatch.raw());
  // scriptDispatch holds its own reference by now, so the VARIANT can let go of the object.
  VariantClear(&scriptObject);
  DISPID id = DISPID_UNKNOWN;
  if (SUCCEEDED(hr)) {
    Bstr member(name);
    // The lookup is case-sensitive like JavaScript itself: "Add" does not find a function named
    // "add".
    hr = scriptDispatch->GetDispID(member.b, fdexNameCaseSensitive, &id);
  }
  if (hr == DISP_E_UNKNOWNNAME) return ScriptRoute(scriptText, kind);
  if (FAILED(hr)) {
    lastError_ = hr;
    return kCallNone;
  }
  CallArguments args(Empty(arguments) ? std::u16string() : std::u16string(arguments));
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  UINT argError = static_cast<UINT>(-1);
  hr = scriptDispatch->Invoke(id, IID_NULL, kCallLocale, DISPATCH_METHOD, args.params(), &result, &exception,
                              &argError);
  // The caller owns the strings of an EXCEPINFO. The struct starts zeroed, so these calls do
  // nothing when no exception was filled in.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // Dropped before the outcome is looked at, so a failed call or a numeric result leaves no text
  // from an earlier call.
  lastText_.reset();
  if (FAILED(hr)) {
    lastError_ = CallErrorCode(hr);
    VariantClear(&result);
    return kCallNone;
  }
  lastError_ = 0;
  return ReadResult(&result);
}

// Writes a very large size to the body's attribute and then reads back what the page reports. The
// write's result is ignored because only the value read counts; an answer other than VT_I4 gives
// 0.
int32_t BrowserControl::BodyScrollSize(const char16_t* name, LONG asked) {
  Ref<IHTMLElement> body(Body());
  if (!body) return 0;
  Bstr attribute(name);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = asked;
  body->setAttribute(attribute.b, value, 0);
  VARIANT answer;
  VariantInit(&answer);
  if (FAILED(body->getAttribute(attribute.b, 0, &answer))) return 0;
  int32_t size = answer.vt == VT_I4 ? answer.lVal : 0;
  VariantClear(&answer);
  return size;
}

int32_t BrowserControl::PageWidth() { return BodyScrollSize(u"scrollWidth", kScrollSizeAsked); }

int32_t BrowserControl::PageHeight() { return BodyScrollSize(u"scrollHeight", kScrollSizeAsked); }

void BrowserControl::ScrollTo(int32_t x, int32_t y) {
  Ref<IHTMLDocument2> document(Document());
  if (document) CallScrollTo(document.p, x, y);
}

void BrowserControl::ScrollToTop() { ScrollTo(0, 0); }

void BrowserControl::ScrollToEnd() {
  int32_t height = BodyScrollSize(u"scrollHeight", kScrollEndAsked);
  // The full scroll height lies beyond the last scroll position, and scrollTo stops at the end of
  // the page by itself. A height of 0 means that nothing could be read, so the page stays where it
  // is.
  if (height >= 1) ScrollTo(0, height);
}

int32_t BrowserControl::Zoom() {
  if (!browser_) return kDefaultZoom;
  Ref<IHTMLDocument2> document(Document());
  Ref<IOleCommandTarget> target;
  if (!document || FAILED(document->QueryInterface(IID_IOleCommandTarget, target.raw())) || !target) {
    return kDefaultZoom;
  }
  VARIANT result;
  VariantInit(&result);
  // A null input argument makes the zoom command report the current value instead of setting one.
  target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &result);
  int32_t zoom = result.vt == VT_I4 ? result.lVal : kDefaultZoom;
  VariantClear(&result);
  return zoom;
}

void BrowserControl::SetZoom(int32_t percent) {
  // The unsigned cast checks both ends at once: -1 becomes 4294967295 and is turned away along
  // with 801.
  if (static_cast<uint32_t>(percent) > kMaxZoom || !browser_) return;
  Ref<IHTMLDocument2> document(Document());
  Ref<IOleCommandTarget> target;
  if (!document || FAILED(document->QueryInterface(IID_IOleCommandTarget, target.raw())) || !target) return;
  VARIANT in, out;
  VariantInit(&in);
  VariantInit(&out);
  in.vt = VT_I4;
  in.lVal = percent;
  target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out);
  VariantClear(&out);
}

int32_t BrowserControl::TagIndex(const char16_t* tagName) {
  Ref<IHTMLDocument2> document(Document());
  if (!document) return -1;
  // HTML elements report their tag in upper case, so "div" has to become "DIV" before the
  // comparison.
  std::u16string tag = UpperCopy(tagName);
  int32_t found = -1;
  WalkAll(document.p, [&](LONG index, IHTMLElement* element) {
    if (ElementTag(element) != tag) return true;
    found = index;
    return false;
  });
  return found;
}

// Counts the elements that match both tag and key, from 1. With index 2, the first match raises
// the count to 1 and the second is read. An index below 1 never matches. A missing document or an
// empty value returns the previous answer unchanged.
const char16_t* BrowserControl::InnerText(const char16_t* value, const char16_t* tagName, int32_t index,
                                          bool byClass) {
  Ref<IHTMLDocument2> document(Document());
  if (!document || Empty(value)) return Text(innerText_);
  std::u16string tag = UpperCopy(tagName);
  int32_t count = 0;
  WalkAll(document.p, [&](LONG, IHTMLElement* element) {
    bool ends = false;
    if (ElementTag(element) == tag) {
      BSTR key = nullptr;
      if (byClass) {
        element->get_className(&key);
      } else {
        element->get_id(&key);
      }
      // The count moves only when the key is equal, thanks to the order of the && operands. The
      // class is compared as a whole: "row" does not match an element whose class is "row odd".
      if (FromBstr(key) == value && ++count == index) {
        BSTR text = nullptr;
        element->get_innerText(&text);
        if (text && text[0]) {
          innerText_ = FromBstr(text);
          ends = true;
        }
        SysFreeString(text);
      }
      SysFreeString(key);
    }
    // Each element that doesn't end the walk wipes the stored text, so a search without a hit
    // gives null. A match with no text also walks on, but the count has then passed the index.
    if (!ends) innerText_.reset();
    return !ends;
  });
  return Text(innerText_);
}

const char16_t* BrowserControl::InnerTextById(const char16_t* id, const char16_t* tagName, int32_t index) {
  return InnerText(id, tagName, index, false);
}

const char16_t* BrowserControl::InnerTextByClass(const char16_t* className, const char16_t* tagName,
                                                 int32_t index) {
  return InnerText(className, tagName, index, true);
}

void BrowserControl::InsertHTML(int32_t elementIndex, int32_t position, const char16_t* html) {
  static const char16_t* const kWhere[] = {u"beforeBegin", u"afterBegin", u"beforeEnd", u"afterEnd"};
  // The position indexes kWhere, so this check also guards the array. The element index counts as
  // in TagIndex, and an insertion can shift the indexes of later elements.
  if (elementIndex < 0 || position < 0 || position > 3) return;
  Ref<IHTMLDocument2> document(Document());
  if (!document) return;
  WalkAll(document.p, [&](LONG index, IHTMLElement* element) {
    if (index != elementIndex) return true;
    Bstr where(kWhere[position]);
    Bstr text(html ? html : u"");
    element->insertAdjacentHTML(where.b, text.b);
    return false;
  });
}

IHTMLElement* BrowserControl::HtmlElement() {
  Ref<IHTMLDocument2> document(Document());
  if (!document) return nullptr;
  IHTMLElement* found = nullptr;
  WalkAll(document.p, [&](LONG, IHTMLElement* element) {
    if (ElementTag(element) != u"HTML") return true;
    // This extra reference outlives the walk and passes to the caller, who must release it.
    element->AddRef();
    found = element;
    return false;
  });
  return found;
}

void BrowserControl::SetOverflow(int32_t kind) {
  static const char16_t* const kValues[] = {u"scroll", u"hidden", u"auto"};
  if (kind < 0 || kind > 2) return;
  Ref<IHTMLElement> html(HtmlElement());
  Ref<IHTMLStyle> style;
  if (!html || FAILED(html->get_style(style.out())) || !style) return;
  Bstr x(u"overflowX");
  Bstr y(u"overflowY");
  // The old values are released before getAttribute overwrites them. Each call saves anew: after
  // SetOverflow(1) and then SetOverflow(0), RestoreOverflow brings back "hidden", not the page's
  // own value.
  VariantClear(&savedOverflowX_);
  VariantClear(&savedOverflowY_);
  style->getAttribute(x.b, 0, &savedOverflowX_);
  style->getAttribute(y.b, 0, &savedOverflowY_);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(kValues[kind]);
  style->setAttribute(x.b, value, 0);
  style->setAttribute(y.b, value, 0);
  // Both attributes were set from this one string, so it is freed once, after the second use.
  VariantClear(&value);
}

void BrowserControl::RestoreOverflow() {
  Ref<IHTMLElement> html(HtmlElement());
  Ref<IHTMLStyle> style;
  if (!html || FAILED(html->get_style(style.out())) || !style) return;
  Bstr x(u"overflowX");
  Bstr y(u"overflowY");
  // The saved values are kept, so restoring can be repeated.
  style->setAttribute(x.b, savedOverflowX_, 0);
  style->setAttribute(y.b, savedOverflowY_, 0);
}

void SetUserAgent(const char16_t* text) {
  if (!text) return;
  // The length leaves out the terminating zero. The option applies to the whole process, not to
  // one control.
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, text,
                        static_cast<DWORD>(std::char_traits<char16_t>::length(text)), 0);
}

std::u16string UserAgent() {
  DWORD length = 0;
  // Called without a buffer just to learn the length; its failure is expected and not checked. In
  // the second call `room` takes the buffer size in and brings the text's length out, and the
  // block is cut to that.
  InternetQueryOptionW(nullptr, INTERNET_OPTION_USER_AGENT, nullptr, &length);
  std::u16string block(static_cast<size_t>(length) + 1, u'\0');
  DWORD room = length + 1;
  if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_USER_AGENT, block.data(), &room)) return {};
  block.resize(room);
  return block;
}

}  // namespace halvane2
