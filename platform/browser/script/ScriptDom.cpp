// The DOM of page scripts beyond the basic element accessors: native
// primitives over the Dom (tree edits, copies, queries, layout), handed to
// the script-side part (ScriptDomPrelude.js) that builds the interfaces
// pages use from them.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/document/DocumentFeed.h"
#include "platform/browser/document/DomEdit.h"
#include "platform/browser/document/Selector.h"
#include "platform/browser/script/ScriptBindings.h"
#include "platform/browser/Text.h"
#include "platform/browser/script/ScriptRequests.h"
#include "platform/browser/script/ScriptXml.h"
#include "platform/clock/Clock.h"

namespace platform::browser {

extern const char kDomPrelude[];

namespace {

constexpr int32_t kElementNode = 1;
constexpr int32_t kTextNode = 3;
constexpr int32_t kCommentNode = 8;
constexpr int32_t kDocumentNode = 9;
constexpr int32_t kFragmentNode = 11;

int32_t NodeType(const Node* n) {
  switch (n->kind) {
    case Node::Kind::Element: return kElementNode;
    case Node::Kind::Text: return kTextNode;
    case Node::Kind::Comment: return kCommentNode;
    case Node::Kind::Document: return kDocumentNode;
    case Node::Kind::Fragment: return kFragmentNode;
  }
  return 0;
}

// The node argument at `index`; a TypeError for anything else.
Node* NodeArg(duk_context* ctx, duk_idx_t index) {
  Node* node = NodeAt(ctx, index);
  if (!node) (void)duk_type_error(ctx, "argument is not a node");
  return node;
}

// Throws an error named as the DOM names its exceptions.
[[noreturn]] void ThrowDom(duk_context* ctx, const char* name, const char* message) {
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", message);
  duk_push_string(ctx, name);
  duk_put_prop_string(ctx, -2, "name");
  (void)duk_throw(ctx);
  for (;;) {
  }
}

bool Spent() { return ScriptBudgetSpentInBuiltIn(); }
// Throws the budget's error once the run has spent it (walks ask as they go).
void StopWhenSpent(duk_context* ctx) {
  if (Spent()) (void)duk_range_error(ctx, "execution timeout");
}

duk_ret_t IsNodeFn(duk_context* ctx) {
  duk_push_boolean(ctx, NodeAt(ctx, 0) != nullptr);
  return 1;
}
// own(object): the plain object under a form's proxy, where its own state
// (listeners, handlers) is kept; any other object itself.
duk_ret_t OwnFn(duk_context* ctx) {
  Node* n = NodeAt(ctx, 0);
  if (n && n->IsElement() && n->tag == "form") {
    char key[32];
    std::snprintf(key, sizeof key, "t%p", static_cast<void*>(n));
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("nodes"));
    if (duk_get_prop_string(ctx, -1, key)) return 1;
  }
  duk_dup(ctx, 0);
  return 1;
}

// value(node): the value a script set on a text control; null for none.
duk_ret_t ValueOf(duk_context* ctx) {
  Node* n = NodeArg(ctx, 0);
  if (n->value) {
    PushString(ctx, *n->value);
  } else {
    duk_push_null(ctx);
  }
  return 1;
}
// setValue(node, text): null clears it back to the default.
duk_ret_t SetValueFn(duk_context* ctx) {
  if (duk_is_null_or_undefined(ctx, 1)) {
    NodeArg(ctx, 0)->ClearValue();
  } else {
    NodeArg(ctx, 0)->SetValue(Arg(ctx, 1));
  }
  DomOf(ctx).TouchMarked();
  return 0;
}
// checkedness(node[, state]): its checked (selected) state as set, 1 or 0,
// or -1 while it follows its attribute; `state` sets it.
duk_ret_t CheckednessFn(duk_context* ctx) {
  Node* n = NodeArg(ctx, 0);
  if (!duk_is_undefined(ctx, 1)) {
    const int32_t state = duk_to_int32(ctx, 1);
    n->SetCheckedness(static_cast<int8_t>(state < 0 ? -1 : state > 0 ? 1 : 0));
    DomOf(ctx).TouchMarked();
  }
  duk_push_int(ctx, n->checkedness);
  return 1;
}

duk_ret_t TypeOf(duk_context* ctx) {
  duk_push_int(ctx, NodeType(NodeArg(ctx, 0)));
  return 1;
}
duk_ret_t NameOf(duk_context* ctx) {
  Node* n = NodeArg(ctx, 0);
  switch (n->kind) {
    case Node::Kind::Element: PushString(ctx, n->xml ? n->tag : Upper(n->tag)); break;
    case Node::Kind::Text: duk_push_string(ctx, "#text"); break;
    case Node::Kind::Comment: duk_push_string(ctx, "#comment"); break;
    case Node::Kind::Document: duk_push_string(ctx, "#document"); break;
    case Node::Kind::Fragment: duk_push_string(ctx, "#document-fragment"); break;
  }
  return 1;
}
// xml(node): whether the node is an XML document's.
duk_ret_t XmlFn(duk_context* ctx) {
  duk_push_boolean(ctx, NodeArg(ctx, 0)->xml);
  return 1;
}
// parseXml(text): a fragment of the document's nodes; a SyntaxError when it is not well formed.
duk_ret_t ParseXmlFn(duk_context* ctx) {
  std::string error;
  Node* fragment = ParseXml(DomOf(ctx), Arg(ctx, 0), &error);
  if (!fragment) return duk_syntax_error(ctx, "%s", error.c_str());
  PushNode(ctx, fragment);
  return 1;
}
duk_ret_t ParentOf(duk_context* ctx) {
  PushNode(ctx, NodeArg(ctx, 0)->parent);
  return 1;
}
duk_ret_t ChildrenOf(duk_context* ctx) {
  Node* n = NodeArg(ctx, 0);
  PushElements(ctx, std::vector<Node*>(n->children.begin(), n->children.end()));
  return 1;
}
// sibling(node, which): the next (1) or previous (-1) sibling, the first
// (0) or last (2) child; null for none.
duk_ret_t SiblingOf(duk_context* ctx) {
  Node* n = NodeArg(ctx, 0);
  int32_t step = duk_to_int32(ctx, 1);
  if (step == 0 || step == 2) {
    PushNode(ctx, n->children.empty() ? nullptr : step == 0 ? n->children.front() : n->children.back());
    return 1;
  }
  if (!n->parent) return duk_push_null(ctx), 1;
  const auto& siblings = n->parent->children;
  size_t index = Dom::IndexInParent(n);
  if (step < 0 ? index == 0 : index + 1 >= siblings.size()) return duk_push_null(ctx), 1;
  PushNode(ctx, siblings[step < 0 ? index - 1 : index + 1]);
  return 1;
}
duk_ret_t DataOf(duk_context* ctx) {
  PushString(ctx, NodeArg(ctx, 0)->text);
  return 1;
}
duk_ret_t SetData(duk_context* ctx) {
  NodeArg(ctx, 0)->SetData(Arg(ctx, 1));
  DomOf(ctx).TouchMarked();
  return 0;
}

// Whether `node` is `ancestor` or below it; a node without children holds
// no other, and the walk up a deep tree keeps to the budget.
bool NodeContains(duk_context* ctx, const Node* ancestor, const Node* node) {
  if (ancestor == node) return true;
  if (ancestor->children.empty()) return false;
  for (const Node* n = node; n; n = n->parent) {
    if (n == ancestor) return true;
    StopWhenSpent(ctx);
  }
  return false;
}

bool NamedInDocument(const Node* n) {
  return n->tag == "form" || n->tag == "img" || n->tag == "embed" || n->tag == "object";
}

}  // namespace

