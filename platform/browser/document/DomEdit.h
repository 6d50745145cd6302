#pragma once
// Internal to the browser engine: the nodes page scripts make beyond those
// of Dom itself (document fragments, comments, copies of subtrees).

#include <functional>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// These throw PageMemoryExceeded past the page's cap, as Dom's do.
Node* NewFragment(Dom& dom);
Node* NewComment(Dom& dom, const std::string& text);
// A copy of `node` (with its subtree when `deep`), unattached. `stop` is
// asked as the copy goes; once it answers true the copy ends there.
Node* CloneNode(Dom& dom, const Node* node, bool deep, const std::function<bool()>& stop);

}  // namespace platform::browser
