#include "platform/browser/document/Dom.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/browser/document/NestingLimit.h"

namespace platform::browser {

namespace {

// What a node, an attribute and a text cost, beyond their characters: the
// node itself, its allocation, and its places in the Dom's and its parent's lists.
constexpr size_t kNodeBytes = sizeof(Node) + 48;
constexpr size_t kAttributeBytes = sizeof(std::pair<std::string, std::string>);

size_t AttributeBytes(const std::string& name, const std::string& value) {
  return kAttributeBytes + name.size() + value.size();
}

size_t NodeBytes(const Node& node) {
  size_t bytes = kNodeBytes + node.tag.size() + node.text.size();
  for (const auto& [name, value] : node.attributes) bytes += AttributeBytes(name, value);
  return bytes;
}

// Whether a doctype of `name` and identifiers (null for none) asks for
// quirks mode, as HTML's list of old doctypes says.
bool QuirksDoctype(const char* name, const char* publicId, const char* systemId) {
  auto lower = [](const char* text) {
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return out;
  };
  if (lower(name) != "html") return true;
  const std::string id = lower(publicId);
  const std::string system = lower(systemId);
  auto starts = [&](const char* prefix) { return id.compare(0, std::strlen(prefix), prefix) == 0; };
  static const char* const kPrefixes[] = {
      "+//silmaril//dtd html pro v0r11 19970101//", "-//as//dtd html 3.0 aswedit + extensions//",
      "-//advasoft ltd//dtd html 3.0 aswedit + extensions//", "-//ietf//dtd html 2.0", "-//ietf//dtd html 2.1e//",
      "-//ietf//dtd html 3", "-//ietf//dtd html level", "-//ietf//dtd html strict", "-//ietf//dtd html//",
      "-//metrius//dtd metrius presentational//", "-//microsoft//dtd internet explorer",
      "-//netscape comm. corp.//dtd html//", "-//netscape comm. corp.//dtd strict html//",
      "-//o'reilly and associates//dtd html", "-//sq//dtd html 2.0 hotmetal + extensions//",
      "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
      "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
      "-//spyglass//dtd html 2.0 extended//", "-//sun microsystems corp.//dtd hotjava",
      "-//w3c//dtd html 3", "-//w3c//dtd html 4.0 frameset//", "-//w3c//dtd html 4.0 transitional//",
      "-//w3c//dtd html experimental", "-//w3c//dtd w3 html//", "-//w3o//dtd w3 html 3.0//",
      "-//webtechs//dtd mozilla html"};
  for (const char* prefix : kPrefixes) {
    if (starts(prefix)) return true;
  }
  if (id == "-//w3o//dtd w3 html strict 3.0//en//" || id == "-/w3c/dtd html 4.0 transitional/en" || id == "html" ||
      system == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd") {
    return true;
  }
  // HTML 4.01's loose and frameset types without their system identifier.
  return system.empty() &&
         (starts("-//w3c//dtd html 4.01 frameset//") || starts("-//w3c//dtd html 4.01 transitional//"));
}

// Whether a doctype of identifiers `publicId` and `systemId` (null for
// none) asks for limited quirks mode: XHTML 1.0's loose and frameset types,
// and HTML 4.01's with their system identifier.
bool LimitedQuirksDoctype(const char* publicId, const char* systemId) {
  std::string id = publicId ? publicId : "";
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto starts = [&](const char* prefix) { return id.compare(0, std::strlen(prefix), prefix) == 0; };
  return starts("-//w3c//dtd xhtml 1.0 frameset//") || starts("-//w3c//dtd xhtml 1.0 transitional//") ||
         (systemId && (starts("-//w3c//dtd html 4.01 frameset//") || starts("-//w3c//dtd html 4.01 transitional//")));
}

// Takes what `to` costs more than `from`, or gives back what it costs less.
void Recount(PageMemory* memory, size_t from, size_t to) {
  if (!memory) return;
  if (to > from) {
    memory->Take(to - from);
  } else {
    memory->Give(from - to);
  }
}

}  // namespace

namespace {
std::atomic<size_t> pageMemoryLimit{kPageMemoryLimitBytes};
}  // namespace

void SetPageMemoryLimit(size_t bytes) { pageMemoryLimit = bytes; }

PageMemory::PageMemory() : limit_(pageMemoryLimit.load()) {}

PageMemory::~PageMemory() {
  if (parent_) parent_->Give(used_);
}

bool PageMemory::TryTake(size_t bytes) {
  if (bytes > limit_ - std::min(used_, limit_)) return false;
  if (parent_ && !parent_->TryTake(bytes)) return false;
  used_ += bytes;
  return true;
}

void PageMemory::Give(size_t bytes) {
  bytes = std::min(bytes, used_);
  used_ -= bytes;
  if (parent_) parent_->Give(bytes);
}

void PageMemory::DrawFrom(PageMemory& parent) {
  if (!parent.TryTake(used_)) throw PageMemoryExceeded();
  parent_ = &parent;
}

void PageMemory::Take(size_t bytes) {
  if (!TryTake(bytes)) throw PageMemoryExceeded();
}

void PageMemory::TakeAnyway(size_t bytes) {
  used_ += bytes;
  if (parent_) parent_->TakeAnyway(bytes);
}

size_t ChildList::IndexOf(const Node* child) const { return child->slot - first_; }

void ChildList::Renumber(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) items_[i]->slot = i;
}