bool HoldsNamedInDocument(const Node* root) {
  std::vector<const Node*> pending{root};
  while (!pending.empty()) {
    const Node* n = pending.back();
    pending.pop_back();
    if (n->IsElement() && NamedInDocument(n) && n->Attribute("name")) return true;
    pending.insert(pending.end(), n->children.begin(), n->children.end());
  }
  return false;
}

namespace {

bool MayHoldChildren(const Node* n) {
  return n->kind == Node::Kind::Element || n->kind == Node::Kind::Document || n->kind == Node::Kind::Fragment;
}

// insert(parent, node, before): `node` (a fragment's children) before
// `before`, at the end for null.
duk_ret_t InsertNode(duk_context* ctx) {
  Node* parent = NodeArg(ctx, 0);
  Node* node = NodeArg(ctx, 1);
  Node* before = duk_is_null_or_undefined(ctx, 2) ? nullptr : NodeArg(ctx, 2);
  if (!MayHoldChildren(parent) || node->kind == Node::Kind::Document || NodeContains(ctx, node, parent)) {
    ThrowDom(ctx, "HierarchyRequestError", "the node cannot be inserted there");
  }
  if (before && before->parent != parent) ThrowDom(ctx, "NotFoundError", "the reference node is not a child");
  if (before == node) {
    size_t at = Dom::IndexInParent(node) + 1;
    before = at < parent->children.size() ? parent->children[at] : nullptr;
  }
  std::vector<Node*> moving;
  if (node->kind == Node::Kind::Fragment) {
    moving.assign(node->children.begin(), node->children.end());
  } else {
    moving.push_back(node);
  }
  for (Node* m : moving) {
    Dom::Detach(m);
    size_t index = before ? Dom::IndexInParent(before) : parent->children.size();
    Dom::Insert(parent, index, m);
  }
  DomOf(ctx).TouchMarked();
  SyncNamesUnder(ctx, parent,
                 std::any_of(moving.begin(), moving.end(), [](const Node* m) { return HoldsNamedInDocument(m); }));
  duk_dup(ctx, 1);
  return 1;
}
duk_ret_t RemoveNode(duk_context* ctx) {
  Node* parent = NodeArg(ctx, 0);
  Node* child = NodeArg(ctx, 1);
  if (child->parent != parent) ThrowDom(ctx, "NotFoundError", "the node is not a child");
  Dom::Detach(child);
  DomOf(ctx).TouchMarked();
  SyncNamesUnder(ctx, parent, HoldsNamedInDocument(child));
  duk_dup(ctx, 1);
  return 1;
}
duk_ret_t CloneNodeFn(duk_context* ctx) {
  // The copy's nodes count against the page's cap as they are made.
  PushNode(ctx, CloneNode(DomOf(ctx), NodeArg(ctx, 0), duk_to_boolean(ctx, 1), Spent));
  StopWhenSpent(ctx);
  return 1;
}
// create(type, text[, xml]): an element of tag `text`, or a text, comment or
// fragment node; an XML document's (its tag as written) when `xml`.
duk_ret_t CreateNode(duk_context* ctx) {
  int32_t type = duk_to_int32(ctx, 0);
  std::string text = Arg(ctx, 1);
  Dom& dom = DomOf(ctx);
  Node* node = nullptr;
  if (type == kElementNode) {
    if (text.empty() || text.find_first_of(" \t\n\f\r<>/=\"'") != std::string::npos) {
      ThrowDom(ctx, "InvalidCharacterError", "the name is not valid");
    }
    node = dom.NewElement(text);
  } else {
    if (type == kTextNode) {
      node = dom.NewText(text);
    } else if (type == kCommentNode) {
      node = NewComment(dom, text);
    } else {
      node = NewFragment(dom);
    }
  }
  if (duk_to_boolean(ctx, 2)) {
    node->xml = true;
    if (node->IsElement()) node->tag = text;
  }
  PushNode(ctx, node);
  return 1;
}
duk_ret_t ContainsFn(duk_context* ctx) {
  Node* a = NodeArg(ctx, 0);
  Node* b = NodeAt(ctx, 1);
  duk_push_boolean(ctx, b && NodeContains(ctx, a, b));
  return 1;
}

std::unique_ptr<Selector> SelectorArg(duk_context* ctx, duk_idx_t index) {
  std::unique_ptr<Selector> selector = Selector::Parse(Arg(ctx, index));
  if (!selector) ThrowDom(ctx, "SyntaxError", "the selector is not valid");
  return selector;
}
// select(root, selector, first): the elements below root that match, in
// document order; the first or null when `first`.
duk_ret_t SelectFn(duk_context* ctx) {
  Node* root = NodeArg(ctx, 0);
  std::unique_ptr<Selector> selector = SelectorArg(ctx, 1);
  bool first = duk_to_boolean(ctx, 2);
  std::vector<Node*> found;
  NodeTree tree(Spent);
  for (Node* n : DomOf(ctx).Elements(root)) {
    StopWhenSpent(ctx);
    if (!selector->Matches(tree, n)) continue;
    found.push_back(n);
    if (first) break;
  }
  StopWhenSpent(ctx);
  if (first) {
    PushNode(ctx, found.empty() ? nullptr : found.front());
  } else {
    PushElements(ctx, found);
  }
  return 1;
}
duk_ret_t MatchesFn(duk_context* ctx) {
  Node* n = NodeArg(ctx, 0);
  std::unique_ptr<Selector> selector = SelectorArg(ctx, 1);
  NodeTree tree(Spent);
  bool matches = n->IsElement() && selector->Matches(tree, n);
  StopWhenSpent(ctx);
  duk_push_boolean(ctx, matches);
  return 1;
}
// byClass(root, names): the elements below root that have every class named.
duk_ret_t ByClassFn(duk_context* ctx) {
  Node* root = NodeArg(ctx, 0);
  std::vector<std::string> wanted = ClassTokens(Arg(ctx, 1));
  std::vector<Node*> found;
  if (!wanted.empty()) {
    for (Node* n : DomOf(ctx).Elements(root)) {
      StopWhenSpent(ctx);
      const std::string* cls = n->Attribute("class");
      if (!cls) continue;
      std::vector<std::string> tokens = ClassTokens(*cls);
      if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return std::find(tokens.begin(), tokens.end(), w) != tokens.end();
          })) {
        found.push_back(n);
      }
    }
  }
  PushElements(ctx, found);
  return 1;
}
// byAttribute(root, name, value): the elements below root whose attribute has the value.
duk_ret_t ByAttributeFn(duk_context* ctx) {
  Node* root = NodeArg(ctx, 0);
  std::string name = Arg(ctx, 1);
  std::string value = Arg(ctx, 2);
  std::vector<Node*> found;
  for (Node* n : DomOf(ctx).Elements(root)) {
    StopWhenSpent(ctx);
    const std::string* v = n->Attribute(name);
    if (v && *v == value) found.push_back(n);
  }
  PushElements(ctx, found);
  return 1;
}
// [[first, second], ...]
void PushPairs(duk_context* ctx, const std::vector<std::pair<std::string, std::string>>& pairs) {
  duk_idx_t array = duk_push_array(ctx);
  duk_uarridx_t i = 0;
  for (const auto& [first, second] : pairs) {
    StopWhenSpent(ctx);
    duk_idx_t pair = duk_push_array(ctx);
    PushString(ctx, first);
    duk_put_prop_index(ctx, pair, 0);
    PushString(ctx, second);
    duk_put_prop_index(ctx, pair, 1);
    duk_put_prop_index(ctx, array, i++);
  }
}
duk_ret_t AttributesOf(duk_context* ctx) {
  PushPairs(ctx, NodeArg(ctx, 0)->attributes);
  return 1;
}
// box(node): [shown, x, y, width, height, clientWidth, clientHeight,
// clientLeft, clientTop].
duk_ret_t BoxFn(duk_context* ctx) {
  LaidOutBox box = SiteOf(ctx).BoxOf(NodeArg(ctx, 0));
  duk_idx_t array = duk_push_array(ctx);
  const int32_t values[] = {box.shown,  box.x,           box.y,          box.width,    box.height,
                            box.clientWidth, box.clientHeight, box.clientLeft, box.clientTop};
  for (duk_uarridx_t i = 0; i < std::size(values); ++i) {
    duk_push_int(ctx, values[i]);
    duk_put_prop_index(ctx, array, i);
  }
  return 1;
}
duk_ret_t StyleFn(duk_context* ctx) {
  PushString(ctx, SiteOf(ctx).LaidOutStyle(NodeArg(ctx, 0), Lower(Arg(ctx, 1))));
  return 1;
}
// sheetText(link): the text of the sheet a link element brought, or null.
duk_ret_t SheetTextFn(duk_context* ctx) {
  std::string text;
  if (SiteOf(ctx).LinkedStyleSheet(NodeArg(ctx, 0), &text)) {
    PushString(ctx, text);
  } else {
    duk_push_null(ctx);
  }
  return 1;
}
// The CSS reader's answers (document/CssSyntax.h), so that style objects
// and sheets read CSS text as the rest of the engine does.
// styleDeclarations(text): [[name, value], ...], the last of each name.
duk_ret_t StyleDeclarationsFn(duk_context* ctx) {
  PushPairs(ctx, StyleDeclarations(Arg(ctx, 0)));
  return 1;
}
// styleText(text): the declarations written back.
duk_ret_t StyleTextFn(duk_context* ctx) {
  PushString(ctx, StyleText(Arg(ctx, 0)));
  return 1;
}
// styleProperty(text, name); setStyleProperty(text, name, value): the new text.
duk_ret_t StylePropertyFn(duk_context* ctx) {
  PushString(ctx, StyleProperty(Arg(ctx, 0), Arg(ctx, 1)));
  return 1;
}
duk_ret_t SetStylePropertyFn(duk_context* ctx) {
  PushString(ctx, SetStyleProperty(Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2)));
  return 1;
}
// cssItems(text): the rules and statements at the text's top level, without
// comments, as [[prelude, block or null, at-keyword or '', the prelude after
// it], ...].
duk_ret_t CssItemsFn(duk_context* ctx) {
  const std::string text = WithoutCssComments(Arg(ctx, 0));
  const std::vector<CssItem> items = ReadCssItems(text);
  duk_idx_t array = duk_push_array(ctx);
  duk_uarridx_t i = 0;
  for (const CssItem& item : items) {
    StopWhenSpent(ctx);
    const std::string_view prelude(text.data() + item.start, item.preludeEnd - item.start);
    CssTokenizer tokens(prelude);
    const CssToken first = tokens.Next();
    const bool at = first.kind == CssTokenKind::AtKeyword;
    const std::string parts[] = {std::string(prelude), at ? Lower(CssTokenValue(prelude, first)) : std::string(),
                                 at ? std::string(prelude.substr(first.end())) : std::string()};
    duk_idx_t entry = duk_push_array(ctx);
    PushString(ctx, parts[0]);
    duk_put_prop_index(ctx, entry, 0);
    if (item.block) {
      PushString(ctx, text.substr(item.blockStart, item.blockEnd - item.blockStart));
    } else {
      duk_push_null(ctx);
    }
    duk_put_prop_index(ctx, entry, 1);
    PushString(ctx, parts[1]);
    duk_put_prop_index(ctx, entry, 2);
    PushString(ctx, parts[2]);
    duk_put_prop_index(ctx, entry, 3);
    duk_put_prop_index(ctx, array, i++);
  }
  return 1;
}
// cssReference(text): the address of the url() or string it starts with.
duk_ret_t CssReferenceFn(duk_context* ctx) {
  PushString(ctx, CssReferenceAddress(Arg(ctx, 0)));
  return 1;
}
// cssList(text): the parts of a comma-separated list, trimmed.
duk_ret_t CssListFn(duk_context* ctx) {
  const std::vector<std::string> parts = SplitCssList(Arg(ctx, 0), ',');
  duk_idx_t array = duk_push_array(ctx);
  for (duk_uarridx_t i = 0; i < parts.size(); ++i) {
    PushString(ctx, parts[i]);
    duk_put_prop_index(ctx, array, i);
  }
  return 1;
}
// view(): [width, height, scrollX, scrollY].
duk_ret_t ViewFn(duk_context* ctx) {
  int32_t values[4] = {};
  SiteOf(ctx).View(&values[0], &values[1], &values[2], &values[3]);
  duk_push_array(ctx);
  for (duk_uarridx_t i = 0; i < 4; ++i) {
    duk_push_int(ctx, values[i]);
    duk_put_prop_index(ctx, -2, i);
  }
  return 1;
}
duk_ret_t NowFn(duk_context* ctx) {
  duk_push_number(ctx, GetTickCount());
  return 1;
}
// version(): changes whenever the document does.
duk_ret_t VersionFn(duk_context* ctx) {
  duk_push_uint(ctx, DomOf(ctx).version());
  return 1;
}
duk_ret_t TouchFn(duk_context* ctx) {
  DomOf(ctx).Touch();
  return 0;
}
duk_ret_t FragmentFn(duk_context* ctx) {
  SiteOf(ctx).SetFragment(Arg(ctx, 0));
  CheckBudget(ctx, true);
  return 0;
}
duk_ret_t TitleChangedFn(duk_context* ctx) {
  SiteOf(ctx).TitleChanged();
  return 0;
}
duk_ret_t UrlFn(duk_context* ctx) {
  PushString(ctx, SiteOf(ctx).CurrentUrl());
  return 1;
}
duk_ret_t QuirksFn(duk_context* ctx) {
  duk_push_boolean(ctx, DomOf(ctx).quirks());
  return 1;
}

