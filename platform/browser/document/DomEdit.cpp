/*
 * Makes fragments, comments and copies by taking a text or element node from Dom and then
 * overwriting its kind. Cloning copies one node at a time and links the copies through
 * Dom::Insert, leaving the root of the copy without a parent.
 */
#include "platform/browser/document/DomEdit.h"

#include <vector>

namespace platform::browser {

Node* NewFragment(Dom& dom) {
  Node* node = dom.NewText(std::string());
  node->kind = Node::Kind::Fragment;
  return node;
}

Node* NewComment(Dom& dom, const std::string& text) {
  Node* node = dom.NewText(text);
  node->kind = Node::Kind::Comment;
  return node;
}

namespace {
Node* CopyOne(Dom& dom, const Node* from) {
  // Non-elements all start as text nodes, so the kind has to be copied over afterwards.
  Node* copy = from->IsElement() ? dom.NewElement(from->tag) : dom.NewText(from->text);
  copy->kind = from->kind;
  copy->xml = from->xml;
  for (const auto& [key, value] : from->attributes) copy->SetAttribute(key, value);
  if (from->value) copy->SetValue(*from->value);  // a control's copy keeps what a script set
  copy->checkedness = from->checkedness;
  return copy;
}
}  // namespace

Node* CloneNode(Dom& dom, const Node* node, bool deep, const std::function<bool()>& stop) {
  Node* root = CopyOne(dom, node);
  if (!deep) return root;
  // With a stack of its own: a copy of any depth.
  std::vector<std::pair<const Node*, Node*>> pending{{node, root}};
  while (!pending.empty() && !stop()) {
    auto [from, into] = pending.back();
    pending.pop_back();
    for (const Node* child : from->children) {
      Node* copy = CopyOne(dom, child);
      // Inserting at the current size appends, which keeps the children in order even though the
      // stack takes the last pushed subtree first.
      Dom::Insert(into, into->children.size(), copy);
      if (!child->children.empty()) pending.push_back({child, copy});
    }
  }
  return root;
}

}  // namespace platform::browser