void ChildList::Insert(size_t index, Node* child) {
  if (index == size()) {
    // At the end, as a parse appends: no list of one made.
    child->slot = items_.size();
    items_.push_back(child);
    return;
  }
  Insert(index, std::vector<Node*>{child});
}

void ChildList::Insert(size_t index, const std::vector<Node*>& children) {
  const size_t count = children.size();
  if (count == 0) return;
  if (!empty() && (index == 0 || index < size() / 2)) {
    // In the front half: the children before it move forward, into free
    // slots before the first; without enough of those, as many as the list
    // holds are made.
    if (first_ < count) {
      const size_t room = std::max(items_.size(), count);
      items_.insert(items_.begin(), room, nullptr);
      first_ += room;
      Renumber(first_, items_.size());
    }
    const size_t position = first_ + index;
    std::move(items_.begin() + static_cast<std::ptrdiff_t>(first_),
              items_.begin() + static_cast<std::ptrdiff_t>(position),
              items_.begin() + static_cast<std::ptrdiff_t>(first_ - count));
    first_ -= count;
    std::copy(children.begin(), children.end(), items_.begin() + static_cast<std::ptrdiff_t>(position - count));
    Renumber(first_, position);
    return;
  }
  const size_t position = first_ + index;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), children.begin(), children.end());
  Renumber(position, items_.size());
}

void ChildList::Erase(size_t index) {
  const size_t position = first_ + index;
  if (index < size() / 2) {
    // The children before it move up one.
    std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(first_),
                       items_.begin() + static_cast<std::ptrdiff_t>(position),
                       items_.begin() + static_cast<std::ptrdiff_t>(position + 1));
    items_[first_] = nullptr;
    ++first_;
    Renumber(first_, position + 1);
    // Free slots past half the list are given back.
    if (first_ > items_.size() / 2 + 8) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(first_));
      first_ = 0;
      Renumber(0, items_.size());
    }
    return;
  }
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  Renumber(position, items_.size());
}

std::vector<Node*> ChildList::TakeAll() {
  std::vector<Node*> taken(begin(), end());
  items_ = {};
  first_ = 0;
  return taken;
}

namespace {
std::atomic<uint64_t> lastChange{0};
// A lookup by id is kept until an element in a document may have taken
// that id: ids fall into buckets, and a bucket is stamped each time one of
// its ids is given to an element in a document (set, or put in one on an
// element). Detached trees, where libraries build their markup, give no
// document an id until they are put in one. An id taken away needs no
// stamp: a kept element is checked for it.
constexpr size_t kIdBuckets = 1024;
std::atomic<uint64_t> idsGiven{0};
std::array<std::atomic<uint64_t>, kIdBuckets> idBucketGivenAt{};

size_t IdBucket(std::string_view id) { return std::hash<std::string_view>{}(id) % kIdBuckets; }

// The node at the top of `n`'s tree: a document's, or a detached tree's.
const Node* TreeTop(const Node* n) {
  while (n->parent) n = n->parent;
  return n;
}

bool InSomeDocument(const Node* n) { return TreeTop(n)->kind == Node::Kind::Document; }

void NoteIdGiven(std::string_view id) {
  idBucketGivenAt[IdBucket(id)].store(idsGiven.fetch_add(1, std::memory_order_relaxed) + 1,
                                      std::memory_order_relaxed);
}

// The ids of the elements of `top`'s tree, just put under `parent`.
void NoteIdsPutIn(const Node* parent, const Node* top) {
  if (!InSomeDocument(parent)) return;
  std::vector<const Node*> stack{top};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (!n->IsElement() && n->kind != Node::Kind::Fragment) continue;
    if (const std::string* id = n->Attribute("id")) NoteIdGiven(*id);
    for (const Node* child : n->children) stack.push_back(child);
  }
}
}  // namespace

uint64_t ChangeStamp() { return lastChange.load(std::memory_order_relaxed); }

void Node::MarkChanged() {
  const uint64_t stamp = lastChange.fetch_add(1, std::memory_order_relaxed) + 1;
  for (Node* n = this; n; n = n->parent) n->changedAt = stamp;
}

void Node::SetCheckedness(int8_t state) {
  checkedness = state;
  MarkChanged();
}

