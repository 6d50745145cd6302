#include "platform/browser/style/SelectorBounds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/browser/style/StyleSheetText.h"

namespace platform::browser {

// The library's style sheet holds nothing but its list of rules, and gives
// no way to make one of some of another's: a sheet is interconvertible with
// its one member.
static_assert(std::is_standard_layout_v<litehtml::css>);
static_assert(sizeof(litehtml::css) == sizeof(litehtml::css_selector::vector));

litehtml::css_selector::vector& RulesOf(litehtml::css& sheet) {
  return *reinterpret_cast<litehtml::css_selector::vector*>(&sheet);
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  if (std::none_of(out.begin(), out.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return out;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

size_t Occurrences(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

bool SelectorWithinBounds(const litehtml::css_selector& selector) {
  size_t parts = 0;
  for (const litehtml::css_selector* part = &selector; part; part = part->m_left.get()) {
    if (++parts > kMaxSelectorParts) return false;
    for (const litehtml::css_attribute_selector& attr : part->m_right.m_attrs) {
      if (attr.condition != litehtml::select_pseudo_class) continue;
      if (attr.val.size() > kMaxPseudoClassText || Occurrences(Lower(attr.val), "not(") > kMaxNotNesting) {
        return false;
      }
    }
  }
  return true;
}

namespace {

// The library's reading of an+b: spaces dropped, the number before the last
// "n" and the one after it, each as atoi reads it ("n+1" is 0n+1). Texts
// it might read otherwise are left to it.
bool ReadNthParameter(std::string_view text, int* num, int* off) {
  if (text == "odd" || text == "even") {
    *num = 2;
    *off = text == "odd" ? 1 : 0;
    return true;
  }
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789+- n") != std::string_view::npos) {
    return false;
  }
  char beforeN[17] = {}, current[17] = {};
  size_t length = 0;
  for (char c : text) {
    if (c == 'n') {
      std::memcpy(beforeN, current, sizeof current);
      std::memset(current, 0, sizeof current);
      length = 0;
    } else if (c != ' ') {
      current[length++] = c;
    }
  }
  *num = std::atoi(beforeN);
  *off = std::atoi(current);
  return true;
}

}  // namespace

bool ReadStructuralPseudoClass(std::string_view text, StructuralPseudoClass* out) {
  static const struct {
    std::string_view name;
    bool nth, only, ofType, fromEnd;
  } kKinds[] = {{"first-child", false, false, false, false},     {"last-child", false, false, false, true},
                {"first-of-type", false, false, true, false},    {"last-of-type", false, false, true, true},
                {"only-child", false, true, false, false},       {"only-of-type", false, true, true, false},
                {"nth-child", true, false, false, false},        {"nth-last-child", true, false, false, true},
                {"nth-of-type", true, false, true, false},       {"nth-last-of-type", true, false, true, true}};
  *out = StructuralPseudoClass{};
  const size_t open = text.find('(');
  const std::string_view name = text.substr(0, open);
  const bool negated = name == "not";
  const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.name == name; });
  if (!negated && kind == std::end(kKinds)) return false;
  if (!negated && kind->nth != (open != std::string_view::npos)) return false;
  std::string_view parameter;
  if (open != std::string_view::npos) {
    // Only one pseudo-class inside :not(), and an argument whose bracket
    // closes at the text's end.
    if (negated && (text.size() < open + 3 || text[open + 1] != ':' || text[open + 2] == ':')) return false;
    if (text.back() != ')') return false;
    int depth = 0;
    for (size_t i = open; i + 1 < text.size(); ++i) {
      depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
      if (depth == 0) return false;
    }
    parameter = text.substr(open + 1, text.size() - open - 2);
  }
  if (negated) {
    if (!ReadStructuralPseudoClass(parameter.substr(1), out) || out->negated) return false;
    out->negated = true;
    return true;
  }
  out->only = kind->only;
  out->ofType = kind->ofType;
  out->fromEnd = kind->fromEnd;
  out->off = 1;
  return !kind->nth || ReadNthParameter(parameter, &out->num, &out->off);
}

namespace {

// `part` prepared; null when it has nothing to prepare.
std::unique_ptr<PreparedPart> Prepare(const litehtml::css_element_selector& part) {
  if (std::none_of(part.m_attrs.begin(), part.m_attrs.end(),
                   [](const auto& attr) { return attr.condition == litehtml::select_pseudo_class; })) {
    return nullptr;
  }
  auto prepared = std::make_unique<PreparedPart>();
  prepared->rest.m_tag = part.m_tag;
  bool any = false;
  for (const litehtml::css_attribute_selector& attr : part.m_attrs) {
    if (attr.condition == litehtml::select_pseudo_class) {
      StructuralPseudoClass test;
      if (ReadStructuralPseudoClass(attr.val, &test)) {
        prepared->structural.push_back(test);
        any = true;
        continue;
      }
      // :not() of a compound, parsed as the library parses it, and
      // :has() of a child combinator and a compound; one whose bracket
      // closes before the end, or with quotes and more brackets, is left
      // to the library (which matches no :has()).
      const std::string& text = attr.val;
      const bool negated = text.compare(0, 4, "not(") == 0;
      const size_t open = negated || text.compare(0, 4, "has(") == 0 ? 4 : 0;
      bool whole = open && text.size() > open + 1 && text.back() == ')' &&
                   (text.find_first_of("\"'") == std::string::npos ||
                    text.find_first_of("()", open) == text.size() - 1);
      int depth = 0;
      for (size_t i = open - 1; whole && i + 1 < text.size(); ++i) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        whole = depth > 0;
      }
      std::string argument = whole ? text.substr(open, text.size() - open - 1) : std::string();
      if (whole && !negated) {
        const size_t child = argument.find_first_not_of(" \t\r\n\f");
        whole = child != std::string::npos && argument[child] == '>';
        argument = whole ? argument.substr(child + 1) : std::string();
        const size_t start = argument.find_first_not_of(" \t\r\n\f");
        argument = start == std::string::npos ? std::string() : argument.substr(start);
        // One compound: no further combinator.
        whole = !argument.empty() && argument.find_first_of(" \t\r\n\f>+~,") == std::string::npos;
      }
      if (whole) {
        litehtml::css_element_selector inner;
        inner.parse(argument);
        const bool plain = std::none_of(inner.m_attrs.begin(), inner.m_attrs.end(), [](const auto& a) {
          return a.condition == litehtml::select_pseudo_class || a.condition == litehtml::select_pseudo_element;
        });
        if (plain) {
          (negated ? prepared->excluded : prepared->childRequired).push_back(std::move(inner));
          any = true;
          continue;
        }
      }
    }
    prepared->rest.m_attrs.push_back(attr);
  }
  return any ? std::move(prepared) : nullptr;
}

}  // namespace

// A sheet's rules by what their rightmost part requires: an id, a class, a
// tag or none of them. Positions rise in each list.
struct StyleMatching::Index {
  std::unordered_map<std::string, std::vector<uint32_t>> byId, byClass, byTag;
  std::vector<uint32_t> anyElement;
  litehtml::css subset;
  std::vector<uint32_t> picked;

