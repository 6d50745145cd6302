#pragma once
// Internal to the browser engine: what the parts of a Page read of its
// document and URL alike.

#include <string>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// The document a load that brought nothing (about:blank) shows.
inline constexpr const char* kBlankPage = "<html><head></head><body></body></html>";

// The frameset that stands in place of the body, if any.
Node* RootFrameset(const Dom& dom);
// A URL without its fragment, and its fragment with the "#" (empty for none).
std::string WithoutFragment(const std::string& url);
std::string FragmentOf(const std::string& url);

}  // namespace platform::browser