// inline(node, code, event): the node's inline handler text run with
// `this` the node; its value.
duk_ret_t InlineFn(duk_context* ctx) {
  NodeArg(ctx, 0);
  std::string wrapped = "(function(event){" + Arg(ctx, 1) + "\n})";
  duk_push_lstring(ctx, wrapped.data(), wrapped.size());
  duk_push_string(ctx, "handler");
  duk_compile(ctx, DUK_COMPILE_EVAL);
  duk_call(ctx, 0);
  duk_dup(ctx, 0);
  duk_dup(ctx, 2);
  duk_call_method(ctx, 1);
  return 1;
}
// report(error): an error a listener threw goes to the site, and the
// dispatch goes on; past the budget it goes on unwinding.
duk_ret_t ReportFn(duk_context* ctx) {
  if (ScriptBudgetSpentInBuiltIn()) {
    duk_dup(ctx, 0);
    return duk_throw(ctx);
  }
  duk_dup(ctx, 0);
  ScriptError error = ErrorAt(ctx);
  ContextOf(ctx).host->ReportUncaught(error);
  return 0;
}

// Pushes the prelude's function kept in the stash under `name`.
void PushStashedFunction(duk_context* ctx, const char* name) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, name);
  duk_remove(ctx, -2);
}

// The parsing script's element and where its next write goes, in the stash.
Node* StashedNode(duk_context* ctx, const char* key) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  auto* node = static_cast<Node*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return node;
}
void StashNode(duk_context* ctx, const char* key, Node* node) {
  duk_push_global_stash(ctx);
  duk_push_pointer(ctx, node);
  duk_put_prop_string(ctx, -2, key);
  duk_pop(ctx);
}
constexpr const char* kWriteCursor = DUK_HIDDEN_SYMBOL("writeCursor");
constexpr const char* kWriteScript = DUK_HIDDEN_SYMBOL("writeScript");
// Scripts written by scripts written by ... run as they are written this
// deep at most; deeper ones wait for the parser, as external ones do.
constexpr size_t kMaxWriteDepth = 16;
// A document written anew holds this much markup at most: the rest is left out.
constexpr size_t kMaxOpenedWrites = size_t{8} << 20;

