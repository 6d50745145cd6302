#pragma once
// Internal to the browser engine: a page parsed whole, handed to its scripts
// as a parser that stops at each script would hand it.
//
// ALGORITHM: at the start the document's content is held back, detached. A
// held-back run is a parent and the children still to go into it; runs are
// kept as a stack, the innermost on top. Next() takes the children of the
// top run in order and attaches each whole, unless it has a script in it:
// then it attaches the element alone and holds back its children as a run
// of their own above. It stops once it attached a script, which is then the
// last node of the document so far. Markup a script wrote goes back as a
// run on top, so that it is reached before what followed the script. Each
// node is attached once, and detached at most once before.

#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// A script element of a type the page's scripts run (none, or JavaScript's).
bool IsRunnableScript(const Node* node);

class DocumentFeed {
 public:
  // Which elements stop the feed: the scripts the parser runs.
  using IsScript = std::function<bool(const Node*)>;

  // Holds back all of `dom`'s document, which must outlive the feed.
  DocumentFeed(Dom& dom, IsScript isScript);
  DocumentFeed(const DocumentFeed&) = delete;
  DocumentFeed& operator=(const DocumentFeed&) = delete;

  // Attaches what is held back in document order up to and including the
  // next script; that script, or null once all of it is attached.
  Node* Next();
  // Holds back `nodes` (unattached) to go into `parent` before `before`
  // (null, or one no longer in `parent`: at its end), ahead of the rest.
  void Push(Node* parent, Node* before, std::vector<Node*> nodes);
  bool done() const { return runs_.empty(); }

 private:
  struct Run {
    Node* parent;
    Node* before;             // may leave `parent` meanwhile: then the run appends
    std::vector<Node*> held;  // in order, from `next` on still to come
    size_t next = 0;
  };
  // Marks the elements with a script inside (not the scripts themselves)
  // among `roots` and below.
  void MarkHolders(const std::vector<Node*>& roots);
  void Attach(Run& run, Node* node);

  Dom& dom_;
  IsScript isScript_;
  std::vector<Run> runs_;
  std::unordered_set<const Node*> holders_;
};

}  // namespace platform::browser
