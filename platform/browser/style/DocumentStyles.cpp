/*
 * Matches style rules against the document's nodes and keeps what the layout's elements take from
 * that. Match gets candidate rules from the StyleMatching, lets each rule's selector question a
 * Tree made on first use, and sorts the hits by box; MatchAhead runs it over a list of nodes, and
 * TakeMatched hands each kept result out once. The Tree keeps its answers under node pointers, so
 * Forget has to be called when nodes change or go, and the next Match starts a fresh one. The
 * cascades live apart from this, under node indexes or element addresses, until ForgetCascades.
 */
#include "platform/browser/style/DocumentStyles.h"

#include <optional>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/browser/style/ElementStyles.h"

namespace platform::browser {

namespace {

const Node* Of(SelectorTree::Element e) { return static_cast<const Node*>(e); }

// Multiplying by an odd constant keeps different parts different, so keys that share a test but
// not a part do not fall on one hash.
struct KeyHash {
  size_t operator()(const SelectorTree::Key& key) const {
    return std::hash<const void*>()(key.test) ^ (key.part * 0x9e3779b97f4a7c15ull);
  }
};
using KeyMap = std::unordered_map<SelectorTree::Key, bool, KeyHash>;

// What a parent knows of its element children for sibling and structural
// selectors: their positions, counted once, and which child first passes
// a test, each child tried once for each test however many siblings ask.
class Siblings {
 public:
  // Children that are not elements take no position: for p, text, div, p the last p is 3rd of all
  // and 2nd of its type. The count of a type is known only after the whole pass, so a second loop
  // fills it in.
  explicit Siblings(const Node& parent) {
    std::unordered_map<std::string_view, size_t> ofType;  // counted children of each tag
    for (const Node* child : parent.children) {
      if (!child->IsElement()) continue;
      order_.push_back(child);
      positions_[child] = Place{order_.size(), ++ofType[child->tag], 0};
    }
    for (auto& [child, place] : positions_) place.ofTypeCount = ofType[child->tag];
  }

  // Gives 0 for a node that is not among the children. From the end, the 2nd of 5 is 5 - 2 + 1 =
  // 4th.
  int64_t Position(const Node* el, bool fromEnd, bool ofType) const {
    const Place* at = Find(el);
    if (!at) return 0;
    const size_t count = ofType ? at->ofTypeCount : order_.size();
    const size_t idx = ofType ? at->ofType : at->all;
    return static_cast<int64_t>(fromEnd ? count - idx + 1 : idx);
  }
  const Node* Before(const Node* el) const {
    const Place* at = Find(el);
    // Positions are 1-based and order_ is 0-based, so the previous sibling is at all - 2; the test
    // for 2 keeps that unsigned subtraction from wrapping at the first child.
    return at && at->all >= 2 ? order_[at->all - 2] : nullptr;
  }
  const Node* After(const Node* el) const {
    const Place* at = Find(el);
    return at && at->all < order_.size() ? order_[at->all] : nullptr;
  }
  // The scan is shared by all siblings asking the same key and goes on where the last one stopped,
  // trying only children before `el`. For the 4th child it tries at most the first three. Since
  // the first match is kept, comparing its position with that of `el` is enough: a match at 2
  // answers true for the 3rd child and false for the 2nd.
  bool AnyBefore(const Node* el, SelectorTree::Key key, const SelectorTree::Test& test) {
    const Place* at = Find(el);
    if (!at) return false;
    // A test may itself ask about siblings and add scans; references into an unordered_map stay
    // valid when it grows.
    Scan& scan = scans_[key];
    while (!scan.match && scan.scanned + 1 < at->all) {
      if (test(order_[scan.scanned++])) scan.match = scan.scanned;
    }
    return scan.match && scan.match < at->all;
  }
  // The mirror of AnyBefore, from the last child towards `el`. With 5 children and `el` the 3rd,
  // it tries positions 5 and 4, then stops.
  bool AnyAfter(const Node* el, SelectorTree::Key key, const SelectorTree::Test& test) {
    const Place* at = Find(el);
    if (!at) return false;
    Scan& scan = backScans_[key];
    while (!scan.match && at->all + scan.scanned < order_.size()) {
      const size_t position = order_.size() - scan.scanned++;
      if (test(order_[position - 1])) scan.match = position;
    }
    // A match of 0, for none yet, is never greater than a 1-based position, so it needs no check
    // of its own.
    return scan.match > at->all;
  }