// A script's writes parse as one text, as a browser's parser reads them:
// "<p>" and "</p>" written apart make one paragraph, text written in pieces
// one text node. Each write is parsed at once, so that the script sees it;
// when the script ends, what its writes made is parsed again as a whole,
// unless the script moved it or scripts in it ran. The nodes the writes
// made, in order, when they still stand after the script; otherwise none.
std::vector<Node*> JoinWrites(duk_context* ctx, Dom& dom) {
  Node* script = StashedNode(ctx, kWriteScript);
  Node* cursor = StashedNode(ctx, kWriteCursor);
  Context& context = ContextOf(ctx);
  std::vector<Node*> written;
  if (script && cursor && cursor != script && script->parent && cursor->parent == script->parent) {
    Node* parent = script->parent;
    const size_t first = Dom::IndexInParent(script) + 1;
    const size_t last = Dom::IndexInParent(cursor);
    // Scripts that ran as they were written may have written more.
    if (last >= first && (context.ranWritten || last - first + 1 == context.writtenNodes)) {
      written.assign(parent->children.begin() + static_cast<std::ptrdiff_t>(first),
                     parent->children.begin() + static_cast<std::ptrdiff_t>(last + 1));
      try {
        if (!context.ranWritten && context.writes > 1) {
          std::vector<Node*> nodes = dom.ParseFragment(context.written, parent);
          for (Node* n : written) Dom::Detach(n);
          Dom::InsertAll(parent, first, nodes);
          written = std::move(nodes);
          dom.TouchMarked();
        }
      } catch (const std::bad_alloc&) {
        // Over the page's memory: what each write made stays.
      }
    }
  }
  StashNode(ctx, kWriteScript, nullptr);
  context.written.clear();
  context.writes = 0;
  context.writtenNodes = 0;
  context.writtenExternal = context.ranWritten = false;
  return written;
}

