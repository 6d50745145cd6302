/*
 * Builds the page's tree from HTML through gumbo, edits it, and turns it back into markup or plain
 * text. Parsed text is copied out of gumbo's tree into nodes that the Dom owns, while parent and
 * child links are plain pointers between them. Detach and Insert are the steps that relink nodes,
 * and the text and HTML setters are built on them, then call Touch once the tree is in its final
 * shape. Searches by tag or id walk the tree in document order from the root, so detached nodes
 * are not found. Inline style helpers work on strings alone and know nothing of nodes.
 */
#include "platform/browser/Dom.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>

namespace platform::browser {

// The pointer leads into the node's own attribute list, so copy the string before adding or
// removing attributes. Names compare exactly, case included; null means absent, which differs from
// present but empty.
const std::string* Node::Attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// An existing attribute keeps its place in the list, so serialized order does not change when a
// value does. Touch is not called here.
void Node::SetAttribute(const std::string& name, const std::string& value) {
  for (auto& [key, old] : attributes) {
    if (key == name) {
      old = value;
      return;
    }
  }
  attributes.emplace_back(name, value);
}

void Node::RemoveAttribute(const std::string& name) {
  std::erase_if(attributes, [&](const auto& a) { return a.first == name; });
}

// The vector may move its unique_ptrs as it grows, but the nodes stay where they are, so the
// returned pointer remains good.
Node* Dom::Adopt(std::unique_ptr<Node> node) {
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

Node* Dom::NewText(const std::string& text) {
  auto node = std::make_unique<Node>();
  node->kind = Node::Kind::Text;
  node->text = text;
  return Adopt(std::move(node));
}

// Copies one gumbo node and, by recursion, what lies below it. With a null parent the new node is
// left unlinked for the caller to insert. The result is null for node types the switch does not
// take.
Node* Dom::Convert(const void* raw, Node* parent) {
  const auto* g = static_cast<const GumboNode*>(raw);
  Node* node = nullptr;
  switch (g->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = g->v.element;
      std::string tag;
      // Gumbo has no name for tags it does not know, so the name is cut out of the source text,
      // which must still be alive here. NewElement then lower-cases it: a custom tag written X-Foo
      // is stored as x-foo.
      if (e.tag == GUMBO_TAG_UNKNOWN) {
        GumboStringPiece piece = e.original_tag;
        gumbo_tag_from_original_text(&piece);
        tag.assign(piece.data, piece.length);
      } else {
        tag = gumbo_normalized_tagname(e.tag);
      }
      node = NewElement(tag);
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        node->attributes.emplace_back(a->name, a->value);
      }
      for (unsigned i = 0; i < e.children.length; ++i) Convert(e.children.data[i], node);
      break;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
      node = NewText(g->v.text.text);
      break;
    case GUMBO_NODE_COMMENT:
      // A comment shares the text node's storage; changing its kind is what keeps it out of
      // InnerText and TextContent.
      node = NewText(g->v.text.text);
      node->kind = Node::Kind::Comment;
      break;
    default:
      return nullptr;
  }
  if (parent) {
    node->parent = parent;
    parent->children.push_back(node);
  }
  return node;
}

std::unique_ptr<Dom> Dom::Parse(const std::string& html) {
  auto dom = std::make_unique<Dom>();
  auto doc = std::make_unique<Node>();
  doc->kind = Node::Kind::Document;
  // The root must exist before the loop, since Convert links the top-level nodes to it.
  dom->root_ = dom->Adopt(std::move(doc));
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  const GumboDocument& d = out->document->v.document;
  for (unsigned i = 0; i < d.children.length; ++i) dom->Convert(d.children.data[i], dom->root_);
  // Names, values and text were copied into strings by Convert, so gumbo's tree can go now;
  // destroying it earlier would leave Convert reading freed memory.
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  return dom;
}

// Parses as if inside a body element. The nodes returned belong to this Dom but have no parent, so
// the caller's Insert has nothing to detach and its running index stays right.
std::vector<Node*> Dom::ParseFragment(const std::string& html) {
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_BODY;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  GumboOutput* out = gumbo_parse_with_options(&options, html.data(), html.size());
  std::vector<Node*> result;
  // A fragment parse puts its nodes under a synthetic <html>.
  const GumboNode* holder = out->root;
  for (unsigned i = 0; i < holder->v.element.children.length; ++i) {
    if (Node* n = Convert(holder->v.element.children.data[i], nullptr)) result.push_back(n);
  }
  gumbo_destroy_output(&options, out);
  return result;
}

namespace {
// Accepting a null parent lets Body and Head answer null when there is no html element.
Node* ChildElement(const Node* parent, const char* tag) {
  if (!parent) return nullptr;
  for (Node* c : parent->children) {
    if (c->IsElement() && c->tag == tag) return c;
  }
  return nullptr;
}
}  // namespace

Node* Dom::DocumentElement() const { return ChildElement(root_, "html"); }
Node* Dom::Body() const { return ChildElement(DocumentElement(), "body"); }
Node* Dom::Head() const { return ChildElement(DocumentElement(), "head"); }

std::string Dom::Title() const {
  for (Node* n : Elements()) {
    if (n->tag == "title") return TextContent(n);
  }
  return {};
}

// Preorder walk with an explicit stack. Children are pushed last-first so that the first is popped
// first: for children b and c, the stack holds c, b and b comes out next, followed by its
// descendants, before c. The start node itself is not in the result. The result is a separate
// list, so relinking nodes while looping over it does not disturb the loop.
std::vector<Node*> Dom::Elements(const Node* from) const {
  std::vector<Node*> out;
  std::vector<Node*> stack;
  const Node* start = from ? from : root_;
  for (auto it = start->children.rbegin(); it != start->children.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->IsElement()) continue;
    out.push_back(n);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

Node* Dom::ElementById(const std::string& id) const {
  for (Node* n : Elements()) {
    const std::string* value = n->Attribute("id");
    if (value && *value == id) return n;
  }
  return nullptr;
}

// The node must have a parent.
size_t Dom::IndexInParent(const Node* node) {
  const auto& siblings = node->parent->children;
  return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
}

// Unlinks without freeing: the node keeps its subtree and can be inserted again. The erase relies
// on a node with a parent being listed among that parent's children, so both links must always
// change together.
void Dom::Detach(Node* node) {
  if (!node->parent) return;
  auto& siblings = node->parent->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), node));
  node->parent = nullptr;
}

