#pragma once
// Internal to the page scripts: the reader of XML documents scripts parse
// (DOMParser, the XML responses of requests).

#include <string>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// Reads `text` as a well-formed XML document into new, unattached nodes of
// `dom`, all marked xml: a fragment holding the root element and the
// comments around it (the prolog, doctype and processing instructions are
// left out; CDATA sections are text). Null, with *error ("line L, column
// C: ..."), when the text is not well formed or nests deeper than
// kMaxTreeDepth. Throws PageMemoryExceeded past the page's cap.
Node* ParseXml(Dom& dom, const std::string& text, std::string* error);

}  // namespace platform::browser
