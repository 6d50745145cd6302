#pragma once
// Internal to the browser engine: the nodes page scripts make beyond those
// of Dom itself (document fragments, comments, copies of subtrees) and what
// a subtree weighs.

#include <cstddef>
#include <functional>

#include "platform/browser/Dom.h"

namespace platform::browser {

Node* NewFragment(Dom& dom);
Node* NewComment(Dom& dom, const std::string& text);
// A copy of `node` (with its subtree when `deep`), unattached.
Node* CloneNode(Dom& dom, const Node* node, bool deep);
// About the bytes the nodes of the subtree hold (with their texts and
// attributes); `stop` is asked as the walk goes and ends it early (the
// figure then counts what was walked).
size_t SubtreeBytes(const Node* node, bool deep, const std::function<bool()>& stop);

}  // namespace platform::browser