const std::string* Node::Attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

void Node::SetAttribute(const std::string& name, const std::string& value) {
  for (auto& [key, old] : attributes) {
    if (key == name) {
      Recount(memory, old.size(), value.size());
      old = std::string(value);  // not an assignment into the old buffer, which may be far larger
      MarkChanged();
      if (name == "id" && InSomeDocument(this)) NoteIdGiven(value);
      return;
    }
  }
  Recount(memory, 0, AttributeBytes(name, value));
  attributes.emplace_back(name, value);
  MarkChanged();
  if (name == "id" && InSomeDocument(this)) NoteIdGiven(value);
}

void Node::RemoveAttribute(const std::string& name) {
  std::erase_if(attributes, [&](const auto& a) {
    if (a.first != name) return false;
    Recount(memory, AttributeBytes(a.first, a.second), 0);
    return true;
  });
  MarkChanged();
}

void Node::SetData(const std::string& data) {
  Recount(memory, text.size(), data.size());
  text = std::string(data);
  MarkChanged();
}

void Node::SetValue(const std::string& current) {
  auto copy = std::make_unique<std::string>(current);
  Recount(memory, value ? value->size() : 0, current.size());
  value = std::move(copy);
  MarkChanged();
}

void Node::ClearValue() {
  if (!value) return;
  Recount(memory, value->size(), 0);
  value.reset();
  MarkChanged();
}

bool Node::Checked() const {
  if (checkedness >= 0) return checkedness == 1;
  return Attribute(tag == "option" ? "selected" : "checked") != nullptr;
}

std::string Node::CurrentValue() const {
  if (value) return *value;
  if (tag == "textarea") return TextContent(this);
  const std::string* v = Attribute("value");
  return v ? *v : std::string();
}