  std::vector<AncestorFilter> ancestorsNeeded;  // by position

  Index(const litehtml::css& sheet,
        std::unordered_map<const litehtml::css_element_selector*, std::unique_ptr<PreparedPart>>& prepared) {
    const litehtml::css_selector::vector& rules = sheet.selectors();
    ancestorsNeeded.resize(rules.size());
    byClass.reserve(rules.size() / 2);
    for (uint32_t i = 0; i < rules.size(); ++i) {
      const litehtml::css_selector& rule = *rules[i];
      if (!SelectorWithinBounds(rule)) continue;
      for (const litehtml::css_selector* part = &rule; part; part = part->m_left.get()) {
        if (prepared.count(&part->m_right)) continue;
        if (auto one = Prepare(part->m_right)) prepared.emplace(&part->m_right, std::move(one));
      }
      // A part left of a descendant or child combinator is an ancestor of
      // the part right of it, which is the element, one of its ancestors
      // or a sibling of one (whose ancestors are the same).
      for (const litehtml::css_selector* part = &rule; part->m_left; part = part->m_left.get()) {
        if (part->m_combinator != litehtml::combinator_descendant &&
            part->m_combinator != litehtml::combinator_child) {
          continue;
        }
        const litehtml::css_element_selector& ancestor = part->m_left->m_right;
        if (ancestor.m_tag != "*" && !ancestor.m_tag.empty()) ancestorsNeeded[i].AddKey(ancestor.m_tag);
        for (const litehtml::css_attribute_selector& attr : ancestor.m_attrs) {
          if (attr.condition != litehtml::select_equal) continue;
          if (attr.attribute == "id" && !attr.val.empty()) ancestorsNeeded[i].AddKey(attr.val);
          if (attr.attribute == "class") {
            for (const std::string& name : attr.class_val) ancestorsNeeded[i].AddKey(name);
          }
        }
      }
      const litehtml::css_element_selector& right = rule.m_right;
      std::vector<uint32_t>* list = nullptr;
      for (const litehtml::css_attribute_selector& attr : right.m_attrs) {
        if (attr.condition != litehtml::select_equal) continue;
        if (attr.attribute == "id" && !attr.val.empty()) {
          list = &byId[Lower(attr.val)];
          break;
        }
        if (attr.attribute == "class" && !attr.class_val.empty() && !list) list = &byClass[Lower(attr.class_val[0])];
      }
      if (!list && right.m_tag != "*" && !right.m_tag.empty()) list = &byTag[Lower(right.m_tag)];
      (list ? *list : anyElement).push_back(i);
    }
  }

