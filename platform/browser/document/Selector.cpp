/*
 * Parses the text of a CSS selector list and tells whether an element matches it.
 * Selector::Parse() runs the Parser over the text and keeps the resulting complexes, which do not
 * change afterwards; Matches() and MatchesRule() then test an element against them. The matching
 * reads elements only through a SelectorTree, whose base class gives plain walks and which
 * NodeTree answers from the document's nodes. The remaining Selector methods never touch a tree:
 * they examine the parsed form for the keys, attributes and siblings a match depends on.
 */
#include "platform/browser/document/Selector.h"

#include <algorithm>
#include <cctype>

#include "platform/browser/document/CssTokenizer.h"

// ALGORITHM: a selector list is parsed once into complexes of compounds,
// each compound knowing the combinator that joins it to the one before.
// A complex is matched right to left: its last compound against the
// element, then the compound before it against the element the combinator
// names (the parent, the sibling before) or against any of several (an
// ancestor, an earlier sibling), which a tree may answer from answers it
// keeps. :has() holds relative selectors, matched against the elements
// after or below its element, their first compound related to it.

namespace platform::browser {

namespace {

using Element = SelectorTree::Element;

// Declared ahead because the types are recursive: a Simple holds a List of Complex for :not() and
// :has(), and a Complex holds compounds made of Simple. A vector may be a member while its element
// type is still incomplete.
struct Complex;
using List = std::vector<Complex>;

// Never stands for names that parse but match no element, so "a:hover" is a valid selector that
// selects nothing, while "a:not(:hover)" selects each link element "a".
enum class Pseudo {
  FirstChild, LastChild, OnlyChild, FirstOfType, LastOfType, OnlyOfType,
  NthChild, NthLastChild, NthOfType, NthLastOfType,
  Empty, Root, Checked, Disabled, Enabled, Link, Never
};

// Which fields count depends on kind: op, value and ignoreCase belong to Attribute, pseudo, a and
// b to Pseudo, list to Not and Has. A default one is an Id with an empty name, which AnySimple()
// relies on.
struct Simple {
  enum class Kind { Id, Class, Attribute, Pseudo, Not, Has };
  Kind kind = Kind::Id;
  std::string name;   // id, class or attribute name
  char op = 0;        // attributes: 0 present, '=', '~', '|', '^', '$', '*'
  std::string value;  // attributes' value
  bool ignoreCase = false;
  Pseudo pseudo = Pseudo::Never;
  int32_t a = 0, b = 0;  // nth-*: an+b
  List list;             // :not() and :has()
};

// All of its conditions must hold for one element. The tag is kept in lower case, and a written
// "*" ends up as an empty tag too.
struct Compound {
  std::string tag;  // empty: any
  std::vector<Simple> simples;
  // How it joins the compound before it: ' ', '>', '+', '~'; for the first
  // compound of a relative selector, how it joins the element of :has().
  char combinator = 0;
};

// The parts stand in the order written, so the last is the subject. A parsed complex has at least
// one part, which is why matching may start at parts.size() - 1.
struct Complex {
  std::vector<Compound> parts;
  PseudoElement pseudo = PseudoElement::None;
  Selector::Specificity specificity;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
std::string Lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// The sizes are compared first because std::equal with three iterators reads as many characters
// from b as a has.
bool EqualsCaseless(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Compares ids, then classes, then tags, so no number of classes outweighs an id: 1 id beats 0 ids
// with 9 classes.
Selector::Specificity Larger(const Selector::Specificity& x, const Selector::Specificity& y) {
  if (x.ids != y.ids) return x.ids > y.ids ? x : y;
  if (x.classes != y.classes) return x.classes > y.classes ? x : y;
  return x.tags >= y.tags ? x : y;
}

// The pseudo-element `name` names; None for one we do not know.
PseudoElement PseudoElementNamed(std::string_view name) {
  if (name == "before") return PseudoElement::Before;
  if (name == "after") return PseudoElement::After;
  // Known names that get Other instead of None. The difference matters in CompoundAt(), where None
  // fails the whole selector list, while Other lets the list parse and keeps the target on record.
  static const char* const kUndrawn[] = {"first-line", "first-letter", "marker", "placeholder", "selection",
                                         "backdrop"};
  for (const char* undrawn : kUndrawn) {
    if (name == undrawn) return PseudoElement::Other;
  }
  return PseudoElement::None;
}

// Reads a selector list through the one CSS tokenizer, so that comments,
// strings and escapes in it are read as in any other CSS text. A comment
// is nothing between tokens ("a/**/.b" is "a.b"); white space is the
// descendant combinator.
class Parser {
 public:
  // The parser holds views into the text, so the text must outlive it. Loading the first token
  // here sets the rule for all methods below: t_ is the next token not yet used.
  explicit Parser(std::string_view text) : s_(text), tokens_(text) { Advance(); }

  // A list up to the text's end or, `inner`, up to a ")"; relative
  // selectors for :has().
  bool List(std::vector<Complex>* out, size_t nesting, bool inner, bool relative) {
    // One bad complex fails the whole list, and so does an empty place in it: after the comma of
    // "a," the next ComplexAt() finds no compound. For an inner list the ")" stays the token at
    // hand, for PseudoAt() to pass.
    for (;;) {
      Complex complex;
      if (!ComplexAt(&complex, nesting, relative)) return false;
      out->push_back(std::move(complex));
      Blanks();
      if (t_.kind == CssTokenKind::Comma) {
        Advance();
        continue;
      }
      return t_.kind == (inner ? CssTokenKind::CloseParen : CssTokenKind::End);
    }
  }

 private:
  void Advance() {
    do {
      t_ = tokens_.Next();
    } while (t_.kind == CssTokenKind::Comment);
  }
  // Passes white space; whether there was any.
  bool Blanks() {
    const bool any = t_.kind == CssTokenKind::Whitespace;
    while (t_.kind == CssTokenKind::Whitespace) Advance();
    return any;
  }
  bool IsDelim(char c) const { return CssTokenIsDelim(s_, t_, c); }
  // The combinator the token is; 0 for none.
  char Combinator() const {
    // Only looks at the token; the caller advances past it.
    if (t_.kind != CssTokenKind::Delim) return 0;
    const char c = s_[t_.offset];
    return c == '>' || c == '+' || c == '~' ? c : 0;
  }
  // A ")" ends a complex even in an outermost list. List() then finds it is not the end of the
  // text and rejects it.
  bool EndsComplex() const {
    return t_.kind == CssTokenKind::End || t_.kind == CssTokenKind::Comma || t_.kind == CssTokenKind::CloseParen;
  }
  std::string Value() const { return CssTokenValue(s_, t_); }

  // Reads compounds with the combinators between them: "a > b" gives a with combinator 0, then b
  // with '>'. Only a relative selector may open with a combinator, and gets ' ' when it has none.
  // Elsewhere a leading ">" fails because CompoundAt() cannot start with it.
  bool ComplexAt(Complex* out, size_t nesting, bool relative) {
    Blanks();
    char combinator = 0;
    if (relative) {
      combinator = ' ';
      if (const char c = Combinator()) {
        combinator = c;
        Advance();
        Blanks();
      }
    }
    for (;;) {
      // Bounds the recursion in ComplexMatches() as well, which goes one call deeper for each
      // part.
      if (out->parts.size() == kMaxSelectorParts) return false;
      Compound c;
      c.combinator = combinator;
      if (!CompoundAt(&c, out, nesting)) return false;
      out->parts.push_back(std::move(c));
      // White space is remembered, not taken as a combinator at once: in "a > b" it only surrounds
      // the ">", and in "a , b" it precedes the end of the complex.
      const bool blanks = Blanks();
      if (EndsComplex()) return true;
      // A pseudo-element ends its complex, so "a::before b" fails here. One written without the
      // space fails inside CompoundAt().
      if (out->pseudo != PseudoElement::None) return false;
      combinator = Combinator();
      if (combinator) {
        Advance();
        Blanks();
      } else if (blanks) {
        combinator = ' ';
      } else {
        // Neither a combinator nor white space follows the compound, as in ".a*", where the "*"
        // may only begin one.
        return false;
      }
    }
  }
  // Reads at most one tag or "*", then simple selectors until a token starts none. Specificity is
  // added to the complex as it goes; a failure leaves it half counted, which does no harm because
  // the whole parse is then given up.
  bool CompoundAt(Compound* c, Complex* complex, size_t nesting) {
    if (IsDelim('*')) {
      Advance();
      // Held as a tag for now so that the check at the end sees that something was written. It
      // adds nothing to the specificity.
      c->tag = "*";
    } else if (t_.kind == CssTokenKind::Ident) {
      c->tag = Lowered(Value());
      Advance();
      ++complex->specificity.tags;
    }
    for (;;) {
      if (complex->pseudo != PseudoElement::None && t_.kind != CssTokenKind::Whitespace && !EndsComplex()) {
        return false;  // nothing follows a pseudo-element
      }
      Simple s;
      if (t_.kind == CssTokenKind::Hash) {
        // An id is a name that could stand as an identifier ("#1a" is none).
        const std::string_view raw = s_.substr(t_.valueOffset, t_.valueLength);
        const CssToken name = CssTokenizer(raw).Next();
        // The name must be one identifier to its last character; checking the kind alone would
        // accept a name that merely begins with one.
        if (name.kind != CssTokenKind::Ident || name.length != raw.size()) return false;
        s.kind = Simple::Kind::Id;
        s.name = Value();
        Advance();
        ++complex->specificity.ids;
      } else if (IsDelim('.')) {
        Advance();
        if (t_.kind != CssTokenKind::Ident) return false;
        s.kind = Simple::Kind::Class;
        s.name = Value();
        Advance();
        ++complex->specificity.classes;
      } else if (t_.kind == CssTokenKind::OpenSquare) {
        Advance();
        if (!AttributeAt(&s)) return false;
        ++complex->specificity.classes;
      } else if (t_.kind == CssTokenKind::Colon) {
        Advance();
        // A second colon says that a pseudo-element must follow, so "::first-child" is not read as
        // a pseudo-class.
        const bool element = t_.kind == CssTokenKind::Colon;
        if (element) Advance();
        if (t_.kind != CssTokenKind::Ident && t_.kind != CssTokenKind::Function) return false;
        const bool function = t_.kind == CssTokenKind::Function;
        const std::string name = Lowered(Value());
        Advance();
        // CSS 2's four pseudo-elements may take one colon.
        if (element || name == "before" || name == "after" || name == "first-line" || name == "first-letter") {
          // Only a style rule's own selector names one, at its end.
          const PseudoElement pseudo = function ? PseudoElement::None : PseudoElementNamed(name);
          // This refuses ":not(::before)", a pseudo-element with arguments and an unknown name
          // alike.
          if (nesting > 0 || pseudo == PseudoElement::None) return false;
          // The pseudo-element belongs to the complex, not to the compound, so no Simple is added
          // for it. The loop goes round once more to make sure that nothing but white space or the
          // end comes next.
          complex->pseudo = pseudo;
          ++complex->specificity.tags;
          continue;
        }
        if (!PseudoAt(name, function, &s, complex, nesting)) return false;
      } else {
        break;
      }
      c->simples.push_back(std::move(s));
    }
    // False for a compound with nothing in it, which is how "a > > b" and "a,,b" fail. A bare
    // "::before" is enough: its compound has no conditions and so fits any element.
    const bool any = !c->tag.empty() || !c->simples.empty() || complex->pseudo != PseudoElement::None;
    if (c->tag == "*") c->tag.clear();
    return any;
  }
  // Starts after the "[" and, on success, ends past the "]". Names are lowered here, values keep
  // their case.
  bool AttributeAt(Simple* s) {
    s->kind = Simple::Kind::Attribute;
    Blanks();
    if (t_.kind != CssTokenKind::Ident) return false;
    s->name = Lowered(Value());
    Advance();
    Blanks();
    if (t_.kind == CssTokenKind::CloseSquare) {
      Advance();
      return true;
    }
    if (t_.kind != CssTokenKind::Delim) return false;
    const char op = s_[t_.offset];
    if (op != '=') {
      // "~=" and the like: the "=" right after the operator's character.
      if (op != '~' && op != '|' && op != '^' && op != '$' && op != '*') return false;
      // The two characters must touch, so "[a~ =b]" fails, and so does a comment between them:
      // Advance() skips it, but the "=" then starts later than the operator ended.
      const size_t end = t_.end();
      Advance();
      if (!IsDelim('=') || t_.offset != end) return false;
    }
    s->op = op;
    Advance();
    Blanks();
    // A value that is neither quoted nor an identifier fails, so "[width=1]" needs quotes around
    // its 1.
    if (t_.kind != CssTokenKind::String && t_.kind != CssTokenKind::Ident) return false;
    s->value = Value();
    Advance();
    Blanks();
    if (t_.kind == CssTokenKind::Ident && CssTokenNamed(s_, t_, "i")) {
      s->ignoreCase = true;
      Advance();
      Blanks();
    }
    if (t_.kind != CssTokenKind::CloseSquare) return false;
    Advance();
    return true;
  }
  // Starts past the name, and past the "(" of a function, and on success ends past the ")". False
  // for an unknown name, which fails the list it stands in.
  bool PseudoAt(const std::string& name, bool function, Simple* s, Complex* complex, size_t nesting) {
    s->kind = Simple::Kind::Pseudo;
    static const struct {
      const char* name;
      Pseudo pseudo;
    } kPlain[] = {{"first-child", Pseudo::FirstChild},     {"last-child", Pseudo::LastChild},
                  {"only-child", Pseudo::OnlyChild},       {"first-of-type", Pseudo::FirstOfType},
                  {"last-of-type", Pseudo::LastOfType},    {"only-of-type", Pseudo::OnlyOfType},
                  {"empty", Pseudo::Empty},                {"root", Pseudo::Root},
                  {"checked", Pseudo::Checked},            {"disabled", Pseudo::Disabled},
                  {"enabled", Pseudo::Enabled},            {"link", Pseudo::Link},
                  // The view has no pointer over the page, no focus and no history.
                  {"hover", Pseudo::Never},                {"active", Pseudo::Never},
                  {"focus", Pseudo::Never},                {"focus-within", Pseudo::Never},
                  {"focus-visible", Pseudo::Never},        {"visited", Pseudo::Never},
                  {"target", Pseudo::Never}};
    // Each pseudo-class counts as a class; :not() and :has() take this back below and count what
    // they hold instead.
    ++complex->specificity.classes;
    if (!function) {
      for (const auto& plain : kPlain) {
        if (name == plain.name) return s->pseudo = plain.pseudo, true;
      }
      return false;
    }
    Blanks();
    if (name == "not" || name == "has") {
      // No :has() inside :has().
      if (nesting + 1 > kMaxSelectorNesting || (name == "has" && inHas_)) return false;
      const bool has = name == "has";
      s->kind = has ? Simple::Kind::Has : Simple::Kind::Not;
      inHas_ = inHas_ || has;
      const bool ok = List(&s->list, nesting + 1, true, has);
      // Clearing it outright is right because a :has() gets here only when none was open. A :not()
      // leaves the flag as it found it.
      if (has) inHas_ = false;
      if (!ok) return false;
      // Passes the ")" at which List() stopped.
      Advance();
      // As specific as the most specific selector inside.
      --complex->specificity.classes;
      Selector::Specificity inner;
      // For ":not(.a, #b)" the larger of the two is the id's, so the complex gains one id and no
      // class.
      for (const Complex& c : s->list) inner = Larger(inner, c.specificity);
      complex->specificity.ids += inner.ids;
      complex->specificity.classes += inner.classes;
      complex->specificity.tags += inner.tags;
      return true;
    }
    static const struct {
      const char* name;
      Pseudo pseudo;
    } kNth[] = {{"nth-child", Pseudo::NthChild},
                {"nth-last-child", Pseudo::NthLastChild},
                {"nth-of-type", Pseudo::NthOfType},
                {"nth-last-of-type", Pseudo::NthLastOfType}};
    // Only these four names take an+b. Any other function name, or a plain one written with
    // parentheses such as "first-child()", ends up here and fails.
    const auto* nth = std::find_if(std::begin(kNth), std::end(kNth), [&](const auto& k) { return name == k.name; });
    if (nth == std::end(kNth)) return false;
    s->pseudo = nth->pseudo;
    std::string arg;
    if (!NthText(&arg)) return false;
    Advance();
    return Nth(arg, &s->a, &s->b);
  }
  // The text of an+b up to its ")", read from its tokens ("2n+1" is a
  // dimension and a number) and written without white space, which may
  // stand only around b's sign ("2n + 1", not "2 n" or "+ n").
  bool NthText(std::string* arg) {
    // Adds the token to the text and drops the white space after it, so that "2n + 1" is spelled
    // "2n+1". Lowering lets "ODD" and "2N" pass as well.
    auto take = [&] {
      *arg += Lowered(std::string(CssTokenText(s_, t_)));
      Advance();
      Blanks();
    };
    if (IsDelim('+')) {
      *arg = "+";
      // A "+" is a token of its own only when no number follows it, as in "+n". The name must come
      // at once: in "+ n" the token here is white space and fails.
      Advance();
      if (t_.kind != CssTokenKind::Ident) return false;
    }
    if (t_.kind != CssTokenKind::Ident && t_.kind != CssTokenKind::Number && t_.kind != CssTokenKind::Dimension) {
      return false;
    }
    // Takes "odd", "5" or the "2n" of "2n+1" whole. A minus may be part of this token too: "2n-1"
    // is a single dimension whose unit is "n-1".
    take();
    if (t_.kind == CssTokenKind::CloseParen) return true;
    // b, its sign apart or not; Nth() checks what the pieces spell.
    if (IsDelim('+') || IsDelim('-')) take();
    if (t_.kind != CssTokenKind::Number) return false;
    take();
    return t_.kind == CssTokenKind::CloseParen;
  }
  // At most 9 characters, sign included, so the value stays within 999999999 and std::stoi cannot
  // overflow. Longer numbers fail the selector.
  static bool Number(const std::string& text, int32_t* out) {
    if (text.empty() || text.size() > 9) return false;
    size_t k = text[0] == '+' || text[0] == '-' ? 1 : 0;
    // A sign alone has no digits, and std::stoi would throw on it.
    if (k == text.size()) return false;
    for (size_t j = k; j < text.size(); ++j) {
      if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    }
    *out = std::stoi(text);
    return true;
  }
  // Splits the text at its "n": for "-n+3" the front "-" gives a = -1 and the back "+3" gives b =
  // 3. Expects what NthText() writes, lower case and without blanks.
  static bool Nth(const std::string& arg, int32_t* a, int32_t* b) {
    if (arg == "odd") return *a = 2, *b = 1, true;
    // Tested before the search for "n", which would find the one that ends "even".
    if (arg == "even") return *a = 2, *b = 0, true;
    size_t n = arg.find('n');
    // Without an "n" the text is b alone: "5" is a = 0, b = 5.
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
    // What follows the "n" must carry a sign, so "2n1" is refused, while "2n" leaves b at 0.
    return back.empty() || ((back[0] == '+' || back[0] == '-') && Number(back, b));
  }

  std::string_view s_;
  CssTokenizer tokens_;
  CssToken t_;  // the token at hand; never a comment
  // Set while the list of a :has() is being read, at whatever depth below it.
  bool inHas_ = false;
};

// Whether position is a*k + b for some k of 0 or more. With -n+3, position 2 gives diff -1 and k =
// 1, a match; position 4 gives diff 1 and k = -1, none. The case of a = 0 comes first because the
// division needs another a, and 64 bits keep the subtraction from overflowing.
bool NthMatches(int32_t a, int32_t b, int64_t position) {
  if (a == 0) return position == b;
  int64_t diff = position - b;
  return diff % a == 0 && diff / a >= 0;
}

// An element without the attribute matches no operator, not even a comparison with the empty
// string.
bool AttributeMatches(const Simple& s, Element e, SelectorTree& tree) {
  const char* v = tree.Attribute(e, s.name);
  if (!v) return false;
  if (!s.op) return true;
  std::string value = s.ignoreCase ? Lowered(v) : std::string(v);
  std::string want = s.ignoreCase ? Lowered(s.value) : s.value;
  switch (s.op) {
    case '=': return value == want;
    case '~': return !want.empty() && HasToken(value, want);
    // "en" matches "en" and "en-US" but not "english".
    case '|': return value == want || value.rfind(want + "-", 0) == 0;
    // Each string starts with, ends with and contains the empty string, so an empty value is ruled
    // out for these three operators. Searching backwards from 0 looks at the start only, which
    // makes this a prefix test.
    case '^': return !want.empty() && value.rfind(want, 0) == 0;
    // The size check must come before the subtraction, which would wrap round for a value shorter
    // than the one wanted.
    case '$': return !want.empty() && value.size() >= want.size() && value.compare(value.size() - want.size(), want.size(), want) == 0;
    case '*': return !want.empty() && value.find(want) != std::string::npos;
    default: return false;
  }
}

// Attribute() takes a std::string, so these names are built once and not at each call.
const std::string kId = "id";
const std::string kClass = "class";
const std::string kDisabled = "disabled";

bool IsFormControl(std::string_view tag) {
  return tag == "button" || tag == "input" || tag == "select" || tag == "textarea" || tag == "optgroup" ||
         tag == "option" || tag == "fieldset";
}

// Whether the first legend among the children of `fieldset` is `legend`.
bool IsFirstLegend(Element fieldset, Element legend, SelectorTree& tree) {
  // The visitor returns true at the first legend, which ends the walk. With no legend at all,
  // first stays null and equals no element.
  Element first = nullptr;
  tree.ForEachChild(fieldset, [&](Element c) { return tree.Tag(c) == "legend" ? (first = c, true) : false; });
  return first == legend;
}

// A form control with the disabled attribute, inside a disabled fieldset
// (but not in its first legend), or an option of a disabled group or list.
bool Disabled(Element e, SelectorTree& tree) {
  const std::string_view tag = tree.Tag(e);
  if (!IsFormControl(tag)) return false;
  if (tree.Attribute(e, kDisabled)) return true;
  // A group counts by its own attribute alone; neither its list nor a fieldset around it is asked.
  if (tag == "optgroup") return false;
  if (tag == "option") {
    // An option looks to its group, then to the select around that. Asking Disabled() about the
    // select brings in the fieldsets around it, and the recursion ends there because a select
    // takes the path below.
    Element p = tree.Parent(e);
    if (p && tree.Tag(p) == "optgroup") {
      if (tree.Attribute(p, kDisabled)) return true;
      p = tree.Parent(p);
    }
    return p && tree.Tag(p) == "select" && Disabled(p, tree);
  }
  Element child = e;
  // child trails one step behind p, so it is the child of p through which the element is reached,
  // the one that has to be the first legend. The walk goes on past a fieldset that spares the
  // element, since one further out may still disable it.
  for (Element p = tree.Parent(e); p; child = p, p = tree.Parent(p)) {
    if (tree.Tag(p) != "fieldset" || !tree.Attribute(p, kDisabled)) continue;
    if (tree.Tag(child) != "legend" || !IsFirstLegend(p, child, tree)) return true;
  }
  return false;
}

// Position() counts from 1, its two flags meaning from the end and among the same tag. An only
// child is therefore first from both ends.
bool PseudoMatches(const Simple& s, Element e, SelectorTree& tree) {
  switch (s.pseudo) {
    case Pseudo::FirstChild: return tree.Position(e, false, false) == 1;
    case Pseudo::LastChild: return tree.Position(e, true, false) == 1;
    case Pseudo::OnlyChild: return tree.Position(e, false, false) == 1 && tree.Position(e, true, false) == 1;
    case Pseudo::FirstOfType: return tree.Position(e, false, true) == 1;
    case Pseudo::LastOfType: return tree.Position(e, true, true) == 1;
    case Pseudo::OnlyOfType: return tree.Position(e, false, true) == 1 && tree.Position(e, true, true) == 1;
    case Pseudo::NthChild: return NthMatches(s.a, s.b, tree.Position(e, false, false));
    case Pseudo::NthLastChild: return NthMatches(s.a, s.b, tree.Position(e, true, false));
    case Pseudo::NthOfType: return NthMatches(s.a, s.b, tree.Position(e, false, true));
    case Pseudo::NthLastOfType: return NthMatches(s.a, s.b, tree.Position(e, true, true));
    case Pseudo::Empty: return !tree.HasContent(e);
    case Pseudo::Root: return tree.IsRoot(e);
    case Pseudo::Checked: {
      const std::string_view tag = tree.Tag(e);
      // An option is asked directly; anything else must be an input whose type is checkbox or
      // radio. An input without a type attribute never matches.
      if (tag == "option") return tree.Checked(e);
      const char* type = tree.Attribute(e, "type");
      return tag == "input" && type && (EqualsCaseless(type, "checkbox") || EqualsCaseless(type, "radio")) &&
             tree.Checked(e);
    }
    case Pseudo::Disabled: return Disabled(e, tree);
    // Not the plain opposite of :disabled: a div is neither enabled nor disabled.
    case Pseudo::Enabled: return IsFormControl(tree.Tag(e)) && !Disabled(e, tree);
    case Pseudo::Link: {
      const std::string_view tag = tree.Tag(e);
      return (tag == "a" || tag == "area") && tree.Attribute(e, "href");
    }
    case Pseudo::Never: return false;
  }
  return false;
}

// Declared ahead because matching is mutually recursive: a compound with :not() or :has() tests
// whole lists, whose complexes test compounds again.
bool AnyMatches(const List& list, Element e, SelectorTree& tree);
bool HasMatches(const List& list, Element anchor, SelectorTree& tree);

// False at the first condition that fails, with the tag, the cheapest one, tried first. Ids and
// classes are compared with their case.
bool CompoundMatches(const Compound& c, Element e, SelectorTree& tree) {
  if (!c.tag.empty() && c.tag != tree.Tag(e)) return false;
  for (const Simple& s : c.simples) {
    switch (s.kind) {
      case Simple::Kind::Id: {
        const char* id = tree.Attribute(e, kId);
        if (!id || s.name != id) return false;
        break;
      }
      case Simple::Kind::Class: {
        const char* cls = tree.Attribute(e, kClass);
        if (!cls || !HasToken(cls, s.name)) return false;
        break;
      }
      case Simple::Kind::Attribute:
        if (!AttributeMatches(s, e, tree)) return false;
        break;
      case Simple::Kind::Pseudo:
        if (!PseudoMatches(s, e, tree)) return false;
        break;
      case Simple::Kind::Not:
        if (AnyMatches(s.list, e, tree)) return false;
        break;
      case Simple::Kind::Has:
        if (!HasMatches(s.list, e, tree)) return false;
        break;
    }
  }
  return true;
}

// Whether `test` holds for an element `step` reaches from `e`, one step
// after another.
bool AnyAlong(SelectorTree& tree, Element e, Element (SelectorTree::*step)(Element), const SelectorTree::Test& test) {
  // The walk starts one step away, so e itself is never tested. The step goes through a member
  // pointer, which still calls the override of the tree at hand. A match already found counts even
  // if the tree asks to stop right after it.
  for (Element n = (tree.*step)(e); n; n = (tree.*step)(n)) {
    if (test(n)) return true;
    if (tree.Stop()) return false;
  }
  return false;
}

// Whether `e` stands to `anchor` as `combinator` says.
bool Related(char combinator, Element anchor, Element e, SelectorTree& tree) {
  // Works backwards from e, the element the leftmost compound matched, towards the anchor, so a
  // walk covers only ancestors or earlier siblings of e.
  auto isAnchor = [&](Element n) { return n == anchor; };
  switch (combinator) {
    case '>': return tree.Parent(e) == anchor;
    case '+': return tree.PreviousSibling(e) == anchor;
    case '~': return AnyAlong(tree, e, &SelectorTree::PreviousSibling, isAnchor);
    default: return AnyAlong(tree, e, &SelectorTree::Parent, isAnchor);
  }
}

// Right to left: parts[index] against `e`, then what is before it against
// the elements its combinator names. `anchor` is the element of :has()
// for a relative selector, or null.
bool ComplexMatches(const Complex& c, size_t index, Element e, Element anchor, SelectorTree& tree) {
  // A stopped tree gets false whether or not the element matches, and an enclosing :not() turns
  // that into true, so a result reached after Stop() says nothing about the element.
  if (tree.Stop()) return false;
  const Compound& part = c.parts[index];
  if (!CompoundMatches(part, e, tree)) return false;
  // Everything written has matched once the leftmost part has; a relative selector must still hang
  // on its anchor.
  if (index == 0) return !anchor || Related(part.combinator, anchor, e, tree);
  auto left = [&](Element p) { return ComplexMatches(c, index - 1, p, anchor, tree); };
  // Names the question "do the parts up to index - 1 match, ending at this element". It holds the
  // address of the complex, so it means something only while the selector lives.
  const SelectorTree::Key key{&c, index - 1};
  switch (part.combinator) {
    case '>': {
      Element parent = tree.Parent(e);
      return parent && left(parent);
    }
    case '+': {
      Element previous = tree.PreviousSibling(e);
      return previous && left(previous);
    }
    // Answers that depend on an anchor are not the tree's to keep.
    case '~':
      // The qualified call runs the base class's own walk even if the tree overrides it, so
      // nothing is stored for an anchored question.
      return anchor ? tree.SelectorTree::AnyEarlierSibling(e, key, left) : tree.AnyEarlierSibling(e, key, left);
    // Several ancestors may have to be tried. For "a > b c" with two b above the c, the nearer b
    // may lack the parent a while the farther one has it, so a failure on the left moves on to the
    // next.
    default:
      return anchor ? tree.SelectorTree::AnyAncestor(e, key, left) : tree.AnyAncestor(e, key, left);
  }
}

// The null anchor holds inside :has() too: the list of a :not() there is not relative, and its
// left parts may match elements outside the anchor.
bool AnyMatches(const List& list, Element e, SelectorTree& tree) {
  for (const Complex& complex : list) {
    if (ComplexMatches(complex, complex.parts.size() - 1, e, nullptr, tree)) return true;
  }
  return false;
}

// One compound related to the anchor: a test of the element alone, which
// a tree may keep for each element's descendants or siblings.
bool HasCompound(const Complex& c, Element anchor, SelectorTree& tree) {
  const Compound& only = c.parts.front();
  auto matches = [&](Element e) { return CompoundMatches(only, e, tree); };
  // ComplexMatches() uses indexes from 0 to two less than the number of parts, so for a complex of
  // one part the 1 cannot clash with its keys.
  const SelectorTree::Key key{&c, 1};
  switch (only.combinator) {
    case '>': {
      bool found = false;
      // The assignment is also the visitor's answer, so the walk ends at the first child that
      // matches.
      tree.ForEachChild(anchor, [&](Element child) { return found = matches(child); });
      return found;
    }
    case '+': {
      Element next = tree.NextSibling(anchor);
      return next && matches(next);
    }
    case '~': return tree.AnyLaterSibling(anchor, key, matches);
    default: return tree.AnyDescendant(anchor, key, matches);
  }
}

// Each relative selector is tried by picking the elements its last compound could be and matching
// leftwards from them. The picks may be too many, never wrong, since Related() checks the leftmost
// compound against the anchor.
bool HasMatches(const List& list, Element anchor, SelectorTree& tree) {
  for (const Complex& c : list) {
    if (c.parts.size() == 1) {
      if (HasCompound(c, anchor, tree)) return true;
      continue;
    }
    // Answers that depend on the anchor are not the tree's to keep.
    auto matches = [&](Element e) { return ComplexMatches(c, c.parts.size() - 1, e, anchor, tree); };
    // The base walks ignore their key; it is only there to fill the parameter.
    const SelectorTree::Key key{&c, 1};
    const char first = c.parts.front().combinator;
    if (first == ' ' || first == '>') {
      // With ' ' or '>' first, all later parts stay below the anchor, siblings included, so its
      // descendants are all there is to try.
      if (tree.SelectorTree::AnyDescendant(anchor, key, matches)) return true;
      continue;
    }
    // After the anchor among its siblings, or below one of those; after
    // "+" only the next one, unless a later combinator reaches further.
    auto any = [&](char combinator) {
      return std::any_of(c.parts.begin() + 1, c.parts.end(), [&](const Compound& p) { return p.combinator == combinator; });
    };
    // For "+ a b" the b lies below the next sibling: deep is true and the loop ends after one
    // sibling. For "+ a ~ b" the b may be any later sibling, so onlyNext is false. The first
    // combinator is left out of any() because it joins the anchor, not two parts.
    const bool deep = any(' ') || any('>');
    const bool onlyNext = first == '+' && !any('+') && !any('~');
    for (Element sibling = tree.NextSibling(anchor); sibling && !tree.Stop(); sibling = tree.NextSibling(sibling)) {
      if (matches(sibling) || (deep && tree.SelectorTree::AnyDescendant(sibling, key, matches))) return true;
      if (onlyNext) break;
    }
  }
  return false;
}

}  // namespace

// The default goes by the markup: the attribute counts when present, whatever its value. NodeTree
// asks the node instead.
bool SelectorTree::Checked(Element e) {
  return Attribute(e, Tag(e) == "option" ? "selected" : "checked") != nullptr;
}

int64_t SelectorTree::Position(Element e, bool fromEnd, bool ofType) {
  Element parent = Parent(e);
  // An element without a parent element is its own first and last child, so :first-child and
  // :last-child both match the root.
  if (!parent) return 1;
  const std::string_view tag = Tag(e);
  int64_t before = 0, all = 0;
  bool seen = false;
  ForEachChild(parent, [&](Element c) {
    if (ofType && Tag(c) != tag) return false;
    ++all;
    if (c == e) seen = true;
    // seen is set just before this, so the element itself is in all but not in before. As the
    // second of five children it has before = 1 and all = 5, which gives 2 from the start and 4
    // from the end.
    if (!seen) ++before;
    return false;
  });
  return fromEnd ? all - before : before + 1;
}

// This walk and the three below start afresh at each call and leave the key unused. An override
// may keep answers under it, but must give the same ones.
bool SelectorTree::AnyAncestor(Element e, Key, const Test& test) {
  return AnyAlong(*this, e, &SelectorTree::Parent, test);
}

bool SelectorTree::AnyLaterSibling(Element e, Key, const Test& test) {
  return AnyAlong(*this, e, &SelectorTree::NextSibling, test);
}

bool SelectorTree::AnyDescendant(Element e, Key, const Test& test) {
  // A list of pending elements takes the place of recursion, so a deep tree does not use up the
  // call stack. They are not visited in document order, which does not matter for a yes or no. The
  // element e is expanded but never tested.
  std::vector<Element> pending{e};
  bool found = false;
  while (!pending.empty() && !found && !Stop()) {
    Element next = pending.back();
    pending.pop_back();
    ForEachChild(next, [&](Element child) {
      if (test(child)) return found = true;
      pending.push_back(child);
      return false;
    });
  }
  return found;
}

bool SelectorTree::AnyEarlierSibling(Element e, Key, const Test& test) {
  return AnyAlong(*this, e, &SelectorTree::PreviousSibling, test);
}

// Defined here because it is built from types private to this code; the constructor and destructor
// of Selector stand below it since they need it complete.
struct ParsedSelectors {
  List complexes;
};

Selector::Selector() : list_(std::make_unique<ParsedSelectors>()) {}
Selector::~Selector() = default;

// Null when any selector of the list fails, so one unknown pseudo-class drops its neighbours too.
// Names and values are copied into the result, so the text may go away afterwards.
std::unique_ptr<Selector> Selector::Parse(std::string_view text) {
  std::unique_ptr<Selector> selector(new Selector);
  Parser parser(text);
  if (!parser.List(&selector->list_->complexes, 0, false, false)) return nullptr;
  return selector;
}

bool Selector::Matches(SelectorTree& tree, Element e) const {
  for (const Complex& complex : list_->complexes) {
    // A complex with a pseudo-element selects that and not the element, so "p::before" does not
    // match the p here.
    if (complex.pseudo == PseudoElement::None &&
        ComplexMatches(complex, complex.parts.size() - 1, e, nullptr, tree)) {
      return true;
    }
  }
  return false;
}

// Looks at the first complex alone, as Target(), SpecificityOf(), SubjectKeys() and AncestorKeys()
// do, and that one exists after a successful Parse(). Unlike Matches() it accepts a
// pseudo-element; the caller learns of it from Target().
bool Selector::MatchesRule(SelectorTree& tree, Element e) const {
  const Complex& complex = list_->complexes.front();
  return ComplexMatches(complex, complex.parts.size() - 1, e, nullptr, tree);
}

size_t Selector::size() const { return list_->complexes.size(); }

PseudoElement Selector::Target() const { return list_->complexes.front().pseudo; }

Selector::Specificity Selector::SpecificityOf() const { return list_->complexes.front().specificity; }

// Gives what the subject must have, taken from the last compound only: "#m > p.x.y" yields no id,
// class "x" and tag "p". An empty string means no such demand. An element lacking any key given
// cannot match, but having them all does not prove a match.
void Selector::SubjectKeys(std::string* id, std::string* cls, std::string* tag) const {
  const Compound& subject = list_->complexes.front().parts.back();
  id->clear();
  cls->clear();
  *tag = subject.tag;
  for (const Simple& s : subject.simples) {
    if (s.kind == Simple::Kind::Id && id->empty()) *id = s.name;
    if (s.kind == Simple::Kind::Class && cls->empty()) *cls = s.name;
  }
}

namespace {

// Whether `test` holds for some simple selector of `list`, :not() and :has() lists included.
bool AnySimple(const List& list, const std::function<bool(const Compound&, const Simple&)>& test) {
  for (const Complex& complex : list) {
    for (const Compound& compound : complex.parts) {
      for (const Simple& s : compound.simples) {
        // Selectors inside a list are passed with their own compound, not with the one around
        // them. The first true ends the search.
        if (test(compound, s) || AnySimple(s.list, test)) return true;
      }
      // Shows the test each compound once more with a default Simple, so that its combinator is
      // seen even when it has no simple selectors, as the "b" of "a + b".
      if (test(compound, Simple{})) return true;
    }
  }
  return false;
}

}  // namespace

// Counts sibling combinators and :has() at any depth. Pseudo-classes that depend on siblings, such
// as :first-child, are not counted here; SiblingReach() reports them.
bool Selector::ReachesPastDescendants() const {
  return AnySimple(list_->complexes, [](const Compound& compound, const Simple& s) {
    return compound.combinator == '+' || compound.combinator == '~' || s.kind == Simple::Kind::Has;
  });
}

namespace {

// How far `s`, in `compound`, reads its element's siblings (as SiblingReach).
int SiblingReachOf(const Compound& compound, const Simple& s) {
  // 0 is no reading of siblings, 1 a look at the nearest place only, as for '+' or :first-child,
  // and 2 possibly any of them. A :has() gets 2 without a look at its list.
  if (compound.combinator == '~' || s.kind == Simple::Kind::Has) return 2;
  if (s.kind == Simple::Kind::Pseudo) {
    switch (s.pseudo) {
      case Pseudo::FirstChild:
      case Pseudo::LastChild:
      case Pseudo::OnlyChild: return 1;
      case Pseudo::FirstOfType:
      case Pseudo::LastOfType:
      case Pseudo::OnlyOfType:
      case Pseudo::NthChild:
      case Pseudo::NthLastChild:
      case Pseudo::NthOfType:
      case Pseudo::NthLastOfType:
      case Pseudo::Empty: return 2;
      default: break;
    }
  }
  // Other pseudo-classes and kinds read no siblings themselves, so the combinator decides.
  return compound.combinator == '+' ? 1 : 0;
}

// What a compound left of a descendant or child combinator names (tag,
// ids, classes): an ancestor of the subject has each.
void VisitAncestorKeys(const std::vector<Compound>& parts, const std::function<void(std::string_view)>& visit) {
  // Starts at 1 because the first part has nothing to its left. "ul.m > li + li a" visits ul, m
  // and li: the part before "+" is a sibling and is passed over. The visitor is not told whether a
  // key is a tag, an id or a class.
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].combinator != ' ' && parts[i].combinator != '>') continue;
    const Compound& ancestor = parts[i - 1];
    if (!ancestor.tag.empty()) visit(ancestor.tag);
    for (const Simple& s : ancestor.simples) {
      if (s.kind == Simple::Kind::Id || s.kind == Simple::Kind::Class) visit(s.name);
    }
  }
}

}  // namespace

