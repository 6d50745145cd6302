/*
 * Gives a host COM-style access to a page: its document, and from there the window, elements,
 * styles and global script functions. Each wrapper is made on request and, apart from the error
 * event, holds the engine and page through shared pointers, while tree nodes are plain pointers
 * owned by the page's Dom. Reads and changes go straight to those nodes or to the page, so
 * wrappers of one node see the same state. Values cross between host and script through
 * FromVariant and ToVariant, and script failures come back as SCRIPT_E_REPORTED.
 */
#include "platform/browser/HtmlDocument.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/browser/ComObject.h"
#include "platform/browser/Text.h"
#include "platform/browser/document/CssSyntax.h"

namespace platform::browser {

namespace {

// Milliseconds between 30 December 1899 and 1 January 1970.
constexpr double kOleEpochDays = 25569.0;
// An OLE date counts days and a script date milliseconds from 1970, so conversions both shift by
// the epoch difference and scale by this.
constexpr double kMillisecondsPerDay = 86400000.0;

// The one member id HtmlDocument knows: GetDispID hands it out and InvokeEx accepts no other.
constexpr DISPID kScriptDispid = 1001;

// Copied into each wrapper that needs it, so the engine and page outlive any such object the host
// still holds.
struct Shared {
  std::shared_ptr<BrowserEngine> engine;
  std::shared_ptr<Page> page;
};

// Common ending of the text getters. The text is built before `out` is checked, and a null from
// MakeBstr is reported as lack of memory. The caller frees the string.
HRESULT OutBstr(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = MakeBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Types not listed, VT_NULL and VT_EMPTY among them, give empty text, so setting an attribute to
// one of them stores an empty value and does not remove it.
std::string VariantText(const VARIANT& v) {
  switch (v.vt) {
    case VT_BSTR: return FromBstr(v.bstrVal);
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_R8: {
      char buffer[32];
      // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show 0.10000000000000001.
      std::snprintf(buffer, sizeof buffer, "%.15g", v.dblVal);
      return buffer;
    }
    default: return {};
  }
}

// "overflowX" -> "overflow-x".
std::string CssName(const std::string& scriptName) {
  std::string out;
  for (char c : scriptName) {
    // A leading capital gets its hyphen too ("WebkitFilter" becomes "-webkit-filter"), and a name
    // already in CSS form passes unchanged. The cast is needed because isupper is undefined for
    // negative char values.
    if (std::isupper(static_cast<unsigned char>(c))) {
      out += '-';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

// Sets an attribute for the host; E_OUTOFMEMORY past the page's memory cap.
HRESULT SetNodeAttribute(const Shared& s, Node* node, const std::string& name, const std::string& value) {
  // The exception is turned into a result code here, as a COM caller cannot be expected to catch
  // it.
  try {
    node->SetAttribute(name, value);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Reached only when the attribute was stored, so a failed change is not announced to the Dom.
  s.page->dom().TouchMarked();
  return S_OK;
}

// Keeps no parsed style: each call reads the element's style attribute afresh, so changes made by
// page scripts in between are seen and not overwritten with old text.
class HtmlStyle final : public ComObject<IHTMLStyle> {
 public:
  HtmlStyle(Shared shared, Node* node) : s_(std::move(shared)), node_(node) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Answer(iid, out, {{IID_IUnknown, this}, {IID_IHTMLStyle, this}});
  }
  HRESULT setAttribute(BSTR name, VARIANT value, LONG) override {
    const std::string* style = node_->Attribute("style");
    // Only the named property is handed over for change, but the whole attribute text is written
    // back. A host name such as "overflowX" is looked up as "overflow-x", and an element without a
    // style attribute starts from empty text.
    std::string text = SetStyleProperty(style ? *style : "", CssName(FromBstr(name)), VariantText(value));
    return SetNodeAttribute(s_, node_, "style", text);
  }
  HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override {
    if (!value) return E_POINTER;
    const std::string* style = node_->Attribute("style");
    VariantInit(value);
    value->vt = VT_BSTR;
    value->bstrVal = MakeBstr(StyleProperty(style ? *style : "", CssName(FromBstr(name))));
    return S_OK;
  }

 private:
  Shared s_;
  Node* node_;
};

// A thin wrapper around one node. Two requests for the same element give two objects, so comparing
// their pointers does not tell whether the element is the same.
class HtmlElement final : public ComObject<IHTMLElement> {
 public:
  HtmlElement(Shared shared, Node* node) : s_(std::move(shared)), node_(node) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Answer(iid, out, {{IID_IUnknown, this}, {IID_IHTMLElement, this}});
  }

  HRESULT setAttribute(BSTR name, VARIANT value, LONG) override {
    // Names are matched in lower case, so "className", "CLASSNAME" and "class" all reach the class
    // attribute.
    std::string n = Lower(FromBstr(name));
    if (IsScrollSize(n)) return S_OK;  // laid-out values, read-only
    return SetNodeAttribute(s_, node_, n == "classname" ? "class" : n, VariantText(value));
  }
  HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    std::string n = Lower(FromBstr(name));
    if (IsScrollSize(n)) {
      value->vt = VT_I4;
      // Only body and html answer with the page's scroll size; any other element gives 0.
      bool body = node_ == s_.page->dom().Body() || node_ == s_.page->dom().DocumentElement();
      value->lVal = body ? (n == "scrollwidth" ? s_.page->ScrollWidth() : s_.page->ScrollHeight()) : 0;
      return S_OK;
    }
    const std::string* v = node_->Attribute(n == "classname" ? "class" : n);
    // A missing attribute is VT_NULL with S_OK, which the host can tell from one present but
    // empty, a VT_BSTR.
    if (!v) {
      value->vt = VT_NULL;
      return S_OK;
    }
    value->vt = VT_BSTR;
    value->bstrVal = MakeBstr(*v);
    return S_OK;
  }
  HRESULT get_tagName(BSTR* out) override { return OutBstr(Upper(node_->tag), out); }
  HRESULT get_id(BSTR* out) override { return OutBstr(AttributeText("id"), out); }
  HRESULT get_className(BSTR* out) override { return OutBstr(AttributeText("class"), out); }
  HRESULT get_innerText(BSTR* out) override { return OutBstr(InnerText(node_), out); }
  HRESULT get_innerHTML(BSTR* out) override { return OutBstr(Serialize(node_, false), out); }
  HRESULT get_outerHTML(BSTR* out) override { return OutBstr(Serialize(node_, true), out); }
  HRESULT get_parentElement(IHTMLElement** out) override {
    if (!out) return E_POINTER;
    // The parent of html is the document node, not an element, so a walk upwards ends there with
    // null and S_OK.
    Node* parent = node_->parent;
    *out = parent && parent->IsElement() ? new HtmlElement(s_, parent) : nullptr;
    return S_OK;
  }
  HRESULT insertAdjacentHTML(BSTR where, BSTR html) override {
    try {
      // A position InsertAdjacentHtml refuses is the caller's error; running out of memory is
      // reported apart from it.
      return InsertAdjacentHtml(s_.page->dom(), node_, FromBstr(where), FromBstr(html)) ? S_OK : E_INVALIDARG;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;  // past the page's memory cap
    }
  }
  HRESULT get_style(IHTMLStyle** out) override {
    if (!out) return E_POINTER;
    *out = new HtmlStyle(s_, node_);
    return S_OK;
  }
  HRESULT click() override {
    s_.engine->EnterScript();
    s_.page->ClickElement(node_);
    s_.engine->LeaveScript();
    return S_OK;
  }

 private:
  // Expects a name already in lower case, as both callers pass it.
  static bool IsScrollSize(const std::string& n) { return n == "scrollwidth" || n == "scrollheight"; }
  std::string AttributeText(const char* name) const {
    const std::string* v = node_->Attribute(name);
    return v ? *v : std::string();
  }

  Shared s_;
  Node* node_;
};

// A snapshot of the document's elements in document order, taken at construction. Elements added
// later are missing from it, and those since removed from the tree are still listed, so a host
// wanting the current state has to ask for a new collection.
class ElementCollection final : public ComObject<IHTMLElementCollection> {
 public:
  explicit ElementCollection(Shared shared) : s_(std::move(shared)), nodes_(s_.page->dom().Elements()) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Answer(iid, out, {{IID_IUnknown, this}, {IID_IHTMLElementCollection, this}});
  }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT item(VARIANT name, VARIANT, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Node* found = nullptr;
    // Looks up by position or by name. With three elements, indexes 0 to 2 find one, while -1 and
    // 3 give null with S_OK, as does an unknown name; only another variant type is an error.
    if (name.vt == VT_I4 || name.vt == VT_I2) {
      LONG index = name.vt == VT_I4 ? name.lVal : name.iVal;
      if (index >= 0 && static_cast<size_t>(index) < nodes_.size()) found = nodes_[static_cast<size_t>(index)];
    } else if (name.vt == VT_BSTR) {
      std::string key = FromBstr(name.bstrVal);
      for (Node* n : nodes_) {
        const std::string* id = n->Attribute("id");
        const std::string* nm = n->Attribute("name");
        // The first element in document order whose id or name equals the key wins, with case
        // significant.
        if ((id && *id == key) || (nm && *nm == key)) {
          found = n;
          break;
        }
      }
    } else {
      return E_INVALIDARG;
    }
    if (found) *out = static_cast<IHTMLElement*>(new HtmlElement(s_, found));
    return S_OK;
  }

 private:
  // Has to stay declared before nodes_: members are initialised in this order, and the one for
  // nodes_ reads s_.page.
  Shared s_;
  std::vector<Node*> nodes_;
};

// The event object of an uncaught script error while the host is told of it.
class ErrorEvent final : public ComObject<IDispatch> {
 public:
  // Keeps copies of the error and URL, so the event can still be read once the page has moved on
  // from the error.
  ErrorEvent(const ScriptError& error, std::string url) : error_(error), url_(std::move(url)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Answer(iid, out, {{IID_IUnknown, this}, {IID_IDispatch, this}});
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, char16_t** names, UINT count, LCID, DISPID* ids) override {
    // A name's position plus one is its id and has to match the cases in Invoke: "errorCode" at
    // index 2 is id 3. A new name needs a case there and a higher loop bound below.
    static const char* const kNames[] = {"errorLine", "errorCharacter", "errorCode", "errorMessage", "errorUrl"};
    if (!names || !ids || count != 1) return E_INVALIDARG;
    std::string name = Utf8(names[0]);
    for (DISPID i = 0; i < 5; ++i) {
      if (Lower(name) == Lower(kNames[i])) {
        ids[0] = i + 1;
        return S_OK;
      }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    // The members are read-only: calls and assignments are answered as if the member did not
    // exist.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    VARIANT v;
    VariantInit(&v);
    switch (id) {
      case 1: v.vt = VT_I4; v.lVal = error_.line; break;
      case 2: v.vt = VT_I4; v.lVal = error_.character; break;
      case 3: v.vt = VT_I4; v.lVal = 0; break;
      case 4: v.vt = VT_BSTR; v.bstrVal = MakeBstr(error_.message); break;
      case 5: v.vt = VT_BSTR; v.bstrVal = MakeBstr(url_); break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    // The caller takes over the variant and any string in it. When no result is wanted, the string
    // made for id 4 or 5 has to be freed here.
    if (result) {
      *result = v;
    } else {
      VariantClear(&v);
    }
    return S_OK;
  }

 private:
  ScriptError error_;
  std::string url_;
};

class HtmlWindow final : public ComObject<IHTMLWindow2> {
 public:
  explicit HtmlWindow(Shared shared) : s_(std::move(shared)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Answer(iid, out, {{IID_IUnknown, this}, {IID_IHTMLWindow2, this}});
  }
  HRESULT execScript(BSTR code, BSTR language, VARIANT* result) override {
    if (result) VariantInit(result);
    std::string lang = Lower(FromBstr(language));
    // An empty language counts as JavaScript; other script languages are refused before anything
    // runs.
    if (!lang.empty() && lang != "javascript" && lang != "jscript") return E_INVALIDARG;
    ScriptValue value;
    // On failure `result` stays the empty variant set at the top.
    if (!s_.page->script().Run(FromBstr(code), &value)) return SCRIPT_E_REPORTED;
    if (result) ToVariant(value, result);
    return S_OK;
  }
  HRESULT scrollTo(LONG x, LONG y) override {
    s_.page->ScrollTo(x, y);
    return S_OK;
  }
  HRESULT get_event(IDispatch** event) override {
    if (!event) return E_POINTER;
    // There is an event only while the page has a current error; at other times the host gets null
    // with S_OK.
    const ScriptError* error = s_.page->currentError();
    *event = error ? new ErrorEvent(*error, s_.page->url()) : nullptr;
    return S_OK;
  }

 private:
  Shared s_;
};

// The dispatch calls of an IDispatchEx object made from its GetDispID and
// InvokeEx: names are looked up one at a time, no type information.
template <class... Interfaces>
class DispatchExObject : public ComObject<IDispatchEx, Interfaces...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, char16_t** names, UINT count, LCID, DISPID* ids) override {
    // One name per call: a request that also lists argument names is refused.
    if (!names || !ids || count != 1) return E_INVALIDARG;
    BSTR name = SysAllocString(names[0]);
    // Asks for a case-sensitive match, but the derived classes ignore the flag: ScriptObject
    // compares exactly, HtmlDocument in any case. `this->` is required because the base depends on
    // the template parameters.
    HRESULT hr = this->GetDispID(name, fdexNameCaseSensitive, ids);
    SysFreeString(name);
    return hr;
  }
  HRESULT Invoke(DISPID id, const IID&, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT*) override {
    return this->InvokeEx(id, locale, flags, params, result, exception, nullptr);
  }
};

// The page's global functions as dispatch members, numbered as asked for.
class ScriptObject final : public DispatchExObject<> {
 public:
  explicit ScriptObject(Shared shared) : s_(std::move(shared)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Answer(iid, out, {{IID_IUnknown, this}, {IID_IDispatch, this}, {IID_IDispatchEx, this}});
  }
  HRESULT GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!id) return E_POINTER;
    std::string n = FromBstr(name);
    // Checked on each request, also for a name numbered before, so a function no longer there is
    // reported as unknown.
    if (n.empty() || !s_.page->script().HasFunction(n)) {
      *id = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    // Ids are positions in names_ plus one: asking for "a", "b" and "a" again gives 1, 2 and 1.
    // Names are never removed or reordered, so an id keeps its meaning for the life of this
    // object, but not in another ScriptObject, which numbers its own.
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == n) {
        *id = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    }
    names_.push_back(n);
    *id = static_cast<DISPID>(names_.size());
    return S_OK;
  }
  HRESULT InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   IServiceProvider*) override {
    if (result) VariantInit(result);
    if (id < 1 || static_cast<size_t>(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
    // Functions can only be called; reading one as a property is refused.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    std::vector<ScriptValue> arguments;
    if (params) {
      // A count without an array is refused before the loop reads from it.
      if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
      // The array holds them last-first.
      for (UINT i = params->cArgs; i > 0; --i) arguments.push_back(FromVariant(params->rgvarg[i - 1]));
    }
    ScriptValue value;
    // The id is turned back into the name, and Call gets that name rather than a function
    // remembered from GetDispID.
    if (!s_.page->script().Call(names_[static_cast<size_t>(id - 1)], arguments, &value)) return SCRIPT_E_REPORTED;
    if (result) ToVariant(value, result);
    return S_OK;
  }

 private:
  Shared s_;
  std::vector<std::string> names_;
};

class HtmlDocument final : public DispatchExObject<IHTMLDocument2, IOleCommandTarget, IViewObject> {
 public:
  explicit HtmlDocument(Shared shared) : s_(std::move(shared)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    // Several bases lead to IUnknown, so a plain conversion of `this` would be ambiguous.
    // Answering IUnknown through one fixed base also gives the same pointer each time, which COM
    // uses as the object's identity.
    IDispatchEx* dispatch = this;
    return Answer(iid, out,
                  {{IID_IUnknown, dispatch},
                   {IID_IDispatch, dispatch},
                   {IID_IDispatchEx, dispatch},
                   {IID_IHTMLDocument2, static_cast<IHTMLDocument2*>(this)},
                   {IID_IOleCommandTarget, static_cast<IOleCommandTarget*>(this)},
                   {IID_IViewObject, static_cast<IViewObject*>(this)}});
  }

  // IDispatchEx: one member, "script".
  HRESULT GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!id) return E_POINTER;
    if (Lower(FromBstr(name)) == "script") {
      *id = kScriptDispid;
      return S_OK;
    }
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   IServiceProvider*) override {
    if (id != kScriptDispid || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    VariantInit(result);
    result->vt = VT_DISPATCH;
    // Each read of "script" makes a new object with its own numbering, so ids have to be used on
    // the object that gave them.
    result->pdispVal = new ScriptObject(s_);
    return S_OK;
  }

  // IHTMLDocument2
  HRESULT get_all(IHTMLElementCollection** all) override {
    if (!all) return E_POINTER;
    *all = new ElementCollection(s_);
    return S_OK;
  }
  HRESULT get_body(IHTMLElement** body) override {
    if (!body) return E_POINTER;
    Node* node = s_.page->dom().Body();
    *body = node ? new HtmlElement(s_, node) : nullptr;
    return S_OK;
  }
  HRESULT get_parentWindow(IHTMLWindow2** window) override {
    if (!window) return E_POINTER;
    *window = new HtmlWindow(s_);
    return S_OK;
  }
  HRESULT get_title(BSTR* title) override { return OutBstr(s_.page->dom().Title(), title); }
  HRESULT get_URL(BSTR* url) override { return OutBstr(s_.page->url(), url); }

  // IOleCommandTarget: the optical zoom, in percent.
  HRESULT QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return S_OK; }
  HRESULT Exec(const GUID* group, DWORD command, DWORD, VARIANT* in, VARIANT* out) override {
    if (group) return OLECMDERR_E_UNKNOWNGROUP;
    if (command != OLECMDID_OPTICAL_ZOOM) return OLECMDERR_E_NOTSUPPORTED;
    // Setting comes before reading, so one call can do both and `out` gets the zoom in force
    // afterwards. A value outside 10 to 1000 fails without touching `out`, and an input that is
    // not VT_I4 is ignored.
    if (in && in->vt == VT_I4) {
      if (in->lVal < 10 || in->lVal > 1000) return E_INVALIDARG;
      s_.engine->SetZoom(in->lVal);
    }
    if (out) {
      // Frees what the host's variant held, so it must arrive initialised.
      VariantClear(out);
      out->vt = VT_I4;
      out->lVal = s_.engine->zoom();
    }
    return S_OK;
  }