  std::vector<const std::vector<uint32_t>*> lists;  // of the element asking

  void Add(const std::unordered_map<std::string, std::vector<uint32_t>>& byKey, const std::string& key) {
    auto found = byKey.find(key);
    if (found != byKey.end()) lists.push_back(&found->second);
  }
};

StyleMatching::StyleMatching() = default;
StyleMatching::~StyleMatching() = default;

const PreparedPart* StyleMatching::Prepared(const litehtml::css_element_selector& part) const {
  auto found = prepared_.find(&part);
  return found == prepared_.end() ? nullptr : found->second.get();
}

void StyleMatching::ForgetRules() {
  indexes_.clear();
  prepared_.clear();
}

void StyleMatching::Reset() {
  ForgetRules();
  trials_ = 0;
  handedOn_ = 0;
}

const litehtml::css& StyleMatching::Candidates(const litehtml::css& sheet, const char* tag, const char* id,
                                               const char* classes, const AncestorFilter& ancestors) {
  std::unique_ptr<Index>& index = indexes_[&sheet];
  if (!index) index = std::make_unique<Index>(sheet, prepared_);
  Index& x = *index;
  litehtml::css_selector::vector& rules = RulesOf(x.subset);
  rules.clear();
  if (trials_ >= kMaxRuleTrials) return x.subset;  // spent: the rest of the page keeps the styles it has
  x.lists.clear();
  if (!x.anyElement.empty()) x.lists.push_back(&x.anyElement);
  if (tag) x.Add(x.byTag, Lower(tag));
  if (id && *id) x.Add(x.byId, Lower(id));
  if (classes) {
    std::string all = Lower(classes);
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find_first_of(" \t\n\f\r", at);
      if (end == std::string::npos) end = all.size();
      if (end > at) x.Add(x.byClass, all.substr(at, end - at));
      at = end + 1;
    }
  }
  x.picked.clear();
  for (const std::vector<uint32_t>* list : x.lists) x.picked.insert(x.picked.end(), list->begin(), list->end());
  if (x.lists.size() > 1) {
    std::sort(x.picked.begin(), x.picked.end());
    x.picked.erase(std::unique(x.picked.begin(), x.picked.end()), x.picked.end());
  }
  trials_ += x.picked.size();
  if (trials_ > kMaxRuleTrials) return x.subset;
  const litehtml::css_selector::vector& all = sheet.selectors();
  for (uint32_t i : x.picked) {
    if (ancestors.Covers(x.ancestorsNeeded[i])) rules.push_back(all[i]);
  }
  handedOn_ += rules.size();
  return x.subset;
}

