#pragma once
// BrowserControl: the object through which the browser object's routines use
// the browser. It creates and owns one "VuvI_Class" window and implements
// page loading, scripts, page-function calls with typed results, document
// queries, insertion of HTML, scrolling, zoom and page overflow styles.
//
// Every operation is a no-op with an empty result when the window, the
// browser or the document is missing. The document is asked of the window at
// each call. Texts returned are owned by the object and change with the next
// call of the same kind. Only the window's thread uses it.

#include <optional>
#include <string>

#include "platform/browser/BrowserInterfaces.h"

namespace halvane2 {

using namespace platform;

// Result kinds of CallFunction; 0 asks for none (and answers failure).
enum CallKind : int32_t { kCallNone = 0, kCallInt = 1, kCallFloat = 2, kCallText = 3 };

// Codes of the last error after a failed page-function call.
inline constexpr int32_t kCallNoMember = -1;
inline constexpr int32_t kCallScriptError = -3;
inline constexpr int32_t kCallFailed = -4;
inline constexpr int32_t kCallRefused = -5;
inline constexpr int32_t kCallOther = -7;

// The last-error code of a page-function call that failed with `hr`.
int32_t CallErrorCode(HRESULT hr);

class BrowserControl {
 public:
  BrowserControl();
  ~BrowserControl();
  BrowserControl(const BrowserControl&) = delete;
  BrowserControl& operator=(const BrowserControl&) = delete;

  // Creates the window ("about:blank", style | 0x420B) under `parent`; false
  // when it could not be made.
  bool Create(HWND parent, DWORD style, int32_t id, int32_t theme, int32_t x, int32_t y, int32_t width,
              int32_t height);
  void Destroy();

  HWND window() const { return window_; }
  IWebBrowser2* browser() const { return browser_; }

  void LoadURL(const char16_t* url);
  void LoadHTML(const char16_t* html);
  void Back();
  void Forward();
  void Stop();
  void Refresh();
  void SetNavigationMode(int32_t mode);
  const char16_t* Status();
  const char16_t* LastTarget();
  const char16_t* QueryValue(const char16_t* name);
  int32_t NavigationError();
  HWND WindowHandle();
  double Progress();
  const char16_t* Location();
  const char16_t* Source();
  const char16_t* CurrentURL() const { return Text(currentUrl_); }

  void RunScript(const char16_t* name, const char16_t* arguments, int32_t language);
  // The kind of the result now stored (last integer, float or text); 0 when
  // the call failed or its result has no kind. lastError() tells why.
  int32_t CallFunction(const char16_t* name, const char16_t* arguments, int32_t kind);
  int32_t lastError() const { return lastError_; }
  int32_t lastInteger() const { return lastInteger_; }
  double lastFloat() const { return lastFloat_; }
  const char16_t* lastText() const { return Text(lastText_); }

  int32_t PageWidth();
  int32_t PageHeight();
  int32_t Zoom();
  void SetZoom(int32_t percent);
  // Index in the `all` collection of the first element with the tag; -1 for none.
  int32_t TagIndex(const char16_t* tagName);
  // Inner text of the index-th (from 1) element with the tag and id / class.
  const char16_t* InnerTextById(const char16_t* id, const char16_t* tagName, int32_t index);
  const char16_t* InnerTextByClass(const char16_t* className, const char16_t* tagName, int32_t index);
  void InsertHTML(int32_t elementIndex, int32_t position, const char16_t* html);
  void ScrollTo(int32_t x, int32_t y);
  void ScrollToTop();
  void ScrollToEnd();
  void SetOverflow(int32_t kind);
  void RestoreOverflow();
  // The document's view for drawing the page, held for the caller; null
  // without a document or its body.
  IViewObject* PageView();

 private:
  static const char16_t* Text(const std::optional<std::u16string>& t) { return t ? t->c_str() : nullptr; }
  IHTMLDocument2* Document();
  IHTMLElement* Body();
  IHTMLElement* HtmlElement();
  int32_t BodyScrollSize(const char16_t* name, LONG asked);
  int32_t ScriptRoute(const std::u16string& text, int32_t kind);
  int32_t ReadResult(VARIANT* result);
  const char16_t* InnerText(const char16_t* value, const char16_t* tagName, int32_t index, bool byClass);

  HWND window_ = nullptr;
  int32_t lastError_ = 0;
  VARIANT savedOverflowX_;
  VARIANT savedOverflowY_;
  int32_t lastInteger_ = 0;
  double lastFloat_ = 0;
  std::optional<std::u16string> lastText_;
  double lastProgress_ = 0;
  IWebBrowser2* browser_ = nullptr;
  std::optional<std::u16string> currentUrl_;
  std::optional<std::u16string> location_;
  std::optional<std::u16string> source_;
  std::optional<std::u16string> innerText_;
  int32_t navigationMode_ = -1;
};

// The process user agent.
void SetUserAgent(const char16_t* text);
std::u16string UserAgent();

}  // namespace halvane2