// The index counts positions after the child has left its old place. Moving a to index 2 in a, b,
// c first leaves b, c, then gives b, c, a. Too large an index means the end.
void Dom::Insert(Node* parent, size_t index, Node* child) {
  Detach(child);
  index = std::min(index, parent->children.size());
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent = parent;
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

// The null check is for text nodes without a parent.
bool IsRawText(const Node* n) {
  return n && n->IsElement() && (n->tag == "script" || n->tag == "style");
}

void Escape(std::string& out, const std::string& text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += attribute ? "<" : "&lt;"; break;
      case '>': out += attribute ? ">" : "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
}

using Extra = std::function<std::string(const Node*)>;

void SerializeInto(std::string& out, const Node* n, const Extra& extra) {
  switch (n->kind) {
    case Node::Kind::Document:
      for (const Node* c : n->children) SerializeInto(out, c, extra);
      return;
    case Node::Kind::Text:
      // The parser does not decode character references inside script and style, so escaping there
      // would change the code when the markup is read again. The test looks at the parent, so it
      // also holds when serialization starts below the script element, as for inner HTML.
      if (IsRawText(n->parent)) {
        out += n->text;
      } else {
        Escape(out, n->text, false);
      }
      return;
    case Node::Kind::Comment:
      out += "<!--" + n->text + "-->";
      return;
    case Node::Kind::Element:
      out += "<" + n->tag;
      for (const auto& [key, value] : n->attributes) {
        out += " " + key + "=\"";
        Escape(out, value, true);
        out += "\"";
      }
      // The extra text goes inside the start tag right after the attributes, and must bring its
      // own leading space.
      if (extra) out += extra(n);
      out += ">";
      if (IsVoid(n->tag)) return;
      for (const Node* c : n->children) SerializeInto(out, c, extra);
      out += "</" + n->tag + ">";
      return;
  }
}

void TextInto(std::string& out, const Node* n, bool rendered) {
  if (n->kind == Node::Kind::Text) {
    out += n->text;
    return;
  }
  if (n->kind == Node::Kind::Comment) return;
  // Rendered text leaves out script, style and head subtrees and turns br into a newline. The test
  // applies to the starting node too, so InnerText of a script element is empty while TextContent
  // gives its code.
  if (rendered && n->IsElement()) {
    if (IsRawText(n) || n->tag == "head") return;
    if (n->tag == "br") {
      out += "\n";
      return;
    }
  }
  for (const Node* c : n->children) TextInto(out, c, rendered);
}

}  // namespace