Node* Dom::Adopt(std::unique_ptr<Node> node) {
  memory_.Take(NodeBytes(*node));
  node->memory = &memory_;
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

Node* Dom::NewElement(const std::string& tag) {
  auto node = std::make_unique<Node>();
  node->kind = Node::Kind::Element;
  node->tag = tag;
  std::transform(node->tag.begin(), node->tag.end(), node->tag.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Adopt(std::move(node));
}

Node* Dom::NewText(std::string text) {
  auto node = std::make_unique<Node>();
  node->kind = Node::Kind::Text;
  node->text = std::move(text);
  return Adopt(std::move(node));
}

Node* Dom::NewNode(const void* raw) {
  const auto* g = static_cast<const GumboNode*>(raw);
  switch (g->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = g->v.element;
      std::string tag;
      if (e.tag == GUMBO_TAG_UNKNOWN) {
        GumboStringPiece piece = e.original_tag;
        gumbo_tag_from_original_text(&piece);
        tag.assign(piece.data, piece.length);
      } else {
        tag = gumbo_normalized_tagname(e.tag);
      }
      Node* node = NewElement(tag);
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        memory_.Take(AttributeBytes(a->name, a->value));
        node->attributes.emplace_back(a->name, a->value);
      }
      return node;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
      return NewText(g->v.text.text);
    case GUMBO_NODE_COMMENT: {
      Node* node = NewText(g->v.text.text);
      node->kind = Node::Kind::Comment;
      return node;
    }
    default:
      return nullptr;
  }
}

Node* Dom::Convert(const void* raw, Node* parent) {
  // Depth first with a stack of its own: a tree of any depth converts.
  struct Pending {
    const GumboNode* from;
    Node* into;
  };
  std::vector<Pending> pending{{static_cast<const GumboNode*>(raw), parent}};
  Node* root = nullptr;
  constexpr size_t kNodesPerCheck = 4096;
  size_t made = 0;
  while (!pending.empty()) {
    if (workCheck_ && ++made % kNodesPerCheck == 0 && workCheck_(kNodesPerCheck * sizeof(Node))) throw ParseStopped();
    auto [from, into] = pending.back();
    pending.pop_back();
    Node* node = NewNode(from);
    if (!node) continue;
    if (!root) root = node;
    if (into) {
      node->parent = into;
      into->children.Insert(into->children.size(), node);
    }
    if (from->type == GUMBO_NODE_ELEMENT || from->type == GUMBO_NODE_TEMPLATE) {
      const GumboVector& children = from->v.element.children;
      for (unsigned i = children.length; i > 0; --i) {
        pending.push_back({static_cast<const GumboNode*>(children.data[i - 1]), node});
      }
    }
  }
  if (parent && root) NoteIdsPutIn(parent, root);
  return root;
}

namespace {

// What the parser holds for a text of `bytes` bytes with `tags` tags in it,
// at most: its tree's node for each tag, with their vectors and names.
size_t ParserBytes(size_t bytes, size_t tags) { return 2 * bytes + tags * 256; }

// The parser's memory: each block is linked into a list, so that a parse
// stopped part way (by a jump out of the allocator) frees what it held.
class ParserHeap {
 public:
  explicit ParserHeap(const Dom::WorkCheck* check) : check_(check && *check ? check : nullptr) {}
  ~ParserHeap() {
    while (head_) {
      Block* next = head_->next;
      std::free(head_);
      head_ = next;
    }
  }
  ParserHeap(const ParserHeap&) = delete;
  ParserHeap& operator=(const ParserHeap&) = delete;

  static void* Allocate(void* self, size_t size) {
    auto& heap = *static_cast<ParserHeap*>(self);
    // Nothing here needs unwinding: the jump skips only the parser's frames.
    heap.work_ += size;
    if (heap.check_ && ++heap.steps_ % kStepsPerCheck == 0 && (*heap.check_)(std::exchange(heap.work_, 0))) {
      std::longjmp(heap.stop, 1);
    }
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block) {
      heap.failed = true;
      std::longjmp(heap.stop, 1);
    }
    block->prev = nullptr;
    block->next = heap.head_;
    if (heap.head_) heap.head_->prev = block;
    heap.head_ = block;
    return block + 1;
  }
  static void Free(void* self, void* data) {
    if (!data) return;
    auto& heap = *static_cast<ParserHeap*>(self);
    Block* block = static_cast<Block*>(data) - 1;
    (block->prev ? block->prev->next : heap.head_) = block->next;
    if (block->next) block->next->prev = block->prev;
    std::free(block);
  }

  std::jmp_buf stop;
  bool failed = false;  // the system refused memory; else the check stopped it

 private:
  static constexpr uint32_t kStepsPerCheck = 4096;
  struct alignas(std::max_align_t) Block {
    Block* prev;
    Block* next;
  };
  const Dom::WorkCheck* check_;
  size_t work_ = 0;
  uint32_t steps_ = 0;
  Block* head_ = nullptr;
};

// Null when the heap stopped the parse.
GumboOutput* ParseInto(ParserHeap& heap, const GumboOptions& options, const std::string& markup) {
  if (setjmp(heap.stop) != 0) return nullptr;
  return gumbo_parse_with_options(&options, markup.data(), markup.size());
}

// Gumbo's tree of the markup with its depth bounded (no parse errors kept).
// The tree points into the markup, so the two live together. With a page's
// memory, the parser's is charged to it while the tree lives: past the cap
// the markup is not parsed (PageMemoryExceeded). Once `check` answers true
// the parse stops (ParseStopped).
class ParsedMarkup {
 public:
  ParsedMarkup(const GumboOptions& options, const std::string& html, size_t maxDepth, PageMemory* memory = nullptr,
               const Dom::WorkCheck* check = nullptr)
      : options_(options), heap_(check) {
    if (memory) {
      charged_ = ParserBytes(html.size(), static_cast<size_t>(std::count(html.begin(), html.end(), '<')));
      memory->Take(charged_);
      memory_ = memory;
    }
    try {
      limited_ = LimitNesting(html, maxDepth, kMaxAttributes);
    } catch (...) {
      if (memory_) memory_->Give(charged_);
      throw;
    }
    options_.max_errors = 0;
    options_.allocator = ParserHeap::Allocate;
    options_.deallocator = ParserHeap::Free;
    options_.userdata = &heap_;
    output_ = ParseInto(heap_, options_, limited_ ? *limited_ : html);
    if (!output_) {
      if (memory_) memory_->Give(charged_);
      if (heap_.failed) throw std::bad_alloc();
      throw ParseStopped();
    }
  }
  ~ParsedMarkup() {
    gumbo_destroy_output(&options_, output_);
    if (memory_) memory_->Give(charged_);
  }
  ParsedMarkup(const ParsedMarkup&) = delete;
  ParsedMarkup& operator=(const ParsedMarkup&) = delete;

  const GumboOutput* operator->() const { return output_; }

 private:
  GumboOptions options_;
  ParserHeap heap_;
  std::optional<std::string> limited_;
  GumboOutput* output_;
  PageMemory* memory_ = nullptr;
  size_t charged_ = 0;
};

}  // namespace

std::unique_ptr<Dom> Dom::Parse(const std::string& html) {
  auto dom = std::make_unique<Dom>();
  auto doc = std::make_unique<Node>();
  doc->kind = Node::Kind::Document;
  dom->root_ = dom->Adopt(std::move(doc));
  // The page's elements open inside html and body.
  ParsedMarkup out(kGumboDefaultOptions, html, kMaxTreeDepth - 2);
  const GumboDocument& d = out->document->v.document;
  // The parser's own reading misses most of the old doctypes.
  dom->quirks_ = !d.has_doctype || d.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS ||
                 QuirksDoctype(d.name, d.public_identifier, d.system_identifier);
  dom->limitedQuirks_ = !dom->quirks_ && (d.doc_type_quirks_mode == GUMBO_DOCTYPE_LIMITED_QUIRKS ||
                                          LimitedQuirksDoctype(d.public_identifier, d.system_identifier));
  for (unsigned i = 0; i < d.children.length; ++i) dom->Convert(d.children.data[i], dom->root_);
  return dom;
}

