#pragma once
// Internal to the browser engine: the page's own document tree. Pages and
// fragments are parsed by libgumbo into these nodes; scripts and queries work
// on them, and the layout is rebuilt from their serialisation.
//
// Texts are UTF-8. Nodes are owned by their Dom and live as long as it does,
// also after they are taken out of the tree (scripts may still hold them).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::browser {

// Elements deeper than this in a page's markup become children of the
// element at this depth, as in browsers' parsers.
inline constexpr size_t kMaxTreeDepth = 512;
// A tag's attributes past this many are dropped by the parser: the parsers
// compare each attribute of a tag with every one before it.
inline constexpr size_t kMaxAttributes = 1024;
// Table cells' spans as HTML reads them: colspan 1..1000, rowspan
// 0..65534, with 0 spanning to the end of the row group.
inline constexpr int32_t kMaxColspan = 1000;
inline constexpr int32_t kMaxRowspan = 65534;

// What a page's document and scripts hold, against one cap: its nodes,
// their texts and attribute values, and its script heap (which has a cap of
// its own inside this one).
inline constexpr size_t kPageMemoryLimitBytes = size_t{512} << 20;
// Test seam: the cap of the pages parsed from now on.
void SetPageMemoryLimit(size_t bytes);

// A change the page's memory cap refuses. Thrown by the Dom's changes; the
// page's scripts see it as an allocation failure.
struct PageMemoryExceeded : std::bad_alloc {
  const char* what() const noexcept override { return "alloc failed"; }
};

// A parse the document's work check stopped (a script's time is up); like a
// refused change, it leaves the document as it was.
struct ParseStopped : std::bad_alloc {
  const char* what() const noexcept override { return "execution timeout"; }
};

class PageMemory {
 public:
  // False, taking nothing, when `bytes` more would pass the cap.
  bool TryTake(size_t bytes);
  // Throws PageMemoryExceeded instead.
  void Take(size_t bytes);
  // Counts `bytes` even past the cap: for the engine's own bounded setup,
  // which must not fail half made.
  void TakeAnyway(size_t bytes);
  void Give(size_t bytes);
  size_t used() const { return used_; }
  size_t limit() const { return limit_; }
  // A frame's document draws from its parent page's account too: what it
  // holds and takes from now on counts against both caps (and so against
  // its top page's), and goes back to them when it is gone. Throws
  // PageMemoryExceeded, changing nothing, when the parent's cannot take
  // what it holds.
  void DrawFrom(PageMemory& parent);

 private:
  size_t used_ = 0;
  size_t limit_;
  PageMemory* parent_ = nullptr;

 public:
  PageMemory();
  ~PageMemory();
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
};

struct Node;

// A node's children. Reads as a vector of them; a child knows its place, so
// that finding it, and taking it from either end, costs the same in a list of
// a million as in a list of two. Changes go through the Dom's tree changes.
class ChildList {
 public:
  using iterator = Node* const*;
  using const_iterator = iterator;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = reverse_iterator;
  using value_type = Node*;

  iterator begin() const { return items_.data() + first_; }
  iterator end() const { return items_.data() + items_.size(); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }
  size_t size() const { return items_.size() - first_; }
  bool empty() const { return size() == 0; }
  Node* operator[](size_t index) const { return items_[first_ + index]; }
  Node* front() const { return items_[first_]; }
  Node* back() const { return items_.back(); }

  // The child's index; the child must be in this list.
  size_t IndexOf(const Node* child) const;
  void Insert(size_t index, Node* child);
  // `children` in order at `index`, at the cost of one insertion.
  void Insert(size_t index, const std::vector<Node*>& children);
  void Erase(size_t index);
  // Empties the list; the children it held, in order.
  std::vector<Node*> TakeAll();

 private:
  // Places items_[from, to) know.
  void Renumber(size_t from, size_t to);

  std::vector<Node*> items_;  // the children from first_ on; the slots before are free
  size_t first_ = 0;
};

struct Node {
  enum class Kind { Document, Element, Text, Comment, Fragment };
  Kind kind = Kind::Element;
  std::string tag;   // lower case, elements only
  std::string text;  // text and comment nodes; changed through SetData
  std::vector<std::pair<std::string, std::string>> attributes;  // changed through the methods below
  Node* parent = nullptr;
  ChildList children;
  size_t slot = 0;               // where the parent's list keeps it
  PageMemory* memory = nullptr;  // its Dom's, which it counts against
  // A node of an XML document a script parsed or made: its element names
  // keep their case and read as written.
  bool xml = false;
  // A text control's value once a script set it (its attribute, or a
  // textarea's text, stays its default); null until then.
  std::unique_ptr<std::string> value;
  // A check box's or radio button's checkedness (an option's selectedness)
  // once a script or a click set it: 1 or 0; -1 until then, when it follows
  // the checked (selected) attribute, its default.
  int8_t checkedness = -1;
  // The ChangeStamp of the last change to it or below it (its attributes,
  // text, value, checkedness or children), made through the methods below
  // and the Dom's tree changes.
  uint64_t changedAt = 0;

