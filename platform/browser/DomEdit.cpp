/*
 * Makes and measures nodes for page scripts. New fragments, comments and copies start as elements
 * or text nodes from Dom, which owns them, and then get their real kind. A clone's children are
 * linked directly, without Dom::Insert. Neither walk recurses, so a deep tree costs heap and not
 * call stack.
 */
#include "platform/browser/DomEdit.h"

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
  Node* copy = from->IsElement() ? dom.NewElement(from->tag) : dom.NewText(from->text);
  // Comments and fragments come out of NewText as well, so the source's kind has to be put back.
  copy->kind = from->kind;
  copy->attributes = from->attributes;
  return copy;
}
}  // namespace

Node* CloneNode(Dom& dom, const Node* node, bool deep) {
  Node* root = CopyOne(dom, node);
  if (!deep) return root;
  // With a stack of its own: a copy of any depth.
  std::vector<std::pair<const Node*, Node*>> pending{{node, root}};
  while (!pending.empty()) {
    // Taken by value because pop_back destroys the pair. The order in which parents leave the
    // stack does not matter: each one's children are appended in source order.
    auto [from, into] = pending.back();
    pending.pop_back();
    for (const Node* child : from->children) {
      Node* copy = CopyOne(dom, child);
      copy->parent = into;
      into->children.push_back(copy);
      if (!child->children.empty()) pending.push_back({child, copy});
    }
  }
  return root;
}

size_t SubtreeBytes(const Node* node, bool deep, const std::function<bool()>& stop) {
  size_t bytes = 0;
  std::vector<const Node*> stack{node};
  while (!stack.empty() && !stop()) {
    const Node* n = stack.back();
    stack.pop_back();
    bytes += sizeof(Node) + 2 * sizeof(Node*) + n->tag.capacity() + n->text.size();
    for (const auto& [key, value] : n->attributes) bytes += sizeof(key) * 2 + key.size() + value.size();
    if (deep || n == node) {
      for (const Node* c : n->children) stack.push_back(c);
    }
    if (!deep) break;
  }
  return bytes;
}

}  // namespace platform::browser