std::vector<Node*> Dom::ParseFragment(const std::string& html, const Node* parent) {
  GumboOptions options = kGumboDefaultOptions;
  // Markup for a table's part is read as inside it, where the body's
  // reading would drop its rows' and cells' tags.
  options.fragment_context = GUMBO_TAG_BODY;
  if (parent && parent->IsElement()) {
    const GumboTag tag = gumbo_tag_enum(parent->tag.c_str());
    if (tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TFOOT ||
        tag == GUMBO_TAG_TR) {
      options.fragment_context = tag;
    }
  }
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  // The page parser's bound holds below the parent too.
  size_t depth = 0;
  for (const Node* n = parent; n && n->kind != Node::Kind::Document && depth < kMaxTreeDepth - 1; n = n->parent) ++depth;
  ParsedMarkup out(options, html, kMaxTreeDepth - depth, &memory_, &workCheck_);
  // A fragment parse puts its nodes under a synthetic <html>.
  return ConvertChildren(out->root);
}

std::vector<Node*> Dom::ParseDocumentContent(const std::string& html) {
  ParsedMarkup out(kGumboDefaultOptions, html, kMaxTreeDepth - 1, &memory_, &workCheck_);
  return ConvertChildren(out->root);  // the <html>
}

std::vector<Node*> Dom::ConvertChildren(const void* gumboNode) {
  const auto* holder = static_cast<const GumboNode*>(gumboNode);
  std::vector<Node*> result;
  const size_t before = nodes_.size();
  try {
    for (unsigned i = 0; i < holder->v.element.children.length; ++i) {
      if (Node* n = Convert(holder->v.element.children.data[i], nullptr)) result.push_back(n);
    }
  } catch (const std::bad_alloc&) {
    // Nothing else knows the new nodes yet.
    while (nodes_.size() > before) {
      memory_.Give(NodeBytes(*nodes_.back()));
      nodes_.pop_back();
    }
    throw;
  }
  return result;
}

namespace {
Node* ChildElement(const Node* parent, const char* tag) {
  if (!parent) return nullptr;
  for (Node* c : parent->children) {
    if (c->IsElement() && c->tag == tag) return c;
  }
  return nullptr;
}
}  // namespace

Node* Dom::DocumentElement() const { return ChildElement(root_, "html"); }
Node* Dom::Body() const {
  // A frameset page's frameset stands in the body's place.
  Node* html = DocumentElement();
  if (!html) return nullptr;
  for (Node* c : html->children) {
    if (c->IsElement() && (c->tag == "body" || c->tag == "frameset")) return c;
  }
  return nullptr;
}
Node* Dom::Head() const { return ChildElement(DocumentElement(), "head"); }