// Runs a script as it is written, inside the write: its own writes go
// after it, before the rest of its writer's. Its error is reported, and
// its writer goes on, unless the run's budget is spent.
void RunWritten(duk_context* ctx, Node* script) {
  Context& context = ContextOf(ctx);
  const std::string text = TextContent(script);
  duk_push_lstring(ctx, text.data(), text.size());
  // The writer's writes, kept while the script writes its own.
  Node* writer = StashedNode(ctx, kWriteScript);
  Node* cursor = StashedNode(ctx, kWriteCursor);
  std::string written = std::move(context.written);
  const size_t writes = context.writes, nodes = context.writtenNodes;
  context.written.clear();
  context.writes = context.writtenNodes = 0;
  context.ranWritten = false;
  StashNode(ctx, kWriteScript, script);
  StashNode(ctx, kWriteCursor, script);
  ++context.writeDepth;
  duk_push_string(ctx, "page");
  duk_int_t rc = duk_pcompile(ctx, DUK_COMPILE_EVAL);
  if (rc == DUK_EXEC_SUCCESS) rc = duk_pcall(ctx, 0);
  --context.writeDepth;
  // An external script it wrote holds back the rest of its writer's too.
  const bool external = context.writtenExternal;
  std::vector<Node*> made = JoinWrites(ctx, *context.dom);
  StashNode(ctx, kWriteScript, writer);
  StashNode(ctx, kWriteCursor, cursor == script && !made.empty() ? made.back() : cursor);
  context.written = std::move(written);
  context.writes = writes;
  context.writtenNodes = nodes;
  context.ranWritten = true;
  context.writtenExternal = external;
  if (rc != DUK_EXEC_SUCCESS) {
    if (Spent()) (void)duk_throw(ctx);
    ScriptError error = ErrorAt(ctx);
    context.host->ReportUncaught(error);
  }
  duk_pop(ctx);
}