int Selector::SiblingReach() const {
  int reach = 0;
  // Takes the largest reach over the whole list and stops early at 2, which nothing exceeds.
  AnySimple(list_->complexes, [&reach](const Compound& compound, const Simple& s) {
    reach = std::max(reach, SiblingReachOf(compound, s));
    return reach == 2;
  });
  return reach;
}

// Errs towards true: only false is certain. The classes come as the blank-separated text of the
// attribute.
bool Selector::SiblingsMayDecideFor(std::string_view tag, std::string_view id, std::string_view classes,
                                    const std::function<bool(std::string_view)>& ancestorsHave) const {
  auto readsSiblings = [](const Compound& compound) {
    if (compound.combinator == '+' || compound.combinator == '~') return true;
    return std::any_of(compound.simples.begin(), compound.simples.end(), [&compound](const Simple& s) {
      // Inside :not() and :has(), anything may read them.
      return !s.list.empty() || SiblingReachOf(compound, s) > 0;
    });
  };
  auto mayBe = [&](const Compound& compound) {
    if (!compound.tag.empty() && !EqualsCaseless(compound.tag, tag)) return false;
    return std::all_of(compound.simples.begin(), compound.simples.end(), [&](const Simple& s) {
      // Only tag, ids and classes can rule an element out; attributes and pseudo-classes are taken
      // as possibly holding.
      return (s.kind != Simple::Kind::Id || s.name == id) && (s.kind != Simple::Kind::Class || HasToken(classes, s.name));
    });
  };
  auto ancestorsMayBe = [&](const Complex& complex) {
    bool may = true;
    VisitAncestorKeys(complex.parts, [&](std::string_view key) { may = may && ancestorsHave(key); });
    return may;
  };
  for (const Complex& complex : list_->complexes) {
    for (size_t i = 0; i < complex.parts.size(); ++i) {
      const Compound& compound = complex.parts[i];
      if (!readsSiblings(compound)) continue;
      // A compound left of the subject stands for some other element, about which nothing is known
      // here, so it always gives true. The subject itself can be compared: ".x + p" gives false
      // for a div, and for a p depends only on the ancestor keys.
      if (i + 1 < complex.parts.size() || (mayBe(compound) && ancestorsMayBe(complex))) return true;
    }
  }
  return false;
}

