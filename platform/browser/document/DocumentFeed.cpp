/*
 * Replays a parsed tree into its document piece by piece, pausing at each script that the
 * predicate picks. Push marks the ancestors of scripts, and Next uses those marks to choose
 * between attaching a subtree whole and opening it.
 */
#include "platform/browser/document/DocumentFeed.h"

#include <utility>

#include "platform/browser/Text.h"

namespace platform::browser {

bool IsRunnableScript(const Node* node) {
  if (node->tag != "script") return false;
  const std::string* type = node->Attribute("type");
  if (!type || type->empty()) return true;
  const std::string t = Lower(*type);
  // The match is exact apart from case, so "text/javascript; charset=utf-8" does not run.
  return t == "text/javascript" || t == "application/javascript" || t == "text/jscript" || t == "module";
}

DocumentFeed::DocumentFeed(Dom& dom, IsScript isScript) : dom_(dom), isScript_(std::move(isScript)) {
  Node* root = dom_.root();
  std::vector<Node*> content(root->children.begin(), root->children.end());
  Dom::DetachChildren(root);
  dom_.Touch();
  Push(root, nullptr, std::move(content));
}

void DocumentFeed::MarkHolders(const std::vector<Node*>& roots) {
  std::vector<Node*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->IsElement()) continue;
    // Ancestors of a marked node are marked already, so the climb can stop there; roots must be
    // detached, or it would mark nodes outside the run.
    if (isScript_(n)) {
      // Up to the first one marked before: each is marked once.
      for (Node* p = n->parent; p && holders_.insert(p).second; p = p->parent) {
      }
      continue;
    }
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
}

void DocumentFeed::Push(Node* parent, Node* before, std::vector<Node*> nodes) {
  if (nodes.empty()) return;
  MarkHolders(nodes);
  runs_.push_back(Run{parent, before, std::move(nodes)});
}

void DocumentFeed::Attach(Run& run, Node* node) {
  // The index is looked up for each node, since scripts may have changed the parent's children in
  // between.
  Node* before = run.before && run.before->parent == run.parent ? run.before : nullptr;
  Dom::Insert(run.parent, before ? Dom::IndexInParent(before) : run.parent->children.size(), node);
}

Node* DocumentFeed::Next() {
  while (!runs_.empty()) {
    Run& run = runs_.back();
    // A used-up run is popped only here, so done() can stay false after the last script until
    // Next() returns null.
    if (run.next == run.held.size()) {
      runs_.pop_back();
      continue;
    }
    Node* node = run.held[run.next++];
    if (holders_.erase(node)) {
      // Its content is held back in its turn, the element goes in empty.
      std::vector<Node*> content(node->children.begin(), node->children.end());
      Dom::DetachChildren(node);
      // Attach comes before the push, which may reallocate runs_ and leave `run` dangling.
      Attach(run, node);
      runs_.push_back(Run{node, nullptr, std::move(content)});
      continue;
    }
    Attach(run, node);
    if (node->IsElement() && isScript_(node)) {
      dom_.Touch();
      return node;
    }
  }
  dom_.Touch();
  return nullptr;
}

}  // namespace platform::browser