std::string Serialize(const Node* node, bool outer, const Extra& extra) {
  std::string out;
  // Inner form differs from outer for elements alone; other kinds are written whole either way.
  if (outer || node->kind != Node::Kind::Element) {
    SerializeInto(out, node, extra);
  } else {
    for (const Node* c : node->children) SerializeInto(out, c, extra);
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

// Empty text leaves the node with no children rather than with an empty text node.
void SetText(Dom& dom, Node* node, const std::string& text) {
  while (!node->children.empty()) Dom::Detach(node->children.back());
  if (!text.empty()) Dom::Insert(node, 0, dom.NewText(text));
  dom.Touch();
}

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The declarations of a style text as (property, value) pairs, in order.
std::vector<std::pair<std::string, std::string>> Declarations(const std::string& style) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  // The position after the last item is size + 1, which ends the loop. "Color: Red; top" gives
  // (color, Red): names are lower-cased, values keep their case, and an item without a colon is
  // dropped.
  while (pos <= style.size()) {
    size_t end = style.find(';', pos);
    if (end == std::string::npos) end = style.size();
    std::string item = style.substr(pos, end - pos);
    size_t colon = item.find(':');
    if (colon != std::string::npos) {
      std::string key = Trim(item.substr(0, colon));
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      out.emplace_back(key, Trim(item.substr(colon + 1)));
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace

// The last declaration wins, so "top: 1px; top: 2px" answers 2px. The property must be given in
// lower case to match; an absent one answers empty.
std::string StyleProperty(const std::string& style, const std::string& property) {
  std::string value;
  for (const auto& [key, v] : Declarations(style)) {
    if (key == property) value = v;
  }
  return value;
}

// Drops each earlier declaration of the property and appends the new one; an empty value just
// removes it. The whole text is rewritten in one form: setting color to blue in
// "top:1px;Color:red" gives "top: 1px; color: blue;".
std::string SetStyleProperty(const std::string& style, const std::string& property, const std::string& value) {
  auto declarations = Declarations(style);
  std::erase_if(declarations, [&](const auto& d) { return d.first == property; });
  if (!value.empty()) declarations.emplace_back(property, value);
  std::string out;
  for (const auto& [key, v] : declarations) {
    if (!out.empty()) out += " ";
    out += key + ": " + v + ";";
  }
  return out;
}

}  // namespace platform::browser

namespace platform::browser {

// The position word matches in any case. A false return comes before parsing, so the tree is
// unchanged.
bool InsertAdjacentHtml(Dom& dom, Node* node, const std::string& where, const std::string& html) {
  std::string w;
  for (char c : where) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Node* parent;
  size_t index;
  if (w == "beforebegin" || w == "afterend") {
    parent = node->parent;
    // A sibling of the html element would sit directly under the document, so that is refused, as
    // is a node without a parent.
    if (!parent || parent->kind == Node::Kind::Document) return false;
    index = Dom::IndexInParent(node) + (w == "afterend" ? 1 : 0);
  } else if (w == "afterbegin" || w == "beforeend") {
    parent = node;
    index = w == "afterbegin" ? 0 : node->children.size();
  } else {
    return false;
  }
  // The index advances with each node to keep source order: after a node at 2, two new nodes land
  // at 3 and 4.
  for (Node* n : dom.ParseFragment(html)) Dom::Insert(parent, index++, n);
  dom.Touch();
  return true;
}

void SetInnerHtml(Dom& dom, Node* node, const std::string& html) {
  while (!node->children.empty()) Dom::Detach(node->children.back());
  size_t index = 0;
  for (Node* n : dom.ParseFragment(html)) Dom::Insert(node, index++, n);
  dom.Touch();
}

}  // namespace platform::browser