// Counts only selectors in square brackets, inside :not() and :has() too. "#a", ".b" and :disabled
// also look at attributes when matched, but do not show up here.
bool Selector::ReadsAttribute(std::string_view name) const {
  return AnySimple(list_->complexes, [name](const Compound&, const Simple& s) {
    return s.kind == Simple::Kind::Attribute && EqualsCaseless(s.name, name);
  });
}

void Selector::AncestorKeys(const std::function<void(std::string_view)>& visit) const {
  // A compound left of a descendant or child combinator is an ancestor of
  // the one right of it: the element, one of its ancestors or a sibling of
  // one (whose ancestors are the same).
  VisitAncestorKeys(list_->complexes.front().parts, visit);
}

// Null above the topmost element, because the document node is no element. This is what ends the
// walks upwards.
Element NodeTree::Parent(Element e) {
  const Node* n = static_cast<const Node*>(e);
  return n->parent && n->parent->IsElement() ? n->parent : nullptr;
}

// Asks the node's own parent, since Parent() gives null both for the root and for a node that is
// attached to nothing.
bool NodeTree::IsRoot(Element e) {
  const Node* n = static_cast<const Node*>(e);
  return n->parent && n->parent->kind == Node::Kind::Document;
}

std::string_view NodeTree::Tag(Element e) { return static_cast<const Node*>(e)->tag; }

