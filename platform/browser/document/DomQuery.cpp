/*
 * Turns selector text into lists of compounds and tests nodes against them. Parser reads left to
 * right by recursive descent, and :not() re-enters it for its own list. Matching runs the other
 * way: the node under test must fit a complex's last compound, and the earlier ones are then
 * sought among its ancestors and preceding siblings. Matching only reads what parsing built, and
 * relies on the parser never storing an empty complex. The caller's `stop` is handed down through
 * the matching functions that recurse.
 */
#include "platform/browser/document/DomQuery.h"

#include <algorithm>
#include <cctype>

namespace platform::browser {

namespace {

// Declared ahead because the two types contain each other: a :not() holds compounds, and a
// compound holds simples.
struct Compound;

struct Simple {
  enum class Kind { Id, Class, Attribute, Pseudo, Not };
  Kind kind = Kind::Id;
  std::string name;   // id, class, attribute or pseudo-class name
  char op = 0;        // attributes: 0 present, '=', '~', '|', '^', '$', '*'
  std::string value;  // attributes' value
  bool ignoreCase = false;
  // `2n+1` is kept as a=2, b=1, and a plain `3` as a=0, b=3.
  int32_t a = 0, b = 0;  // nth-*: an+b
  std::vector<std::vector<Compound>> negated;  // :not(list)
};

struct Compound {
  std::string tag;  // empty or "*": any
  std::vector<Simple> simples;
  // Zero on the first compound, where matching returns before it would read this.
  char combinator = 0;  // how it joins the compound before it: ' ', '>', '+', '~'
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// Bytes from 0x80 up count as name characters, so UTF-8 names pass through unharmed. The cast
// matters because isalnum is undefined for negative values.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
std::string Lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A cursor over text it only refers to, so the string must outlive the parser. When a method
// returns false, the cursor and the output are left half done and the whole parse has to be given
// up.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Reads complexes separated by commas. A nonzero `end` must be the next character and is left
  // for the caller to step over; zero demands that the whole text was used. Empty text and a
  // trailing comma both fail, since a complex needs at least one compound.
  bool List(std::vector<std::vector<Compound>>* out, size_t nesting, char end) {
    for (;;) {
      std::vector<Compound> complex;
      if (!Complex(&complex, nesting)) return false;
      out->push_back(std::move(complex));
      Blanks();
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      return end ? Peek() == end : i_ == s_.size();
    }
  }