// Runs the inline scripts among `nodes` (just written) in document order,
// as a parser reading the write does, but the first `skip` (they ran) and
// the last `hold` (not whole yet); from an external one on they wait for
// the parser, which reaches them once the parsing script has ended.
// Answers how many there are.
size_t RunWrittenScripts(duk_context* ctx, const std::vector<Node*>& nodes, size_t skip = 0, size_t hold = 0) {
  Context& context = ContextOf(ctx);
  std::vector<Node*> scripts;
  auto collect = [&](const Node* n) {
    if (IsRunnableScript(n)) scripts.push_back(const_cast<Node*>(n));
    return false;
  };
  for (Node* n : nodes) {
    if (n->IsElement() && !collect(n)) context.dom->FindElement(collect, n);
  }
  const size_t count = scripts.size();
  for (size_t i = skip; i + hold < count; ++i) {
    Node* script = scripts[i];
    if (context.writtenExternal) break;
    if (script->Attribute("src") || context.writeDepth >= kMaxWriteDepth) {
      context.writtenExternal = true;
      break;
    }
    if (context.started.insert(script).second) RunWritten(ctx, script);
  }
  return count;
}

// A write into the document opened anew (opened by it when it was not):
// the document shows all that was written so far; each inline script runs
// once, when it is written whole, seeing what was written before it.
void WriteOpened(duk_context* ctx, const std::string& html) {
  Context& context = ContextOf(ctx);
  if (!context.opened) {
    context.opened = true;
    context.openedWrites.clear();
    context.openedScripts = 0;
  }
  Dom& dom = DomOf(ctx);
  // Up to each script's end, then the rest.
  const std::string lower = Lower(html);
  for (size_t from = 0; from < html.size();) {
    size_t end = lower.find("</script", from);
    end = end == std::string::npos ? html.size() : std::min(html.size(), lower.find('>', end) + 1);
    if (end == 0) end = html.size();  // an end tag that never closes
    const size_t room = kMaxOpenedWrites - std::min(kMaxOpenedWrites, context.openedWrites.size());
    context.openedWrites.append(html, from, std::min(end - from, room));
    from = end;
    Node* root = dom.DocumentElement();
    if (!root) return;
    std::vector<Node*> nodes = dom.ParseDocumentContent(context.openedWrites);
    Dom::DetachChildren(root);
    Dom::InsertAll(root, 0, nodes);
    dom.TouchMarked();
    // A script whose end is not written yet waits for the write that ends it.
    const std::string written = Lower(context.openedWrites);
    const size_t open = written.rfind("<script"), close = written.rfind("</script");
    const bool unended = open != std::string::npos && (close == std::string::npos || close < open);
    const size_t ran = context.openedScripts;
    const size_t scripts = RunWrittenScripts(ctx, nodes, ran, unended ? 1 : 0);
    context.openedScripts = std::max(ran, unended && scripts > 0 ? scripts - 1 : scripts);
    context.writtenExternal = false;
  }
}

// write(html): while a page's script runs, after what it wrote before
// (after the script first), its inline scripts run at once; later, in
// place of the body's content.
duk_ret_t WriteFn(duk_context* ctx) {
  Dom& dom = DomOf(ctx);
  Node* cursor = StashedNode(ctx, kWriteCursor);
  if (!cursor || !cursor->parent) {
    WriteOpened(ctx, Arg(ctx, 0, kMaxOpenedWrites));
    return 0;
  }
  std::string html = Arg(ctx, 0);
  std::vector<Node*> nodes = dom.ParseFragment(html, cursor->parent);
  for (Node* n : nodes) {
    Dom::Insert(cursor->parent, Dom::IndexInParent(cursor) + 1, n);
    cursor = n;
  }
  StashNode(ctx, kWriteCursor, cursor);
  Context& context = ContextOf(ctx);
  context.written += html;
  ++context.writes;
  context.writtenNodes += nodes.size();
  dom.TouchMarked();
  RunWrittenScripts(ctx, nodes);
  return 0;
}

// open(): after the page's parse, starts the document anew (as a write
// then does by itself); what the writes until close() wrote is its markup.
duk_ret_t OpenFn(duk_context* ctx) {
  Context& context = ContextOf(ctx);
  if (StashedNode(ctx, kWriteCursor)) return 0;
  context.opened = true;
  context.openedWrites.clear();
  context.openedScripts = 0;
  return 0;
}

// close(): true when the document was open (its load follows).
duk_ret_t CloseFn(duk_context* ctx) {
  Context& context = ContextOf(ctx);
  if (!context.opened) return 0;
  context.opened = false;
  context.openedWrites.clear();
  duk_push_true(ctx);
  return 1;
}

// The document written anew loaded: its frame's element hears of it.
duk_ret_t ClosedFn(duk_context* ctx) {
  SiteOf(ctx).DocumentClosed();
  return 0;
}