 private:
  struct Place {
    size_t all;          // 1-based among the element children
    size_t ofType;       // 1-based among those of its tag
    size_t ofTypeCount;  // the element children of its tag
  };
  // Null for a node its parent does not list, such as one made by StandIn; the callers then answer
  // as for a node without siblings.
  const Place* Find(const Node* el) const {
    auto found = positions_.find(el);
    return found == positions_.end() ? nullptr : &found->second;
  }

  std::vector<const Node*> order_;  // the element children
  std::unordered_map<const Node*, Place> positions_;
  struct Scan {
    size_t scanned = 0;  // children tried, from the front (the back)
    size_t match = 0;    // 1-based position of the first (last) match; 0 for none yet
  };
  std::unordered_map<SelectorTree::Key, Scan, KeyHash> scans_, backScans_;
};

}  // namespace

// The document's nodes as the matcher sees them while their styles are
// matched, answering from what it keeps for each node.
class DocumentStyles::Tree final : public SelectorTree {
 public:
  explicit Tree(StyleMatching& matching) : matching_(matching) {}

  // Each call spends a step of the matching, so asking has an effect.
  bool Stop() override { return !matching_.SpendStep(); }
  Element Parent(Element e) override { return nodes_.Parent(e); }
  bool IsRoot(Element e) override { return nodes_.IsRoot(e); }
  std::string_view Tag(Element e) override { return nodes_.Tag(e); }
  const char* Attribute(Element e, const std::string& name) override { return nodes_.Attribute(e, name); }
  bool Checked(Element e) override { return nodes_.Checked(e); }
  void ForEachChild(Element e, const Test& visit) override { nodes_.ForEachChild(e, visit); }
  bool HasContent(Element e) override { return nodes_.HasContent(e); }

  Element PreviousSibling(Element e) override {
    Siblings* siblings = SiblingsOf(e);
    return siblings ? siblings->Before(Of(e)) : nullptr;
  }
  Element NextSibling(Element e) override {
    Siblings* siblings = SiblingsOf(e);
    return siblings ? siblings->After(Of(e)) : nullptr;
  }
  int64_t Position(Element e, bool fromEnd, bool ofType) override {
    Siblings* siblings = SiblingsOf(e);
    // SiblingsOf is null where the parent is missing or is not an element; the base class then
    // answers without the kept positions.
    return siblings ? siblings->Position(Of(e), fromEnd, ofType) : SelectorTree::Position(e, fromEnd, ofType);
  }
  bool AnyEarlierSibling(Element e, Key key, const Test& test) override {
    Siblings* siblings = SiblingsOf(e);
    return siblings ? siblings->AnyBefore(Of(e), key, test) : SelectorTree::AnyEarlierSibling(e, key, test);
  }
  bool AnyLaterSibling(Element e, Key key, const Test& test) override {
    Siblings* siblings = SiblingsOf(e);
    return siblings ? siblings->AnyAfter(Of(e), key, test) : SelectorTree::AnyLaterSibling(e, key, test);
  }

  // Each ancestor keeps whether the test holds above it, so that the
  // children of one parent, and the descendants of one ancestor, walk up
  // once: "p div div div div div div" over 60 nested divs made tens of
  // millions of walks.
  bool AnyAncestor(Element e, Key key, const Test& test) override {
    // These point into above_, whose entries keep their addresses while more are added during the
    // walk.
    std::vector<KeyMap*> chain;  // those that learn the answer
    bool answer = false;
    for (Element p = Parent(e); p; p = Parent(p)) {
      if (test(p)) {
        answer = true;
        break;
      }
      // What is kept for p speaks of the nodes above it, not of p itself, so p has to be tested
      // before its kept answer is read.
      KeyMap& kept = above_[Of(p)];
      auto found = kept.find(key);
      if (found != kept.end()) {
        answer = found->second;
        break;
      }
      chain.push_back(&kept);
    }
    // Each node in the chain failed the test itself, so the answer found further up, or false at
    // the top, holds for all of them. `e` is not among them: its parent holds the answer its
    // siblings will find.
    for (KeyMap* m : chain) m->emplace(key, answer);
    return answer;
  }