  bool IsElement() const { return kind == Kind::Element; }
  // Null when the attribute is absent.
  const std::string* Attribute(const std::string& name) const;
  // These and SetData throw PageMemoryExceeded, changing nothing, past the cap.
  void SetAttribute(const std::string& name, const std::string& value);
  void RemoveAttribute(const std::string& name);
  void SetData(const std::string& data);
  void SetValue(const std::string& current);
  // Back to the default value, as a form's reset leaves it.
  void ClearValue();
  void SetCheckedness(int8_t state);
  // Stamps it and its ancestors as changed now.
  void MarkChanged();
  // The value a form sends and the drawing shows: the one set, else the default.
  std::string CurrentValue() const;
  // Whether it is checked (an option: selected) now: as set, else its default.
  bool Checked() const;
};

// The stamp of the latest change to any node (Node::changedAt); it only grows.
uint64_t ChangeStamp();

class Dom {
 public:
  // Parses a whole page; the result always has html, head and body. Throws
  // PageMemoryExceeded when its nodes would pass the page's cap.
  static std::unique_ptr<Dom> Parse(const std::string& html);

  Node* root() const { return root_; }
  // The page's doctype asks for quirks mode (or it has none).
  bool quirks() const { return quirks_; }
  // The doctype asks for limited quirks mode: old line heights only.
  bool limitedQuirks() const { return limitedQuirks_; }
  Node* DocumentElement() const;  // <html>
  Node* Body() const;  // <body>, or a frameset page's <frameset>
  Node* Head() const;
  // The title element's text, its ASCII whitespace stripped and collapsed.
  std::string Title() const;

  // Parses `html` as the content of a body (of `parent` where that is a
  // table, row group or row) and returns the new, unattached nodes, nested
  // no deeper than kMaxTreeDepth counts once they are put
  // under `parent` (null: the document). Past the page's cap it throws
  // PageMemoryExceeded and keeps none; once the work check answers true,
  // it throws ParseStopped and keeps none.
  std::vector<Node*> ParseFragment(const std::string& html, const Node* parent = nullptr);
  // Parses `html` as a whole document and returns the new nodes its <html>
  // holds (its head and body), as ParseFragment does; a document a script
  // writes anew takes them in place of its own.
  std::vector<Node*> ParseDocumentContent(const std::string& html);
  // These throw PageMemoryExceeded past the cap.
  Node* NewElement(const std::string& tag);
  Node* NewText(std::string text);

  // Elements below `from` in document order (pre-order), `from` excluded.
  std::vector<Node*> Elements(const Node* from = nullptr) const;
  // The first element in document order below `from` (null: the
  // document) that `match` accepts; null for none.
  Node* FindElement(const std::function<bool(const Node*)>& match, const Node* from = nullptr) const;
  Node* ElementById(const std::string& id) const;

  // Tree changes; `child` is detached first when it has a parent.
  static void Insert(Node* parent, size_t index, Node* child);
  // `children` (unattached nodes) in order at `index`.
  static void InsertAll(Node* parent, size_t index, const std::vector<Node*>& children);
  static void Detach(Node* node);
  // Detaches all children of `parent` at once.
  static void DetachChildren(Node* parent);
  static size_t IndexInParent(const Node* node);

  // The nodes, texts and attribute values the page holds (attached or not),
  // and its scripts' heap, against the page's cap.
  PageMemory& memory() { return memory_; }
  size_t NodeCount() const { return nodes_.size(); }

  // Asked every few thousand steps of a fragment's parse (the parser's
  // allocations, nodes made) with the bytes they took: true stops it. The
  // page's scripts set the check of their time budget, so that markup they
  // set parses within it.
  using WorkCheck = std::function<bool(size_t work)>;
  void SetWorkCheck(WorkCheck check) { workCheck_ = std::move(check); }

  // Bumped by every change, so the layout knows when to rebuild.
  unsigned version() const { return version_; }
  // A change whose nodes were all stamped (Node::changedAt).
  void TouchMarked() { ++version_; }
  // A change that may have left nodes unstamped (the parser's feed).
  void Touch() { unmarkedAt_ = ++version_; }
  // The version of the last unstamped change.
  unsigned unmarkedAt() const { return unmarkedAt_; }

 private:
  // Calls `visit` on the elements below `from` (null: the document) in
  // document order until it answers true.
  void VisitElements(const Node* from, const std::function<bool(Node*)>& visit) const;
  Node* Adopt(std::unique_ptr<Node> node);
  // The node for a parsed one (null for a kind we keep no node of), without children.
  Node* NewNode(const void* gumboNode);
  // Converts the parsed subtree, appended to `parent` when given; its root.
  Node* Convert(const void* gumboNode, Node* parent);
  // The converted children of a gumbo node, unattached; none past the cap.
  std::vector<Node*> ConvertChildren(const void* gumboNode);