struct Native {
  const char* name;
  duk_c_function fn;
  duk_idx_t args;
};
const Native kNatives[] = {
    {"type", TypeOf, 1},           {"name", NameOf, 1},
    {"parent", ParentOf, 1},       {"children", ChildrenOf, 1},
    {"sibling", SiblingOf, 2},     {"data", DataOf, 1},
    {"setData", SetData, 2},       {"insert", InsertNode, 3},
    {"remove", RemoveNode, 2},     {"clone", CloneNodeFn, 2},
    {"create", CreateNode, 3},     {"contains", ContainsFn, 2},
    {"select", SelectFn, 3},       {"matches", MatchesFn, 2},
    {"byClass", ByClassFn, 2},     {"byAttribute", ByAttributeFn, 3},
    {"attributes", AttributesOf, 1}, {"box", BoxFn, 1},
    {"style", StyleFn, 2},         {"view", ViewFn, 0},           {"sheetText", SheetTextFn, 1},
    {"now", NowFn, 0},             {"touch", TouchFn, 0},         {"version", VersionFn, 0},
    {"fragment", FragmentFn, 1},   {"titleChanged", TitleChangedFn, 0},
    {"url", UrlFn, 0},             {"inline", InlineFn, 3},       {"quirks", QuirksFn, 0},
    {"report", ReportFn, 1},       {"write", WriteFn, 1},
    {"open", OpenFn, 0},           {"close", CloseFn, 0},         {"closed", ClosedFn, 0},
    {"isNode", IsNodeFn, 1},       {"own", OwnFn, 1},
    {"xml", XmlFn, 1},             {"parseXml", ParseXmlFn, 1},
    {"value", ValueOf, 1},         {"setValue", SetValueFn, 2},   {"checkedness", CheckednessFn, 2},
    {"storage", StorageFn, 4},
    {"styleDeclarations", StyleDeclarationsFn, 1}, {"styleText", StyleTextFn, 1},
    {"styleProperty", StylePropertyFn, 2}, {"setStyleProperty", SetStylePropertyFn, 3},
    {"cssItems", CssItemsFn, 1},   {"cssList", CssListFn, 1},     {"cssReference", CssReferenceFn, 1},
};

}  // namespace

namespace {

// At most this many names of each kind are made: past them a page's names
// cost it nothing more.
constexpr size_t kMaxNamedProperties = 4096;

// Makes `names` (the first element of each) own properties of the object
// at `target`, neither enumerable nor in place of the script's own; those
// made before and no longer named go. `made` is the stash's record of what
// was made (name: the element's object), so a property the script set since
// is the script's.
void PutNamed(duk_context* ctx, duk_idx_t target, const char* made,
              const std::vector<std::pair<std::string, Node*>>& names) {
  target = duk_normalize_index(ctx, target);
  PushStashObject(ctx, made);
  const duk_idx_t record = duk_get_top_index(ctx);
  std::unordered_set<std::string> wanted;
  for (const auto& [name, node] : names) wanted.insert(name);
  // Gone or taken over: forgotten, and gone from the target when still as made.
  std::vector<std::string> old;
  duk_enum(ctx, record, DUK_ENUM_OWN_PROPERTIES_ONLY);
  while (duk_next(ctx, -1, 0)) {
    old.push_back(duk_get_string(ctx, -1));
    duk_pop(ctx);
  }
  duk_pop(ctx);
  for (const std::string& name : old) {
    duk_get_prop_lstring(ctx, record, name.data(), name.size());
    duk_get_prop_lstring(ctx, target, name.data(), name.size());
    const bool asMade = duk_strict_equals(ctx, -1, -2);
    duk_pop_2(ctx);
    if (asMade && wanted.count(name)) continue;
    if (asMade) duk_del_prop_lstring(ctx, target, name.data(), name.size());
    duk_del_prop_lstring(ctx, record, name.data(), name.size());
  }
  for (const auto& [name, node] : names) {
    if (duk_has_prop_lstring(ctx, record, name.data(), name.size())) {
      // Still named, perhaps by another element now.
      duk_get_prop_lstring(ctx, record, name.data(), name.size());
      PushNode(ctx, node);
      const bool same = duk_strict_equals(ctx, -1, -2);
      duk_pop_2(ctx);
      if (same) continue;
    } else if (duk_has_prop_lstring(ctx, target, name.data(), name.size())) {
      continue;  // the script's own, or the object's
    }
    duk_push_lstring(ctx, name.data(), name.size());
    PushNode(ctx, node);
    duk_def_prop(ctx, target, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                                  DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_FORCE);
    PushNode(ctx, node);
    duk_put_prop_lstring(ctx, record, name.data(), name.size());
  }
  duk_pop(ctx);
}

}  // namespace

void SyncNamesUnder(duk_context* ctx, const Node* parent, bool named) {
  if (named && NodeContains(ctx, DomOf(ctx).root(), parent)) SyncNamedProperties(ctx);
}