// Hands out a pointer into the string the node returned, without a copy, so it is good only as
// long as that string is unchanged.
const char* NodeTree::Attribute(Element e, const std::string& name) {
  const std::string* value = static_cast<const Node*>(e)->Attribute(name);
  return value ? value->c_str() : nullptr;
}

bool NodeTree::Checked(Element e) { return static_cast<const Node*>(e)->Checked(); }

// Text and other nodes are passed over; a visitor that returns true ends the walk.
void NodeTree::ForEachChild(Element e, const Test& visit) {
  for (const Node* c : static_cast<const Node*>(e)->children) {
    if (c->IsElement() && visit(c)) return;
  }
}

// Text of blanks alone is content, so a paragraph holding one space is not :empty, while one
// holding only a comment is.
bool NodeTree::HasContent(Element e) {
  const ChildList& children = static_cast<const Node*>(e)->children;
  return std::any_of(children.begin(), children.end(), [](const Node* c) {
    return c->IsElement() || (c->kind == Node::Kind::Text && !c->text.empty());
  });
}

Element NodeTree::PreviousSibling(Element e) {
  const Node* n = static_cast<const Node*>(e);
  if (!n->parent) return nullptr;
  const ChildList& siblings = n->parent->children;
  // The index drops before the body runs, so the search begins just before n and ends after 0
  // without the unsigned index wrapping inside the loop.
  for (size_t i = siblings.IndexOf(n); i-- > 0;) {
    if (siblings[i]->IsElement()) return siblings[i];
  }
  return nullptr;
}

Element NodeTree::NextSibling(Element e) {
  const Node* n = static_cast<const Node*>(e);
  if (!n->parent) return nullptr;
  const ChildList& siblings = n->parent->children;
  // The next element is looked for after the node's own place, past any text between them.
  for (size_t i = siblings.IndexOf(n) + 1; i < siblings.size(); ++i) {
    if (siblings[i]->IsElement()) return siblings[i];
  }
  return nullptr;
}

// Compares whole words only: "ab" is in "ab cd" but not in "abc". An empty token is never found,
// because a word has at least one character.
bool HasToken(std::string_view list, std::string_view token) {
  for (size_t at = 0; at < list.size();) {
    while (at < list.size() && IsBlank(list[at])) ++at;
    size_t end = at;
    while (end < list.size() && !IsBlank(list[end])) ++end;
    if (end > at && list.substr(at, end - at) == token) return true;
    at = end;
  }
  return false;
}

// Words come out in the order written, repeated ones included; a text of blanks gives none.
std::vector<std::string> ClassTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace platform::browser