  std::vector<std::unique_ptr<Node>> nodes_;
  PageMemory memory_;
  WorkCheck workCheck_;
  Node* root_ = nullptr;
  bool quirks_ = false;
  bool limitedQuirks_ = false;
  unsigned version_ = 0;
  unsigned unmarkedAt_ = 0;
  // What ElementById found for each id (null: none), and the count of ids
  // given when it looked.
  mutable std::unordered_map<std::string, std::pair<Node*, uint64_t>> foundById_;
};

// Whether `node` is in `dom`'s tree (not removed by a script).
bool InDocument(const Node* node, const Dom& dom);

// What a serialisation writes besides the tree as it stands, and where it
// stops. The defaults write the markup whole (innerHTML, outerHTML); a
// reader with limits of its own (the layout) sets them.
// Where an element stands in a serialisation: its start tag from `start`
// (its '<') to `contentStart`, which is where its content begins (past the
// line end written after a pre's start tag), to `contentEnd`, where its
// end tag begins (`contentStart` where it has none or is written empty),
// to `end`, past its end tag.
struct WrittenElement {
  size_t start = 0;
  size_t contentStart = 0;
  size_t contentEnd = 0;
  size_t end = 0;
};

// What a serialisation wrote (the limits below count it), for a writer
// that keeps within limits of its own across serialisations.
struct SerializeUsage {
  size_t items = 0;
  size_t elements = 0;
  size_t attributeBytes = 0;
  size_t textBytes = 0;
  size_t deepest = 0;  // elements open at once, copied ones (SerializeReuse::height) counted
  bool cut = false;    // a limit left something out, or an element was written flat
  bool rowsRead = false;  // a cell's rowspan was written from the rows after it (rowspan 0)
};

// A serialisation written before (with the same options), from which the
// elements unchanged since `since` (Node::changedAt) are copied whole, not
// written again.
struct SerializeReuse {
  std::string_view was;
  const std::vector<WrittenElement>* wasWritten = nullptr;
  uint64_t since = 0;
  // The entry in *wasWritten of an element written then; SIZE_MAX for none.
  std::function<size_t(const Node*)> entryOf;
  // Called for each copied element with the entries [from, to) it took.
  std::function<void(size_t from, size_t to)> copied;
  // How many elements a copied one may hold open at once, at most.
  size_t height = 0;
};

struct SerializeOptions {
  // Appends attribute text (" name=\"value\"") to each element written.
  std::function<void(const Node*, std::string& out)> extra;
  // An element that would be written below this many open elements and has
  // elements in it is written empty there, its content after it; one with
  // only text in it is written whole.
  size_t maxDepth = SIZE_MAX;
  // Controls' current values in place of their markup's: an input's in
  // place of its value attribute, a textarea's in place of its text, and
  // the checked (selected) attribute as it is checked (selected) now.
  bool currentValues = false;
  // Table cells' colspan and rowspan written as HTML reads them (clamped,
  // rowspan 0 as the rows to the end of the group).
  bool readSpans = false;
  size_t maxAttributes = SIZE_MAX;  // of each element; those past are left out
  // Elements, comments and words of text written at most (of them at most
  // maxElements elements); what is past is left out.
  size_t maxItems = SIZE_MAX;
  size_t maxElements = SIZE_MAX;
  // Bytes of attribute values in all: a value that would pass is left out.
  size_t maxAttributeBytes = SIZE_MAX;
  // Bytes of texts and comments in all: one is cut between characters there.
  size_t maxTextBytes = SIZE_MAX;
  // Where each element was written, in the order written; null: not noted.
  std::vector<WrittenElement>* written = nullptr;
  // Copies what did not change from a serialisation before (needs `written`).
  const SerializeReuse* reuse = nullptr;
  // Counts what was written, copies left out; null: not counted.
  SerializeUsage* usage = nullptr;
};

// HTML serialisation: the node with its tags (outer) or its children only.
std::string Serialize(const Node* node, bool outer, const SerializeOptions& options = {});
// The rendered text of a node: its text content without scripts and styles,
// <br> as a line end.
std::string InnerText(const Node* node);
std::string TextContent(const Node* node);
// Replaces the children of `node` by one text node.
void SetText(Dom& dom, Node* node, std::string text);

}  // namespace platform::browser

namespace platform::browser {
// Parses `html` and puts it at `where` ("beforebegin", "afterbegin",
// "beforeend", "afterend", any case) of `node`. False for another position,
// or outside positions of a node without a parent.
bool InsertAdjacentHtml(Dom& dom, Node* node, const std::string& where, const std::string& html);
// Replaces the children of `node` by the parsed `html`.
void SetInnerHtml(Dom& dom, Node* node, const std::string& html);
}  // namespace platform::browser