void SyncNamedProperties(duk_context* ctx) {
  Context& context = ContextOf(ctx);
  Dom& dom = *context.dom;
  if (context.namedVersion == dom.version()) return;
  context.namedVersion = dom.version();
  std::vector<std::pair<std::string, Node*>> inDocument, inWindow;
  std::unordered_set<std::string> documentNames, windowNames;
  auto add = [](std::vector<std::pair<std::string, Node*>>& names, std::unordered_set<std::string>& seen,
                const std::string* name, Node* n) {
    if (name && !name->empty() && names.size() < kMaxNamedProperties && seen.insert(*name).second) {
      names.emplace_back(*name, n);
    }
  };
  dom.FindElement([&](const Node* found) {
    Node* n = const_cast<Node*>(found);
    const std::string* name = NamedInDocument(n) ? n->Attribute("name") : nullptr;
    add(inDocument, documentNames, name, n);
    add(inWindow, windowNames, n->Attribute("id"), n);
    add(inWindow, windowNames, name, n);
    return false;
  });
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, "document");
  PutNamed(ctx, -1, DUK_HIDDEN_SYMBOL("namedDocument"), inDocument);
  duk_pop(ctx);
  PutNamed(ctx, -1, DUK_HIDDEN_SYMBOL("namedWindow"), inWindow);
  duk_pop(ctx);
}

void InstallDom(duk_context* ctx) {
  // Prototypes: other nodes take the node prototype, elements one of their
  // own above it.
  duk_push_global_stash(ctx);
  duk_idx_t stash = duk_get_top_index(ctx);
  duk_push_object(ctx);
  duk_put_prop_string(ctx, stash, DUK_HIDDEN_SYMBOL("nodeProto"));
  // The document object is the document node's.
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, "document");
  duk_push_pointer(ctx, DomOf(ctx).root());
  duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("node"));
  char key[32];
  std::snprintf(key, sizeof key, "n%p", static_cast<void*>(DomOf(ctx).root()));
  duk_get_prop_string(ctx, stash, DUK_HIDDEN_SYMBOL("nodes"));
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, key);
  duk_pop_3(ctx);

  static CompiledOnce prelude;
  PushCompiledOnce(ctx, kDomPrelude, prelude);
  duk_get_prop_string(ctx, stash, DUK_HIDDEN_SYMBOL("nodeProto"));
  duk_get_prop_string(ctx, stash, DUK_HIDDEN_SYMBOL("elementProto"));
  duk_idx_t natives = duk_push_object(ctx);
  for (const Native& n : kNatives) DefineMethod(ctx, natives, n.name, n.fn, n.args);
  ScriptRequests::Install(ctx, natives);
  const std::pair<const char*, double> limits[] = {{"maxTimers", kMaxPageTimers},
                                                   {"maxTimerRuns", kMaxTimerRuns},
                                                   {"timerWindow", kTimerWindowMs},
                                                   {"minInterval", kMinTimerIntervalMs}};
  for (const auto& [name, value] : limits) {
    duk_push_number(ctx, value);
    duk_put_prop_string(ctx, natives, name);
  }
  duk_dup(ctx, stash);
  // The prelude puts what the engine calls (dispatch, timers) into the stash.
  duk_call(ctx, 4);
  duk_pop_2(ctx);
}

void ScriptHost::SetParsingScript(Node* script) {
  JoinWrites(ctx_, dom_);
  StashNode(ctx_, kWriteScript, script);
  StashNode(ctx_, kWriteCursor, script);
  if (script) ContextOf(ctx_).started.insert(script);
}

bool ScriptHost::Started(const Node* script) const { return ContextOf(ctx_).started.count(script) > 0; }

std::vector<Node*> ScriptHost::EndParsingScript() {
  std::vector<Node*> written = JoinWrites(ctx_, dom_);
  StashNode(ctx_, kWriteCursor, nullptr);
  return written;
}

bool ScriptHost::DispatchEvent(Node* node, const std::string& type, bool bubbles, bool* cancel) {
  ScriptValue value;
  bool ok = RunWithinBudget(
      [&](duk_context* ctx) {
        PushStashedFunction(ctx, "fire");
        PushNode(ctx, node);
        PushString(ctx, type);
        duk_push_boolean(ctx, bubbles);
        duk_call(ctx, 3);
      },
      &value);
  if (cancel) *cancel = ok && value.kind == ScriptValue::Kind::Bool && !value.boolean;
  return ok;
}

void ScriptHost::RunTimers() {
  if (!TimersWait()) RunTimerPass(0);
}

void ScriptHost::Pump() {
  if (!TimersWait()) PollRequests();
  RunTimers();
}

void ScriptHost::ContentLoaded() {
  ScriptValue mark;
  RunWithinBudget(
      [](duk_context* ctx) {
        PushStashedFunction(ctx, "nextTimer");
        duk_call(ctx, 0);
      },
      &mark);
  DispatchEvent(nullptr, "DOMContentLoaded", true, nullptr);
  // Timers the page's scripts set before wait for the host's pumps.
  if (mark.kind == ScriptValue::Kind::Number) RunTimerPass(mark.number);
}

void ScriptHost::RunTimerPass(double since) {
  const DWORD start = GetTickCount();
  OneBudget one(*this);
  for (size_t i = 0; i < kMaxTimersPerPump; ++i) {
    ScriptValue ran;
    bool ok = RunWithinBudget(
        [&](duk_context* ctx) {
          PushStashedFunction(ctx, "runTimer");
          duk_push_number(ctx, GetTickCount());
          duk_push_boolean(ctx, i == 0);  // timers set from now on wait for the next pump
          duk_push_number(ctx, since);
          duk_call(ctx, 3);
        },
        &ran);
    if (ok && !ran.boolean) break;
    if (GetTickCount() - start >= static_cast<DWORD>(ScriptBudget().count())) break;
  }
}

}  // namespace platform::browser