std::string Dom::Title() const {
  Node* element = FindElement([](const Node* n) { return n->tag == "title"; });
  if (!element) return {};
  std::string title;
  for (char c : TextContent(element)) {
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    if (!space) {
      title += c;
    } else if (!title.empty() && title.back() != ' ') {
      title += ' ';
    }
  }
  if (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

std::vector<Node*> Dom::Elements(const Node* from) const {
  std::vector<Node*> out;
  VisitElements(from, [&](Node* n) {
    out.push_back(n);
    return false;
  });
  return out;
}

Node* Dom::FindElement(const std::function<bool(const Node*)>& match, const Node* from) const {
  Node* found = nullptr;
  VisitElements(from, [&](Node* n) {
    if (match(n)) found = n;
    return found != nullptr;
  });
  return found;
}

void Dom::VisitElements(const Node* from, const std::function<bool(Node*)>& visit) const {
  std::vector<Node*> stack;
  const Node* start = from ? from : root_;
  for (auto it = start->children.rbegin(); it != start->children.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->IsElement()) continue;
    if (visit(n)) return;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
}

bool InDocument(const Node* node, const Dom& dom) { return TreeTop(node) == dom.root(); }

Node* Dom::ElementById(const std::string& id) const {
  // Pages look the same ids up again and again between changes to the tree.
  constexpr size_t kMostIdsKept = 4096;
  if (foundById_.size() >= kMostIdsKept) foundById_.clear();
  if (auto kept = foundById_.find(id); kept != foundById_.end()) {
    const auto& [node, at] = kept->second;
    if (idBucketGivenAt[IdBucket(id)].load(std::memory_order_relaxed) <= at) {
      // Removals and ids taken away leave the rest in order: an element
      // still in the document with the id is still the first.
      const std::string* has = node ? node->Attribute("id") : nullptr;
      if (!node || (has && *has == id && InDocument(node, *this))) return node;
    }
  }
  const uint64_t at = idsGiven.load(std::memory_order_relaxed);
  Node* found = FindElement([&](const Node* n) {
    const std::string* value = n->Attribute("id");
    return value && *value == id;
  });
  foundById_[id] = {found, at};
  return found;
}

size_t Dom::IndexInParent(const Node* node) { return node->parent->children.IndexOf(node); }

void Dom::Detach(Node* node) {
  if (!node->parent) return;
  node->parent->MarkChanged();
  node->parent->children.Erase(IndexInParent(node));
  node->parent = nullptr;
}

void Dom::DetachChildren(Node* parent) {
  parent->MarkChanged();
  for (Node* child : parent->children.TakeAll()) child->parent = nullptr;
}

void Dom::Insert(Node* parent, size_t index, Node* child) {
  Detach(child);
  index = std::min(index, parent->children.size());
  parent->children.Insert(index, child);
  child->parent = parent;
  parent->MarkChanged();
  NoteIdsPutIn(parent, child);
}

void Dom::InsertAll(Node* parent, size_t index, const std::vector<Node*>& children) {
  index = std::min(index, parent->children.size());
  parent->children.Insert(index, children);
  for (Node* child : children) child->parent = parent;
  parent->MarkChanged();
  for (const Node* child : children) NoteIdsPutIn(parent, child);
}

namespace {

bool IsVoid(const std::string& tag) {
  static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                      "link", "meta", "param", "source", "track", "wbr"};
  for (const char* v : kVoid) {
    if (tag == v) return true;
  }
  return false;
}

bool IsRawText(const Node* n) {
  return n && n->IsElement() && (n->tag == "script" || n->tag == "style");
}

// Elements whose text the parser takes as it is, so it is written unescaped.
bool WrittenRaw(const Node* n) {
  static const char* const kRaw[] = {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"};
  return n && n->IsElement() && std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* t) { return n->tag == t; });
}

// The parser drops a line end right after these start tags: one the text
// starts with is written twice.
bool DropsFirstLineEnd(const Node* n) {
  return (n->tag == "pre" || n->tag == "textarea" || n->tag == "listing") && !n->children.empty() &&
         n->children.front()->kind == Node::Kind::Text && !n->children.front()->text.empty() &&
         n->children.front()->text[0] == '\n';
}

void Escape(std::string& out, std::string_view text, bool attribute) {
  // Runs without a character to escape go in whole.
  auto special = [attribute](char c) { return c == '&' || (attribute ? c == '"' : c == '<' || c == '>'); };
  for (size_t at = 0; at < text.size();) {
    size_t next = at;
    while (next < text.size() && !special(text[next])) ++next;
    out.append(text.substr(at, next - at));
    if (next == text.size()) break;
    switch (text[next]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += "&quot;"; break;
    }
    at = next + 1;
  }
}

// HTML's rules for parsing non-negative integers: blanks, an optional '+',
// digits; -1 when there are none. Large values stop at `max`.
int64_t NonNegativeInteger(const std::string& text, int64_t max) {
  size_t i = text.find_first_not_of(" \t\n\f\r");
  if (i == std::string::npos) return -1;
  if (text[i] == '+') ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), max + 1);
  return std::min(value, max);
}

// The rows of the cell's row group from the cell's row on.
int64_t RowsToGroupEnd(const Node* cell) {
  const Node* row = cell->parent;
  if (!row || row->tag != "tr" || !row->parent) return 1;
  const auto& rows = row->parent->children;
  auto at = rows.begin() + static_cast<std::ptrdiff_t>(rows.IndexOf(row));
  return std::count_if(at, rows.end(), [](const Node* n) { return n->IsElement() && n->tag == "tr"; });
}

// A cell's span as the layout is given it.
std::string ClampedSpan(const Node* cell, const std::string& name, const std::string& value) {
  if (name == "colspan") {
    int64_t span = NonNegativeInteger(value, kMaxColspan);
    return std::to_string(span < 1 ? 1 : span);
  }
  int64_t span = NonNegativeInteger(value, kMaxRowspan);
  if (span == 0) span = std::min<int64_t>(RowsToGroupEnd(cell), kMaxRowspan);
  return std::to_string(span < 0 ? 1 : span);
}

bool HasElementChildren(const Node* n) {
  return std::any_of(n->children.begin(), n->children.end(), [](const Node* c) { return c->IsElement(); });
}

// The length of the start of `text` that holds at most `words` words (and
// the blanks after them); *count is the words it holds.
size_t WordsPrefix(const std::string& text, size_t words, size_t* count) {
  *count = 0;
  size_t i = 0;
  const char* blanks = " \t\n\f\r";
  for (;;) {
    i = text.find_first_not_of(blanks, i);
    if (i == std::string::npos) return text.size();
    if (*count == words) return i;
    ++*count;
    i = text.find_first_of(blanks, i);
    if (i == std::string::npos) return text.size();
  }
}

