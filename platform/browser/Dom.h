#pragma once
// Internal to the browser engine: the page's own document tree. Pages and
// fragments are parsed by libgumbo into these nodes; scripts and queries work
// on them, and the layout is rebuilt from their serialisation.
//
// Texts are UTF-8. Nodes are owned by their Dom and live as long as it does,
// also after they are taken out of the tree (scripts may still hold them).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::browser {

// Elements deeper than this in a page's markup become children of the
// element at this depth, as in browsers' parsers; the layout is given no
// deeper tree either, whatever the page's scripts build.
inline constexpr size_t kMaxTreeDepth = 512;
// A tag's attributes past this many are dropped by the parser, and the
// layout is given no more of an element's, whatever its scripts set: the
// parsers compare each attribute of a tag with every one before it.
inline constexpr size_t kMaxAttributes = 1024;
// Table cells' spans as the layout is given them (HTML's limits): colspan
// 1..1000, rowspan 0..65534, with 0 spanning to the end of the row group.
inline constexpr int32_t kMaxColspan = 1000;
inline constexpr int32_t kMaxRowspan = 65534;
// The layout takes about a second and a gigabyte for each few hundred
// thousand elements and words it is given: it is given a page's first ones
// (elements, comments and words of text) up to this many, which a script
// setting a few megabytes of markup would pass.
inline constexpr size_t kMaxLaidOutItems = 150000;

struct Node {
  enum class Kind { Document, Element, Text, Comment, Fragment };
  Kind kind = Kind::Element;
  std::string tag;   // lower case, elements only
  std::string text;  // text and comment nodes
  std::vector<std::pair<std::string, std::string>> attributes;
  Node* parent = nullptr;
  std::vector<Node*> children;

  bool IsElement() const { return kind == Kind::Element; }
  // Null when the attribute is absent.
  const std::string* Attribute(const std::string& name) const;
  void SetAttribute(const std::string& name, const std::string& value);
  void RemoveAttribute(const std::string& name);
};

class Dom {
 public:
  // Parses a whole page; the result always has html, head and body.
  static std::unique_ptr<Dom> Parse(const std::string& html);

  Node* root() const { return root_; }
  Node* DocumentElement() const;  // <html>
  Node* Body() const;
  Node* Head() const;
  // The title element's text, its ASCII whitespace stripped and collapsed.
  std::string Title() const;

  // Parses `html` as the content of a body and returns the new, unattached nodes.
  std::vector<Node*> ParseFragment(const std::string& html);
  Node* NewElement(const std::string& tag);
  Node* NewText(const std::string& text);

  // Elements below `from` in document order (pre-order), `from` excluded.
  std::vector<Node*> Elements(const Node* from = nullptr) const;
  // The first element in document order that `match` accepts; null for none.
  Node* FindElement(const std::function<bool(const Node*)>& match) const;
  Node* ElementById(const std::string& id) const;

  // Tree changes; `child` is detached first when it has a parent.
  static void Insert(Node* parent, size_t index, Node* child);
  static void Detach(Node* node);
  static size_t IndexInParent(const Node* node);

  // Bumped by every change, so the layout knows when to rebuild.
  unsigned version() const { return version_; }
  void Touch() { ++version_; }

 private:
  // Calls `visit` on the elements below `from` (null: the document) in
  // document order until it answers true.
  void VisitElements(const Node* from, const std::function<bool(Node*)>& visit) const;
  Node* Adopt(std::unique_ptr<Node> node);
  // The node for a parsed one (null for a kind we keep no node of), without children.
  Node* NewNode(const void* gumboNode);
  // Converts the parsed subtree, appended to `parent` when given; its root.
  Node* Convert(const void* gumboNode, Node* parent);

  std::vector<std::unique_ptr<Node>> nodes_;
  Node* root_ = nullptr;
  unsigned version_ = 0;
};

// HTML serialisation: the node with its tags (outer) or its children only.
// `extra` may add attribute text (" name=\"value\"") to each element written.
// An element that would be written below `maxDepth` open elements and has
// elements in it is written empty there, its content after it; one with
// only text in it is written whole. A serialisation so bounded is the
// layout's: it also writes at most kMaxAttributes of an element's
// attributes, table cells' spans clamped, and no more than
// kMaxLaidOutItems elements, comments and words.
std::string Serialize(const Node* node, bool outer,
                      const std::function<std::string(const Node*)>& extra = nullptr,
                      size_t maxDepth = SIZE_MAX);
// The rendered text of a node: its text content without scripts and styles,
// <br> as a line end.
std::string InnerText(const Node* node);
std::string TextContent(const Node* node);
// Replaces the children of `node` by one text node.
void SetText(Dom& dom, Node* node, const std::string& text);

// Value of one property in a style attribute text ("color: red; overflow-x: hidden").
std::string StyleProperty(const std::string& style, const std::string& property);
std::string SetStyleProperty(const std::string& style, const std::string& property, const std::string& value);

}  // namespace platform::browser

namespace platform::browser {
// Parses `html` and puts it at `where` ("beforebegin", "afterbegin",
// "beforeend", "afterend", any case) of `node`. False for another position,
// or outside positions of a node without a parent.
bool InsertAdjacentHtml(Dom& dom, Node* node, const std::string& where, const std::string& html);
// Replaces the children of `node` by the parsed `html`.
void SetInnerHtml(Dom& dom, Node* node, const std::string& html);
}  // namespace platform::browser