  // Each element keeps whether the test holds below it, so that an
  // ancestor's question is answered from its children's answers. The
  // subtree is walked with a stack of its own: a script may nest elements
  // deeper than calls can.
  bool AnyDescendant(Element e, Key key, const Test& test) override {
    if (std::optional<bool> kept = KeptBelow(Of(e), key)) return *kept;
    struct Frame {
      const Node* node;
      size_t next;  // its next child to try
    };
    std::vector<Frame> stack{{Of(e), 0}};
    bool childHeld = false;  // the answer of the frame finished last
    while (true) {
      Frame& f = stack.back();
      // Takes over the result of a child frame just finished, and clears it so that it counts for
      // this frame only.
      bool held = childHeld, descended = false;
      childHeld = false;
      const ChildList& children = f.node->children;
      while (!held && f.next < children.size()) {
        // The index moves on before any descent, so that a resumed frame goes on with the
        // following child.
        const Node* child = children[f.next++];
        if (!child->IsElement()) continue;
        if (test(child)) {
          held = true;
        } else if (std::optional<bool> kept = KeptBelow(child, key)) {
          held = *kept;
        } else {
          // Growing the stack may move the frames and leave `f` dangling, so the loop is left at
          // once and `f` is fetched again.
          stack.push_back({child, 0});
          descended = true;
          break;
        }
      }
      if (descended) continue;
      // A true answer ends the frame early and passes up through childHeld, so every frame on the
      // stack records true without trying its remaining children.
      below_[f.node].emplace(key, held);
      stack.pop_back();
      if (stack.empty()) return held;
      childHeld = held;
    }
  }

  // The keys of `node` and of its ancestors.
  const AncestorFilter& KeysUpHere(const Node* node) {
    std::vector<const Node*> path;  // from `node` up, those not yet known
    const AncestorFilter* known = nullptr;
    for (const Node* n = node; n && n->IsElement(); n = n->parent) {
      auto found = keys_.find(n);
      if (found != keys_.end()) {
        known = &found->second;
        break;
      }
      path.push_back(n);
    }
    AncestorFilter keys = known ? *known : AncestorFilter();
    // Goes from the outermost unknown node inwards, so that `keys` holds a node's own keys and all
    // those above it when its copy is stored.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const std::string* id = (*it)->Attribute("id");
      const std::string* cls = (*it)->Attribute("class");
      keys.Add((*it)->tag.c_str(), id ? id->c_str() : nullptr, cls ? cls->c_str() : nullptr);
      known = &keys_.emplace(*it, keys).first->second;
    }
    return *known;
  }

 private:
  // No value means not yet worked out, which is different from a kept false.
  std::optional<bool> KeptBelow(const Node* node, Key key) const {
    auto at = below_.find(node);
    if (at == below_.end()) return std::nullopt;
    auto found = at->second.find(key);
    return found == at->second.end() ? std::nullopt : std::optional<bool>(found->second);
  }
  // The parent of `e` counts its children once; most questions are about
  // one element or its siblings, so the last parent is at hand.
  Siblings* SiblingsOf(Element e) {
    const Node* parent = Of(e)->parent;
    if (!parent || !parent->IsElement()) return nullptr;
    if (parent != parentAsked_) {
      parentAsked_ = parent;
      auto found = siblings_.find(parent);
      // The children are counted only here; ones added or removed later are not seen until Forget
      // drops the tree. The pointer kept below stays valid as siblings_ grows.
      if (found == siblings_.end()) found = siblings_.emplace(parent, Siblings(*parent)).first;
      parentSiblings_ = &found->second;
    }
    return parentSiblings_;
  }