  // IViewObject
  HRESULT Draw(DWORD aspect, LONG, void*, void*, HDC, HDC drawDC, const RECT* bounds, const RECT*, void*,
               ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT || !drawDC || !bounds) return E_INVALIDARG;
    return s_.page->Draw(drawDC, *bounds) ? S_OK : E_FAIL;
  }

 private:
  Shared s_;
};

}  // namespace

IDispatch* NewHtmlDocument(std::shared_ptr<BrowserEngine> engine, std::shared_ptr<Page> page) {
  // IDispatch is reached through the same base that QueryInterface uses for it, since the other
  // interfaces may lead to it as well.
  return static_cast<IDispatchEx*>(new HtmlDocument(Shared{std::move(engine), std::move(page)}));
}

// Types without a case, VT_EMPTY among them, give a default-constructed ScriptValue and no error.
ScriptValue FromVariant(const VARIANT& v) {
  ScriptValue out;
  switch (v.vt) {
    case VT_NULL: out.kind = ScriptValue::Kind::Null; break;
    case VT_I2: out = ScriptValue::Of(v.iVal); break;
    case VT_I4: out = ScriptValue::Of(v.lVal); break;
    case VT_UI4: out = ScriptValue::Of(v.ulVal); break;
    case VT_R4: out = ScriptValue::Of(v.fltVal); break;
    case VT_R8: out = ScriptValue::Of(v.dblVal); break;
    case VT_BOOL:
      out.kind = ScriptValue::Kind::Bool;
      out.boolean = v.boolVal != 0;
      break;
    case VT_BSTR: out = ScriptValue::Of(FromBstr(v.bstrVal)); break;
    case VT_DATE:
      out.kind = ScriptValue::Kind::Date;
      // The OLE date 25570.5 is 1.5 days after 1 January 1970 and becomes 129600000. No time zone
      // is applied in either direction.
      out.number = (v.date - kOleEpochDays) * kMillisecondsPerDay;
      break;
    default: break;
  }
  return out;
}