void AncestorFilter::AddKey(std::string_view key) {
  // Two bits a key, from halves of one hash of its lower case.
  uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  for (uint64_t bit : {hash & 255, (hash >> 32) & 255}) bits_[bit / 64] |= uint64_t{1} << (bit % 64);
}

void AncestorFilter::Add(const char* tag, const char* id, const char* classes) {
  if (tag && *tag) AddKey(tag);
  if (id && *id) AddKey(id);
  if (!classes) return;
  const std::string_view all = classes;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find_first_of(" \t\n\f\r", at);
    if (end == std::string_view::npos) end = all.size();
    if (end > at) AddKey(all.substr(at, end - at));
    at = end + 1;
  }
}

void AncestorFilter::Merge(const AncestorFilter& other) {
  for (int i = 0; i < 4; ++i) bits_[i] |= other.bits_[i];
}

bool AncestorFilter::Covers(const AncestorFilter& required) const {
  for (int i = 0; i < 4; ++i) {
    if ((required.bits_[i] & ~bits_[i]) != 0) return false;
  }
  return true;
}

void SiblingIndex::Reset() {
  counted_ = false;
  order_.clear();
  positions_.clear();
  ofType_.clear();
  scans_.clear();
}

// The children the library counts: all but text, and the ::before and
// ::after boxes the library keeps among them.
void SiblingIndex::Count(const litehtml::elements_vector& children) {
  if (counted_) return;
  counted_ = true;
  for (const litehtml::element::ptr& child : children) {
    if (child->get_display() == litehtml::display_inline_text) continue;
    if (const char* tag = child->get_tagName(); tag && tag[0] == ':' && tag[1] == ':') continue;
    order_.push_back(child.get());
    size_t ofType = ++ofType_[child->get_tagName()];
    positions_[child.get()] = Position{order_.size(), ofType};
  }
}

const SiblingIndex::Position* SiblingIndex::Find(const litehtml::element& el) const {
  auto found = positions_.find(&el);
  return found == positions_.end() ? nullptr : &found->second;
}

bool SiblingIndex::IsNthChild(const litehtml::elements_vector& children, const litehtml::element& el, int num,
                              int off, bool ofType, bool fromEnd) {
  Count(children);
  const Position* at = Find(el);
  if (!at) return false;
  const long long count = static_cast<long long>(ofType ? ofType_[el.get_tagName()] : order_.size());
  long long idx = static_cast<long long>(ofType ? at->ofType : at->all);
  if (fromEnd) idx = count - idx + 1;
  // The library's test, as it makes it.
  if (num != 0) return idx - off >= 0 && (idx - off) % num == 0;
  return idx == off;
}

bool SiblingIndex::IsOnlyChild(const litehtml::elements_vector& children, const litehtml::element& el, bool ofType) {
  Count(children);
  return (ofType ? ofType_[el.get_tagName()] : order_.size()) <= 1;
}