  StyleMatching& matching_;
  NodeTree nodes_;
  std::unordered_map<const Node*, KeyMap> above_, below_;
  std::unordered_map<const Node*, Siblings> siblings_;
  std::unordered_map<const Node*, AncestorFilter> keys_;
  const Node* parentAsked_ = nullptr;
  Siblings* parentSiblings_ = nullptr;
};

DocumentStyles::DocumentStyles(StyleMatching& matching) : matching_(matching) {}

DocumentStyles::~DocumentStyles() = default;

// Destroys the nodes StandIn returned, so references to them end here. The cascades stay, as they
// are not kept by node.
void DocumentStyles::Forget() {
  tree_.reset();
  standIns_.clear();
  ahead_.clear();
  aheadKept_.clear();
  aheadSheet_ = nullptr;
}

// A later declaration wins unless the one before it is important and it is not: after an important
// "none", a plain "block" changes nothing, while an important "block" replaces it. A block without
// display leaves both as they were and still counts as read.
bool DisplayAfter(const litehtml::style* declared, std::string& value, bool& important) {
  if (!declared) return false;
  const char* display = declared->get_property("display");
  if (!display) return true;
  const bool own = CascadedImportant(*declared, "display");
  if (own || !important) {
    value = display;
    important = own;
  }
  return true;
}

void StyleAttributeDisplayAfter(const char* style, std::string& value, bool& important) {
  litehtml::style declared;
  declared.add(style, nullptr, nullptr);
  DisplayAfter(&declared, value, important);
}

std::string DocumentStyles::DeclaredDisplay(const Node& node, const RuleSheet& master, const RuleSheet& page,
                                            DeclarationCache& declarations) {
  auto attribute = [&](const char* name) {
    const std::string* value = node.Attribute(name);
    return value ? value->c_str() : nullptr;
  };
  const bool hidden = HiddenByAttributes(node.tag.c_str(), attribute("hidden"), attribute("type"));
  std::string display;
  bool important = false;
  for (const RuleSheet* sheet : {&master, &page}) {
    // The loop runs over matched_, which Match refills, so nothing in its body may call Match.
    for (const StyleRule* rule : Match(node, *sheet).element) {
      if (!DisplayAfter(declarations.Find(rule->block->declarations, rule->block->base), display, important)) {
        // Find also gives null when the page's memory has no room for the parse, and the display
        // is then left unknown too.
        return std::string();
      }
    }
    // The hiding attributes stand between the two sheets, so that a rule of the page can still
    // show the node.
    if (sheet == &master && hidden) display = "none";
  }
  if (const std::string* own = node.Attribute("style")) {
    if (own->find("var(") != std::string::npos) return std::string();
    StyleAttributeDisplayAfter(own->c_str(), display, important);
  }
  return display.empty() ? "inline" : display;
}

void DocumentStyles::MatchAhead(const std::vector<Node*>& nodes, const RuleSheet& sheet,
                                DeclarationCache& declarations, bool skipHidden) {
  // Drops whatever an earlier run kept that no element took.
  ahead_.assign(nodes.size(), MatchedRules());
  aheadKept_.assign(nodes.size(), false);
  aheadSheet_ = &sheet;
  // Hidden nodes and those below them; a parent stands before its children.
  std::unordered_set<const Node*> hidden;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node* node = nodes[i];
    if (!node || !node->IsElement()) continue;
    if (node->parent && hidden.count(node->parent)) {
      // A node below a hidden one is noted as hidden too, so that its own children are skipped in
      // turn. Its aheadKept_ stays false, and TakeMatched gives null for it.
      hidden.insert(node);
      continue;
    }
    MatchedRules& kept = ahead_[i];
    // Copied, because the next Match overwrites the result it returned.
    kept = Match(*node, sheet);
    aheadKept_[i] = true;
    if (!skipHidden) continue;
    // A style attribute's var()s may show it again once worked out.
    const std::string* own = node->Attribute("style");
    if (own && (own->find("var(") != std::string::npos || own->find("--") != std::string::npos)) continue;
    std::string display;
    bool important = false;
    // Starts from what the node's cascade already holds, so that an important display noted there
    // stands against plain ones in these rules.
    if (i < cascades_.size() && cascades_[i]) {
      const ElementCascade& cascade = *cascades_[i];
      if (const char* value = cascade.Cascaded("display")) display = value;
      important = CascadedImportant(cascade.Declared(), "display");
    }
    bool known = true;
    for (const StyleRule* rule : kept.element) {
      known = known && DisplayAfter(declarations.Find(rule->block->declarations, rule->block->base), display, important);
    }
    // An unknown display does not count as hidden: matching the descendants after all costs only
    // time.
    if (known && strcasecmp(display.c_str(), "none") == 0) hidden.insert(node);
  }
}