 private:
  // Zero marks the end of the text. A NUL byte after a compound looks the same to Complex, but
  // then fails List's closing check.
  char Peek() const { return i_ < s_.size() ? s_[i_] : 0; }
  void Blanks() {
    while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
  }
  // A backslash takes the next byte literally, so `a\.b` gives the name `a.b`. The result may be
  // empty.
  std::string Name() {
    std::string name;
    while (i_ < s_.size()) {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
        name += s_[i_ + 1];
        i_ += 2;
      } else if (IsNameChar(s_[i_])) {
        name += s_[i_++];
      } else {
        break;
      }
    }
    return name;
  }
  bool Complex(std::vector<Compound>* out, size_t nesting) {
    Blanks();
    char combinator = 0;
    for (;;) {
      // The cap is per complex: a 65th compound is refused, while a comma starts a new count.
      if (out->size() == kMaxQueryParts) return false;
      Compound c;
      c.combinator = combinator;
      if (!CompoundAt(&c, nesting)) return false;
      out->push_back(std::move(c));
      // Remembers whether blanks follow the compound. In `a b` they are themselves the combinator,
      // in `a > b` they only surround it, and with no blank an unexpected character is an error.
      size_t before = i_;
      Blanks();
      char p = Peek();
      if (p == '>' || p == '+' || p == '~') {
        combinator = p;
        ++i_;
        Blanks();
      } else if (p == 0 || p == ',' || p == ')') {
        return true;
      } else if (i_ > before) {
        combinator = ' ';
      } else {
        return false;
      }
    }
  }
  bool CompoundAt(Compound* c, size_t nesting) {
    if (Peek() == '*') {
      ++i_;
      c->tag.assign(1, '*');  // not = "*": GCC 12 at -O3 warns falsely (-Wrestrict)
    } else if (IsNameChar(Peek()) || Peek() == '\\') {
      // Tag and attribute names are lowered while parsing because matching compares them exactly;
      // ids and classes keep their case.
      c->tag = Lowered(Name());
    }
    for (;;) {
      char p = Peek();
      Simple s;
      if (p == '#' || p == '.') {
        ++i_;
        s.kind = p == '#' ? Simple::Kind::Id : Simple::Kind::Class;
        s.name = Name();
        if (s.name.empty()) return false;
      } else if (p == '[') {
        ++i_;
        if (!AttributeAt(&s)) return false;
      } else if (p == ':') {
        ++i_;
        if (Peek() == ':') return false;  // pseudo-elements match no element
        if (!PseudoAt(&s, nesting)) return false;
      } else {
        break;
      }
      c->simples.push_back(std::move(s));
    }
    // Rejects an empty compound, which is how `a >` and `a,,b` fail.
    return !c->tag.empty() || !c->simples.empty();
  }
  // Starts just past the '[' and, on success, leaves the cursor just past the ']'.
  bool AttributeAt(Simple* s) {
    s->kind = Simple::Kind::Attribute;
    Blanks();
    s->name = Lowered(Name());
    if (s->name.empty()) return false;
    Blanks();
    char p = Peek();
    if (p == ']') {
      ++i_;
      return true;
    }
    if (p == '=') {
      s->op = '=';
      ++i_;
    } else if ((p == '~' || p == '|' || p == '^' || p == '$' || p == '*') && i_ + 1 < s_.size() && s_[i_ + 1] == '=') {
      s->op = p;
      i_ += 2;
    } else {
      return false;
    }
    Blanks();
    if (Peek() == '"' || Peek() == '\'') {
      char quote = s_[i_++];
      // A quoted value may be empty or hold blanks and brackets; an unquoted one must be a
      // nonempty name.
      size_t end = s_.find(quote, i_);
      if (end == std::string::npos) return false;
      s->value = s_.substr(i_, end - i_);
      i_ = end + 1;
    } else {
      s->value = Name();
      if (s->value.empty()) return false;
    }
    Blanks();
    // After a quoted value the flag needs no blank before it. After an unquoted one it does:
    // `[x=ab i]` has the flag, while `[x=abi]` has the value `abi`.
    if (Peek() == 'i' || Peek() == 'I') {
      s->ignoreCase = true;
      ++i_;
      Blanks();
    }
    if (Peek() != ']') return false;
    ++i_;
    return true;
  }
  bool PseudoAt(Simple* s, size_t nesting) {
    s->kind = Simple::Kind::Pseudo;
    s->name = Lowered(Name());
    static const char* const kPlain[] = {"first-child", "last-child", "only-child", "first-of-type", "last-of-type",
                                         "only-of-type", "empty",     "root",       "checked",       "disabled",
                                         "enabled",     "link"};
    // These take no argument. A parenthesis after one is left unread and makes Complex fail.
    for (const char* plain : kPlain) {
      if (s->name == plain) return true;
    }
    if (Peek() != '(') return false;
    ++i_;
    Blanks();
    if (s->name == "not") {
      // The outermost list takes one of the eight levels, so seven :not() can nest and an eighth
      // is refused. This bounds the recursion in parsing and in matching alike.
      if (nesting + 1 >= kMaxQueryNesting) return false;
      s->kind = Simple::Kind::Not;
      if (!List(&s->negated, nesting + 1, ')')) return false;
      // List stopped on the ')' without consuming it.
      ++i_;
      return true;
    }
    if (s->name != "nth-child" && s->name != "nth-last-child" && s->name != "nth-of-type" &&
        s->name != "nth-last-of-type") {
      return false;
    }
    size_t end = s_.find(')', i_);
    if (end == std::string::npos) return false;
    std::string arg;
    // Dropping blanks and case lets `2N + 1` reach Nth as `2n+1`.
    for (char ch : s_.substr(i_, end - i_)) {
      if (!IsBlank(ch)) arg += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    i_ = end + 1;
    return Nth(arg, &s->a, &s->b);
  }
  // Nine characters, sign included, keep the value at 999999999 or less, so stoi can neither
  // overflow nor throw.
  static bool Number(const std::string& text, int32_t* out) {
    if (text.empty() || text.size() > 9) return false;
    size_t k = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (k == text.size()) return false;
    for (size_t j = k; j < text.size(); ++j) {
      if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    }
    *out = std::stoi(text);
    return true;
  }
  // Splits the argument at its 'n'. For `-n+3` the front is `-`, giving a=-1, and the back is
  // `+3`, giving b=3; a lone `n` gives a=1, b=0.
  static bool Nth(const std::string& arg, int32_t* a, int32_t* b) {
    if (arg == "odd") return *a = 2, *b = 1, true;
    if (arg == "even") return *a = 2, *b = 0, true;
    size_t n = arg.find('n');
    if (n == std::string::npos) return *a = 0, Number(arg, b);
    std::string front = arg.substr(0, n);
    if (front.empty() || front == "+") {
      *a = 1;
    } else if (front == "-") {
      *a = -1;
    } else if (!Number(front, a)) {
      return false;
    }
    std::string back = arg.substr(n + 1);
    *b = 0;
    // The sign is required here, so `2n1` is refused.
    return back.empty() || ((back[0] == '+' || back[0] == '-') && Number(back, b));
  }

  const std::string& s_;
  size_t i_ = 0;
};

bool SameTag(const Node* n, const Node* other) { return n->IsElement() && n->tag == other->tag; }

// The element's position among its parent's elements (1-based), counted
// from the front or the back, of its own type only when asked.
int64_t Position(const Node* node, bool fromEnd, bool ofType) {
  // A node without a parent counts as an only child from either end.
  if (!node->parent) return 1;
  const auto& siblings = node->parent->children;
  int64_t position = 0;
  // Counts the node itself before reporting that it was reached, which makes the position 1-based
  // and ends the loop.
  auto count = [&](const Node* n) {
    if (n->IsElement() && (!ofType || SameTag(n, node))) ++position;
    return n == node;
  };
  if (fromEnd) {
    for (auto it = siblings.rbegin(); it != siblings.rend() && !count(*it);) ++it;
  } else {
    for (auto it = siblings.begin(); it != siblings.end() && !count(*it);) ++it;
  }
  return position;
}

// Asks whether position = a*k + b for some k of zero or more. With 2n+1, position 5 leaves 4, and
// 4/2 = 2 matches. With -n+3, position 2 leaves -1, and -1/-1 = 1 matches, but position 4 gives k
// = -1 and does not. Zero `a` is handled first to avoid dividing by it.
bool NthMatches(int32_t a, int32_t b, int64_t position) {
  if (a == 0) return position == b;
  int64_t diff = position - b;
  return diff % a == 0 && diff / a >= 0;
}

bool AttributeMatches(const Simple& s, const Node* n) {
  const std::string* v = n->Attribute(s.name);
  if (!v) return false;
  if (!s.op) return true;
  std::string value = s.ignoreCase ? Lowered(*v) : *v;
  std::string want = s.ignoreCase ? Lowered(s.value) : s.value;
  switch (s.op) {
    case '=': return value == want;
    case '~': {
      // Tokens are never empty and hold no blanks, so a wanted value that is empty or has a blank
      // matches nothing.
      auto tokens = ClassTokens(value);
      return std::find(tokens.begin(), tokens.end(), want) != tokens.end();
    }
    // `en` matches `en` and `en-US` but not `english`.
    case '|': return value == want || value.rfind(want + "-", 0) == 0;
    // An empty string is a prefix, suffix and part of any value, so these three operators refuse
    // it explicitly.
    case '^': return !want.empty() && value.rfind(want, 0) == 0;
    // The size test comes first because the unsigned subtraction would wrap for a value shorter
    // than the wanted one.
    case '$': return !want.empty() && value.size() >= want.size() && value.compare(value.size() - want.size(), want.size(), want) == 0;
    case '*': return !want.empty() && value.find(want) != std::string::npos;
    default: return false;
  }
}

// Declared early to close a cycle: this calls CompoundMatches, which calls AnyMatches for :not(),
// which calls this again.
bool ComplexMatches(const std::vector<Compound>& parts, size_t index, const Node* n,
                    const std::function<bool()>& stop);

bool AnyMatches(const std::vector<std::vector<Compound>>& list, const Node* n, const std::function<bool()>& stop) {
  for (const auto& complex : list) {
    // Starting at size() - 1 needs a nonempty complex, which Complex ensures by storing a compound
    // before it can succeed.
    if (ComplexMatches(complex, complex.size() - 1, n, stop)) return true;
  }
  return false;
}

bool PseudoMatches(const Simple& s, const Node* n) {
  const std::string& p = s.name;
  if (p == "first-child") return Position(n, false, false) == 1;
  if (p == "last-child") return Position(n, true, false) == 1;
  if (p == "only-child") return Position(n, false, false) == 1 && Position(n, true, false) == 1;
  if (p == "first-of-type") return Position(n, false, true) == 1;
  if (p == "last-of-type") return Position(n, true, true) == 1;
  if (p == "only-of-type") return Position(n, false, true) == 1 && Position(n, true, true) == 1;
  if (p == "nth-child") return NthMatches(s.a, s.b, Position(n, false, false));
  if (p == "nth-last-child") return NthMatches(s.a, s.b, Position(n, true, false));
  if (p == "nth-of-type") return NthMatches(s.a, s.b, Position(n, false, true));
  if (p == "nth-last-of-type") return NthMatches(s.a, s.b, Position(n, true, true));
  if (p == "empty") {
    // Comments and zero-length text leave an element empty; text made of blanks does not.
    return std::none_of(n->children.begin(), n->children.end(), [](const Node* c) {
      return c->IsElement() || (c->kind == Node::Kind::Text && !c->text.empty());
    });
  }
  // The top element of a detached subtree or of a fragment is not a root.
  if (p == "root") return n->parent && n->parent->kind == Node::Kind::Document;
  if (p == "checked") {
    return ((n->tag == "input") && n->Attribute("checked")) || (n->tag == "option" && n->Attribute("selected"));
  }
  bool control = n->tag == "input" || n->tag == "button" || n->tag == "select" || n->tag == "textarea";
  if (p == "disabled") return control && n->Attribute("disabled");
  if (p == "enabled") return control && !n->Attribute("disabled");
  if (p == "link") return (n->tag == "a" || n->tag == "area") && n->Attribute("href");
  return false;
}

bool CompoundMatches(const Compound& c, const Node* n, const std::function<bool()>& stop) {
  // Text, comments and fragments stop here, so the tests below deal with elements only.
  if (!n->IsElement()) return false;
  if (!c.tag.empty() && c.tag != "*" && c.tag != n->tag) return false;
  for (const Simple& s : c.simples) {
    switch (s.kind) {
      case Simple::Kind::Id: {
        const std::string* id = n->Attribute("id");
        if (!id || *id != s.name) return false;
        break;
      }
      case Simple::Kind::Class: {
        const std::string* cls = n->Attribute("class");
        if (!cls) return false;
        auto tokens = ClassTokens(*cls);
        if (std::find(tokens.begin(), tokens.end(), s.name) == tokens.end()) return false;
        break;
      }
      case Simple::Kind::Attribute:
        if (!AttributeMatches(s, n)) return false;
        break;
      case Simple::Kind::Pseudo:
        if (!PseudoMatches(s, n)) return false;
        break;
      case Simple::Kind::Not:
        // The negated complexes are anchored at this same node but may look beyond it: `:not(div
        // p)` fails for a p with a div ancestor.
        if (AnyMatches(s.negated, n, stop)) return false;
        break;
    }
  }
  return true;
}

// Skips text and comments between elements. Each call looks up the node's place from the front of
// the sibling list, so a '~' walk repeats that scan at every step.
const Node* PreviousElement(const Node* n) {
  if (!n->parent) return nullptr;
  const auto& siblings = n->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), n);
  while (it != siblings.begin()) {
    --it;
    if ((*it)->IsElement()) return *it;
  }
  return nullptr;
}