litehtml::element::ptr SiblingIndex::AdjacentMatch(const litehtml::elements_vector& children,
                                                   const litehtml::element& el, const litehtml::css_selector& selector,
                                                   bool applyPseudo, bool* isPseudo) {
  Count(children);
  const Position* at = Find(el);
  if (!at || at->all < 2) return nullptr;
  litehtml::element* before = order_[at->all - 2];
  int res = before->select(selector, applyPseudo);
  if (res == litehtml::select_no_match) return nullptr;
  if (isPseudo) *isPseudo = (res & litehtml::select_match_pseudo_class) != 0;
  return before->shared_from_this();
}

litehtml::element::ptr SiblingIndex::EarlierMatch(const litehtml::elements_vector& children,
                                                  const litehtml::element& el, const litehtml::css_selector& selector,
                                                  bool applyPseudo, bool* isPseudo) {
  Count(children);
  const Position* at = Find(el);
  if (!at) return nullptr;
  Scan& scan = scans_[{&selector, applyPseudo}];
  // Each child is tried once for each rule, however many siblings ask.
  while (!scan.match && scan.scanned + 1 < at->all) {
    litehtml::element* child = order_[scan.scanned++];
    int res = child->select(selector, applyPseudo);
    if (res != litehtml::select_no_match) {
      scan.match = scan.scanned;
      scan.pseudo = (res & litehtml::select_match_pseudo_class) != 0;
    }
  }
  if (!scan.match || scan.match >= at->all) return nullptr;
  if (isPseudo) *isPseudo = scan.pseudo;
  return order_[scan.match - 1]->shared_from_this();
}

namespace {

bool IsOwnCondition(const litehtml::css_attribute_selector& attr) {
  return attr.condition <= litehtml::select_end_str && attr.class_val.empty() && attr.attribute != "id";
}

bool ValueMatches(const std::string& value, const litehtml::css_attribute_selector& attr, char mark) {
  const std::string& v = attr.val;
  if (mark == kWordMatchMark) {
    if (v.empty() || v.find_first_of(" \t\r\n\f") != std::string::npos) return false;
    for (size_t at = 0; at < value.size();) {
      const size_t end = std::min(value.find_first_of(" \t\r\n\f", at), value.size());
      if (value.compare(at, end - at, v) == 0 && end - at == v.size()) return true;
      at = end + 1;
    }
    return false;
  }
  if (mark == kDashMatchMark) return value == v || (value.size() > v.size() && value.compare(0, v.size(), v) == 0 && value[v.size()] == '-');
  switch (attr.condition) {
    case litehtml::select_exists:
      return true;
    case litehtml::select_equal:
      return value == v;
    case litehtml::select_contain_str:
      return !v.empty() && value.find(v) != std::string::npos;
    case litehtml::select_start_str:
      return !v.empty() && value.compare(0, v.size(), v) == 0;
    case litehtml::select_end_str:
      return !v.empty() && value.size() >= v.size() && value.compare(value.size() - v.size(), v.size(), v) == 0;
    default:
      return false;
  }
}

}  // namespace

bool AttributesMatch(const litehtml::element& element, const litehtml::css_element_selector& selector, bool* own) {
  *own = false;
  for (const litehtml::css_attribute_selector& attr : selector.m_attrs) {
    if (!IsOwnCondition(attr)) continue;
    *own = true;
    const char mark = attr.attribute.empty() ? 0 : attr.attribute[0];
    const bool marked = mark == kWordMatchMark || mark == kDashMatchMark;
    const char* value = element.get_attr(attr.attribute.c_str() + (marked ? 1 : 0));
    if (!value || !ValueMatches(value, attr, marked ? mark : 0)) return false;
  }
  return true;
}

litehtml::css_element_selector WithoutOwnAttributes(const litehtml::css_element_selector& selector) {
  litehtml::css_element_selector rest;
  rest.m_tag = selector.m_tag;
  for (const litehtml::css_attribute_selector& attr : selector.m_attrs) {
    if (!IsOwnCondition(attr)) rest.m_attrs.push_back(attr);
  }
  return rest;
}

}  // namespace platform::browser