// Overwrites `out` without freeing it, so it must not own anything on entry. The caller has to
// clear the result, which may hold a string.
void ToVariant(const ScriptValue& value, VARIANT* out) {
  VariantInit(out);
  switch (value.kind) {
    case ScriptValue::Kind::Number:
      // Whole numbers in the 32-bit range become VT_I4, which hosts expect for counts and indexes:
      // 3.0 gives VT_I4 3, while 2.5 and 3000000000 stay VT_R8. NaN fails the first test, as it
      // equals nothing, and infinities fail the range, so the cast below sees only values that
      // fit.
      if (std::trunc(value.number) == value.number && value.number >= -2147483648.0 &&
          value.number <= 2147483647.0) {
        out->vt = VT_I4;
        out->lVal = static_cast<int32_t>(value.number);
      } else {
        out->vt = VT_R8;
        out->dblVal = value.number;
      }
      break;
    case ScriptValue::Kind::String:
      out->vt = VT_BSTR;
      out->bstrVal = MakeBstr(value.text);
      break;
    case ScriptValue::Kind::Bool:
      out->vt = VT_BOOL;
      out->boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case ScriptValue::Kind::Date:
      out->vt = VT_DATE;
      // The reverse of FromVariant: 129600000 gives 25570.5.
      out->date = value.number / kMillisecondsPerDay + kOleEpochDays;
      break;
    case ScriptValue::Kind::Null: out->vt = VT_NULL; break;
    // Other kinds leave the VT_EMPTY that VariantInit set.
    default: break;
  }
}

}  // namespace platform::browser