// Appends `n` as the serialisation `options.reuse` wrote it, with its
// elements' places; false where that did not write it, or where its
// content could now be written flat.
bool CopyWritten(const Node* n, std::string& out, size_t depth, const SerializeOptions& options) {
  const SerializeReuse& reuse = *options.reuse;
  const size_t from = reuse.entryOf(n);
  const std::vector<WrittenElement>& was = *reuse.wasWritten;
  if (from >= was.size() || depth + reuse.height >= options.maxDepth) return false;
  const WrittenElement& root = was[from];
  size_t to = from + 1;
  while (to < was.size() && was[to].start < root.end) ++to;
  const size_t at = out.size();
  out.append(reuse.was.substr(root.start, root.end - root.start));
  for (size_t i = from; i < to; ++i) {
    const WrittenElement& e = was[i];
    options.written->push_back({e.start - root.start + at, e.contentStart - root.start + at,
                                e.contentEnd - root.start + at, e.end - root.start + at});
  }
  if (options.usage) options.usage->deepest = std::max(options.usage->deepest, depth + reuse.height);
  reuse.copied(from, to);
  return true;
}

// Writes `roots` in order, depth first with a stack of its own. An entry
// without a node closes the element below it.
void SerializeInto(std::string& out, const std::vector<const Node*>& roots, const SerializeOptions& options) {
  // Words are counted only where items are bounded: a text is written whole otherwise.
  const bool countWords = options.maxItems != SIZE_MAX;
  size_t items = 0;  // elements, comments and words written
  size_t elements = 0;
  size_t attributeBytes = 0;  // attribute values written
  size_t textBytes = 0;       // texts and comments written
  SerializeUsage unused;
  SerializeUsage& usage = options.usage ? *options.usage : unused;
  auto take = [&](size_t count) {
    if (items + count > options.maxItems) {
      usage.cut = true;
      return false;
    }
    items += count;
    return true;
  };
  // The start of `text` the text budget leaves room for, cut between characters.
  auto room = [&](std::string_view text) {
    size_t length = std::min(text.size(), options.maxTextBytes - textBytes);
    if (length < text.size()) {
      usage.cut = true;
      while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    textBytes += length;
    return text.substr(0, length);
  };
  struct Step {
    const Node* node;
    const Node* closes;
    size_t entry = 0;  // in options.written, of the element it closes
  };
  std::vector<Step> steps;
  auto pushChildren = [&](const Node* n) {
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) steps.push_back({*it, nullptr});
  };
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) steps.push_back({*it, nullptr});
  size_t depth = 0;  // elements open in the output
  while (!steps.empty()) {
    Step step = steps.back();
    steps.pop_back();
    if (step.closes) {
      if (options.written) (*options.written)[step.entry].contentEnd = out.size();
      out += "</";
      out += step.closes->tag;
      out += '>';
      if (options.written) (*options.written)[step.entry].end = out.size();
      --depth;
      continue;
    }
    const Node* n = step.node;
    switch (n->kind) {
      case Node::Kind::Document:
      case Node::Kind::Fragment: pushChildren(n); break;
      case Node::Kind::Text:
        if (WrittenRaw(n->parent)) {
          if (take(1)) out += room(n->text);
        } else {
          size_t words = 0;
          size_t length = countWords ? WordsPrefix(n->text, options.maxItems - items, &words) : n->text.size();
          items += words;
          if (length < n->text.size()) usage.cut = true;
          Escape(out, room(std::string_view(n->text).substr(0, length)), false);
        }
        break;
      case Node::Kind::Comment:
        if (take(1)) {
          out += "<!--";
          out += room(n->text);
          out += "-->";
        }
        break;
      case Node::Kind::Element:
        if (options.reuse && n->changedAt <= options.reuse->since && CopyWritten(n, out, depth, options)) break;
        if (elements == options.maxElements) {
          usage.cut = true;
          break;
        }
        if (!take(1)) break;
        ++elements;
        usage.deepest = std::max(usage.deepest, depth + 1);
        const size_t tagStart = out.size();
        out += '<';
        out += n->tag;
        // A control's current value: an input's in place of its attribute,
        // a textarea's in place of its text.
        const std::string* shown = options.currentValues && n->value ? n->value.get() : nullptr;
        // The checked (selected) state a script or click set, in place of the attribute.
        const char* state = options.currentValues && n->checkedness >= 0
                                ? (n->tag == "option" ? "selected" : "checked")
                                : nullptr;
        for (size_t i = 0; i < n->attributes.size() && i < options.maxAttributes; ++i) {
          const auto& [key, value] = n->attributes[i];
          if (shown && key == "value") continue;
          if (state && key == state) continue;
          if (value.size() > options.maxAttributeBytes - attributeBytes) {
            usage.cut = true;
            continue;
          }
          attributeBytes += value.size();
          out += ' ';
          out += key;
          out += "=\"";
          const bool span =
              options.readSpans && (n->tag == "td" || n->tag == "th") && (key == "colspan" || key == "rowspan");
          if (span && key == "rowspan" && NonNegativeInteger(value, kMaxRowspan) == 0) usage.rowsRead = true;
          Escape(out, span ? ClampedSpan(n, key, value) : value, true);
          out += "\"";
        }
        if (shown && n->tag == "input" && shown->size() <= options.maxAttributeBytes - attributeBytes) {
          attributeBytes += shown->size();
          out += " value=\"";
          Escape(out, *shown, true);
          out += "\"";
        } else if (shown && n->tag == "input") {
          usage.cut = true;
        }
        if (state && n->checkedness == 1) out += std::string(" ") + state + "=\"\"";
        if (options.extra) options.extra(n, out);
        out += ">";
        const bool textArea = shown && n->tag == "textarea";
        if (textArea ? !shown->empty() && (*shown)[0] == '\n' : DropsFirstLineEnd(n)) out += "\n";
        const size_t entry = options.written ? options.written->size() : 0;
        if (options.written) options.written->push_back({tagStart, out.size(), out.size(), out.size()});
        if (IsVoid(n->tag)) break;
        if (textArea) {
          size_t words = 0;
          size_t length = countWords ? WordsPrefix(*shown, options.maxItems - items, &words) : shown->size();
          items += words;
          if (length < shown->size()) usage.cut = true;
          Escape(out, room(std::string_view(*shown).substr(0, length)), false);
          if (options.written) (*options.written)[entry].contentEnd = out.size();
          out += "</textarea>";
          if (options.written) (*options.written)[entry].end = out.size();
          break;
        }
        if (depth >= options.maxDepth && HasElementChildren(n)) {
          // Too deep: empty here, its children follow it at this depth.
          usage.cut = true;
          out += "</" + n->tag + ">";
          if (options.written) (*options.written)[entry].end = out.size();
        } else {
          steps.push_back({nullptr, n, entry});
          ++depth;
        }
        pushChildren(n);
        break;
    }
  }
  usage.items = items;
  usage.elements = elements;
  usage.attributeBytes = attributeBytes;
  usage.textBytes = textBytes;
}

