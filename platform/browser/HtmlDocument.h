#pragma once
// Internal to the browser engine: the component objects over a page — its
// document, window, element collection, elements, styles, script object and
// event object. Each holds the page (and its engine), so it stays usable,
// though stale, after the control has moved on to another page.

#include <memory>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/BrowserInterfaces.h"

namespace platform::browser {

// A new document object (one reference) for the page; answers IDispatch,
// IDispatchEx, IHTMLDocument2, IOleCommandTarget and IViewObject.
IDispatch* NewHtmlDocument(std::shared_ptr<BrowserEngine> engine, std::shared_ptr<Page> page);

// VARIANT <-> script values.
ScriptValue FromVariant(const VARIANT& v);
// Numbers that are whole and fit 32 bits become VT_I4, others VT_R8.
void ToVariant(const ScriptValue& value, VARIANT* out);

}  // namespace platform::browser