// Null at the document or a fragment, which ends the climb of the descendant combinator.
const Node* ParentElement(const Node* n) {
  return n->parent && n->parent->IsElement() ? n->parent : nullptr;
}

// Right to left: parts[index] against `n`, then what is before it against
// the nodes its combinator names.
bool ComplexMatches(const std::vector<Compound>& parts, size_t index, const Node* n,
                    const std::function<bool()>& stop) {
  // Asked on each entry, and so once for every candidate node. Recursion into earlier parts lowers
  // `index` by one, so its depth within a complex is bounded by the number of compounds.
  if (stop()) return false;
  if (!CompoundMatches(parts[index], n, stop)) return false;
  if (index == 0) return true;
  switch (parts[index].combinator) {
    case '>': {
      const Node* parent = ParentElement(n);
      // '>' and '+' have a single candidate, so a failure here is final for this node.
      return parent && ComplexMatches(parts, index - 1, parent, stop);
    }
    case '+': {
      const Node* previous = PreviousElement(n);
      return previous && ComplexMatches(parts, index - 1, previous, stop);
    }
    case '~':
      for (const Node* p = PreviousElement(n); p; p = PreviousElement(p)) {
        if (ComplexMatches(parts, index - 1, p, stop)) return true;
        // The false above may mean a stop and not a mismatch, so ask again before moving to the
        // next sibling.
        if (stop()) return false;
      }
      return false;
    // The descendant combinator tries ancestors from the nearest outwards and goes on after a
    // partial match. For `a > b c`, a nearest b whose parent is no a does not rule out a b further
    // up.
    default:
      for (const Node* p = ParentElement(n); p; p = ParentElement(p)) {
        if (ComplexMatches(parts, index - 1, p, stop)) return true;
        if (stop()) return false;
      }
      return false;
  }
}

}  // namespace

struct SelectorList {
  std::vector<std::vector<Compound>> complexes;
};

Selector::Selector() : list_(std::make_unique<SelectorList>()) {}
// Defined here because unique_ptr needs the complete SelectorList to delete it, and the header
// only declares that type.
Selector::~Selector() = default;

std::unique_ptr<Selector> Selector::Parse(const std::string& text) {
  // The constructor is private, so make_unique could not call it.
  std::unique_ptr<Selector> selector(new Selector);
  Parser parser(text);
  // Zero as the end character makes trailing text an error. On failure the partly filled list is
  // freed with the selector.
  if (!parser.List(&selector->list_->complexes, 0, 0)) return nullptr;
  return selector;
}

bool Selector::Matches(const Node* node, const std::function<bool()>& stop) const {
  return AnyMatches(list_->complexes, node, stop);
}

// Keeps order and duplicates; empty or all-blank text gives no tokens.
std::vector<std::string> ClassTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Trailing blanks bring the loop round once more with nothing left to read, and this check
    // keeps that from adding an empty token.
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace platform::browser