void TextInto(std::string& out, const Node* node, bool rendered) {
  std::vector<const Node*> stack{node};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->kind == Node::Kind::Text) {
      out += n->text;
      continue;
    }
    if (n->kind == Node::Kind::Comment) continue;
    if (rendered && n->IsElement()) {
      if (IsRawText(n) || n->tag == "head") continue;
      if (n->tag == "br") {
        out += "\n";
        continue;
      }
    }
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace

std::string Serialize(const Node* node, bool outer, const SerializeOptions& options) {
  std::string out;
  if (outer || node->kind != Node::Kind::Element) {
    SerializeInto(out, {node}, options);
  } else {
    SerializeInto(out, std::vector<const Node*>(node->children.begin(), node->children.end()), options);
  }
  return out;
}

std::string InnerText(const Node* node) {
  std::string out;
  TextInto(out, node, true);
  return out;
}

std::string TextContent(const Node* node) {
  std::string out;
  TextInto(out, node, false);
  return out;
}

void SetText(Dom& dom, Node* node, std::string text) {
  Node* replacement = text.empty() ? nullptr : dom.NewText(std::move(text));
  Dom::DetachChildren(node);
  if (replacement) Dom::Insert(node, 0, replacement);
  dom.TouchMarked();
}

bool InsertAdjacentHtml(Dom& dom, Node* node, const std::string& where, const std::string& html) {
  std::string w;
  for (char c : where) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Node* parent;
  size_t index;
  if (w == "beforebegin" || w == "afterend") {
    parent = node->parent;
    if (!parent || parent->kind == Node::Kind::Document) return false;
    index = Dom::IndexInParent(node) + (w == "afterend" ? 1 : 0);
  } else if (w == "afterbegin" || w == "beforeend") {
    parent = node;
    index = w == "afterbegin" ? 0 : node->children.size();
  } else {
    return false;
  }
  Dom::InsertAll(parent, index, dom.ParseFragment(html, parent));
  dom.TouchMarked();
  return true;
}

void SetInnerHtml(Dom& dom, Node* node, const std::string& html) {
  // Parsed first: markup past the page's cap leaves the node as it was.
  std::vector<Node*> content = dom.ParseFragment(html, node);
  Dom::DetachChildren(node);
  Dom::InsertAll(node, 0, content);
  dom.TouchMarked();
}

}  // namespace platform::browser