// Sheets are compared by address, so the caller has to pass the same object it gave MatchAhead.
// Each result handed out lies in taken_, and the next one taken replaces it.
const MatchedRules* DocumentStyles::TakeMatched(size_t index, const RuleSheet& sheet) {
  if (&sheet != aheadSheet_ || index >= ahead_.size() || !aheadKept_[index]) return nullptr;
  aheadKept_[index] = false;
  taken_ = std::move(ahead_[index]);
  ahead_[index] = MatchedRules();
  return &taken_;
}

ElementCascade& DocumentStyles::Cascade(size_t index) {
  if (index >= cascades_.size()) cascades_.resize(index + 1);
  // The cascades are held by pointer, so references given out earlier survive the resize.
  std::unique_ptr<ElementCascade>& cascade = cascades_[index];
  if (!cascade) cascade = std::make_unique<ElementCascade>();
  return *cascade;
}

// Keyed by the element's address: an entry left after its element is gone could be found by a new
// one at the same address, so ForgetCascades has to come with each new layout.
ElementCascade& DocumentStyles::Cascade(const void* element) { return otherCascades_[element]; }

ElementCascade& DocumentStyles::PseudoCascade(size_t index, bool before) {
  // Two keys for each index: for index 3, ::before is 6 and ::after 7.
  return pseudoCascades_[index * 2 + (before ? 0 : 1)];
}

void DocumentStyles::ForgetCascades() {
  cascades_.clear();
  otherCascades_.clear();
  pseudoCascades_.clear();
}

const Node& DocumentStyles::StandIn(std::string tag, std::vector<std::pair<std::string, std::string>> attributes,
                                    const Node* parent) {
  Node& node = standIns_.emplace_back();
  node.tag = std::move(tag);
  node.attributes = std::move(attributes);
  node.parent = const_cast<Node*>(parent);
  return node;
}

const MatchedRules& DocumentStyles::Match(const Node& node, const RuleSheet& sheet) {
  matched_.element.clear();
  matched_.before.clear();
  matched_.after.clear();
  if (!tree_) tree_ = std::make_unique<Tree>(matching_);
  // The filter takes the parent's keys, since the node's own id, class and tag must not count as
  // an ancestor's. The IsElement check also keeps to what KeysUpHere requires.
  const AncestorFilter ancestors =
      node.parent && node.parent->IsElement() ? tree_->KeysUpHere(node.parent) : AncestorFilter();
  const std::string* id = node.Attribute("id");
  const std::string* cls = node.Attribute("class");
  for (const RuleCandidate& c : matching_.Candidates(sheet, node.tag.c_str(), id ? id->c_str() : nullptr,
                                                     cls ? cls->c_str() : nullptr, ancestors)) {
    // Candidates only narrows the choice; the selector decides. Rules are added in the order the
    // candidates come, which becomes their order in each list.
    if (!c.rule->selector->MatchesRule(*tree_, &node)) continue;
    switch (c.rule->target) {
      case PseudoElement::None: matched_.element.push_back(c.rule); break;
      case PseudoElement::Before: matched_.before.push_back(c.rule); break;
      case PseudoElement::After: matched_.after.push_back(c.rule); break;
      // Rules for other pseudo-elements match here but go to none of the three boxes, so they are
      // left out.
      case PseudoElement::Other: break;
    }
  }
  return matched_;
}

}  // namespace platform::browser
