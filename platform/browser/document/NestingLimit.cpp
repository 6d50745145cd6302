#include "platform/browser/document/NestingLimit.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::browser {

namespace {

// ALGORITHM: one pass of a tokenizer over the markup (tags, attributes with
// quoted values, comments, raw text of scripts and styles, foreign content)
// keeping the tree builder's stack of open elements as names. Its implied
// end tags are followed where they surely apply (a missed one only makes
// the count deeper, never shallower); end tags pop as the builder pops.
// Once as many elements are open as the limit allows, a start tag gets its
// end tag written right after it, and its element stays on the stack as
// "closed early" so that the page's own end tag for it is dropped.
//
// Every question about the stack ("is a p open in button scope?") is an
// O(1) look at the last position of a name or of a class of names.
//
// A tag's attributes past the limit are cut from the first of them to the
// tag's end.

enum Class : uint16_t {
  kSpecial = 1,        // the tree builder's special elements
  kScope = 2,          // ends the scope of an end tag (a superset of each scope's list)
  kListStop = 4,       // special but address, div, p: stops the search of <li>, <dt>, <dd>
  kTableScope = 8,     // html, table, template
  kFormatting = 16,    // end tags run the adoption agency
  kClosesP = 32,       // start tags that close a p in button scope
  kIntegration = 64,   // foreign elements whose content is HTML
  kBreaksOut = 128,    // start tags that end foreign content
  kVoid = 256,         // no content, no end tag
  kRawText = 512,      // content is text up to the element's own end tag
};
constexpr int kClassLists = 4;  // the classes with position lists: the first four bits

bool In(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsHeading(std::string_view n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }

uint16_t ClassesOf(std::string_view n) {
  uint16_t c = 0;
  if (In(n, {"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
             "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt",
             "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "head", "header",
             "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link", "listing", "main", "marquee",
             "menu", "meta", "nav", "noembed", "noframes", "noscript", "object", "ol", "p", "param", "plaintext",
             "pre", "script", "search", "section", "select", "source", "style", "summary", "table", "tbody", "td",
             "template", "textarea", "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"}) ||
      IsHeading(n)) {
    c |= kSpecial;
    if (!In(n, {"address", "div", "p"})) c |= kListStop;
  }
  if (In(n, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "button", "ol", "ul",
             "select"})) {
    c |= kScope;
  }
  if (In(n, {"html", "table", "template"})) c |= kTableScope;
  if (In(n, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"})) {
    c |= kFormatting;
  }
  if (In(n, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
             "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
             "search", "section", "summary", "ul", "pre", "listing", "form", "table", "hr", "xmp", "plaintext", "li",
             "dd", "dt"}) ||
      IsHeading(n)) {
    c |= kClosesP;
  }
  if (In(n, {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml"})) c |= kIntegration;
  if (In(n, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed", "hr",
             "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span",
             "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"}) ||
      IsHeading(n)) {
    c |= kBreaksOut;
  }
  if (In(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
             "keygen", "link", "meta", "param", "source", "track", "wbr"})) {
    c |= kVoid;
  }
  if (In(n, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"})) c |= kRawText;
  return c;
}

bool IsSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr size_t kNone = SIZE_MAX;

class Limiter {
 public:
  Limiter(std::string_view html, size_t maxDepth, size_t maxAttributes)
      : s_(html), maxDepth_(maxDepth), maxAttributes_(maxAttributes) {
    for (const char* name : {"p", "li", "dd", "dt", "button", "td", "th", "tr", "tbody", "thead", "tfoot", "option",
                             "a", "nobr"}) {
      Intern(name);
    }
  }

  std::optional<std::string> Run() {
    while (pos_ < s_.size()) {
      size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) break;
      pos_ = lt;
      if (!Markup()) break;  // the rest is text, a comment or an unfinished tag
    }
    if (!changed_) return std::nullopt;
    out_.append(s_.substr(copied_));
    return std::move(out_);
  }

 private:
  struct Entry {
    uint32_t name;
    uint16_t classes;
    bool foreign;
    bool closedEarly;
  };

  // One construct at '<'; false when it runs to the end of the input.
  bool Markup() {
    const size_t n = s_.size();
    if (s_.compare(pos_, 4, "<!--") == 0) return SkipComment();
    if (pos_ + 1 >= n) return false;
    char next = s_[pos_ + 1];
    if (next == '!' || next == '?') {
      if (s_.compare(pos_, 9, "<![CDATA[") == 0 && InForeignContent()) return SkipPast(pos_ + 9, "]]>");
      return SkipPast(pos_ + 2, ">");
    }
    if (next == '/') {
      if (pos_ + 2 >= n) return false;
      if (s_[pos_ + 2] == '>') {
        pos_ += 3;
        return true;
      }
      if (!IsLetter(s_[pos_ + 2])) return SkipPast(pos_ + 2, ">");
      return Tag(true);
    }
    if (!IsLetter(next)) {
      ++pos_;
      return true;
    }
    return Tag(false);
  }

  bool SkipPast(size_t from, std::string_view end) {
    size_t at = s_.find(end, from);
    if (at == std::string_view::npos) return false;
    pos_ = at + end.size();
    return true;
  }

  // "<!-->" and "<!--->" end at once; otherwise at "-->" or "--!>".
  bool SkipComment() {
    size_t at = pos_ + 4;
    if (s_.compare(at, 1, ">") == 0 || s_.compare(at, 2, "->") == 0) return SkipPast(at, ">");
    for (;;) {
      at = s_.find("--", at);
      if (at == std::string_view::npos) return false;
      if (s_.compare(at + 2, 1, ">") == 0) return SkipPast(at, ">");
      if (s_.compare(at + 2, 2, "!>") == 0) return SkipPast(at, "!>");
      ++at;
    }
  }

  // A start or end tag at pos_: its name, its attributes, then what it does.
  bool Tag(bool end) {
    const size_t start = pos_;
    size_t at = pos_ + (end ? 2 : 1);
    std::string name;
    while (at < s_.size() && !IsSpace(s_[at]) && s_[at] != '/' && s_[at] != '>') name += Lower(s_[at++]);
    bool selfClosing = false;
    if (!SkipAttributes(&at, &selfClosing)) return false;
    pos_ = at;
    if (end) {
      EndTag(name, start);
    } else {
      return StartTag(name, selfClosing);
    }
    return true;
  }

  // Moves *at past the tag's '>'; false when the input ends first. The
  // attributes past the limit are cut.
  bool SkipAttributes(size_t* at, bool* selfClosing) {
    size_t& i = *at;
    const size_t n = s_.size();
    size_t attributes = 0;
    size_t cutFrom = kNone;
    auto end = [&](size_t tagEnd) {
      if (cutFrom != kNone) Cut(cutFrom, tagEnd);
      return true;
    };
    for (;;) {
      while (i < n && IsSpace(s_[i])) ++i;
      if (i >= n) return false;
      if (s_[i] == '>') {
        ++i;
        return end(i - 1);
      }
      if (s_[i] == '/') {
        ++i;
        if (i < n && s_[i] == '>') {
          *selfClosing = true;
          ++i;
          return end(i - 2);
        }
        continue;
      }
      // The name ('=' may begin it), then an optional value.
      if (attributes++ == maxAttributes_) cutFrom = i;
      ++i;
      while (i < n && !IsSpace(s_[i]) && s_[i] != '/' && s_[i] != '>' && s_[i] != '=') ++i;
      while (i < n && IsSpace(s_[i])) ++i;
      if (i >= n) return false;
      if (s_[i] != '=') continue;
      ++i;
      while (i < n && IsSpace(s_[i])) ++i;
      if (i >= n) return false;
      if (s_[i] == '"' || s_[i] == '\'') {
        size_t close = s_.find(s_[i], i + 1);
        if (close == std::string_view::npos) return false;
        i = close + 1;
      } else {
        while (i < n && !IsSpace(s_[i]) && s_[i] != '>') ++i;
      }
    }
  }

  // After <script> and the like: past the first "</name" that ends a tag.
  bool SkipRawText(const std::string& name) {
    for (size_t at = pos_;; ++at) {
      at = s_.find("</", at);
      if (at == std::string_view::npos) return false;
      size_t after = at + 2 + name.size();
      if (after > s_.size()) return false;
      bool same = true;
      for (size_t k = 0; k < name.size() && same; ++k) same = Lower(s_[at + 2 + k]) == name[k];
      if (same && (after == s_.size() || IsSpace(s_[after]) || s_[after] == '/' || s_[after] == '>')) {
        pos_ = at;
        return true;
      }
    }
  }

  bool StartTag(const std::string& name, bool selfClosing) {
    if (name == "html" || name == "head" || name == "body") return true;  // merged into the ones there are
    const uint32_t id = Intern(name);
    if (InForeignContent()) {
      if (!(classes_[id] & kBreaksOut)) {
        if (!selfClosing) Push(id, true);
        return true;
      }
      while (!stack_.empty() && InForeignContent()) PopTo(stack_.size() - 1);
    }
    if (name == "svg" || name == "math") {
      if (!selfClosing) Push(id, true);
      return true;
    }
    if (name == "plaintext") return false;
    if (classes_[id] & kClosesP) ClosePInButtonScope();
    ImpliedEnds(name);
    if (classes_[id] & kRawText) return SkipRawText(name);
    if (!(classes_[id] & kVoid)) Push(id, false);
    return true;
  }

  // The end tags a start tag implies where the tree builder surely makes them.
  void ImpliedEnds(const std::string& name) {
    if (IsHeading(name) && !stack_.empty() && IsHeading(names_[stack_.back().name])) PopTo(stack_.size() - 1);
    if (name == "li") {
      size_t li = Last("li");
      if (li != kNone && After(li, LastOf(kListStop))) PopTo(li);
    } else if (name == "dd" || name == "dt") {
      // Positions plus one, so that kNone (+1 wraps to 0) loses every max.
      size_t item = std::max(Last("dd") + 1, Last("dt") + 1);
      if (item != 0 && After(item - 1, LastOf(kListStop))) PopTo(item - 1);
    } else if (name == "option" || name == "optgroup" || name == "a" || name == "nobr") {
      if (!stack_.empty() && names_[stack_.back().name] == (name == "optgroup" ? "option" : name)) {
        PopTo(stack_.size() - 1);
      }
    } else if (name == "button") {
      size_t button = Last("button");
      if (button != kNone && !After(LastOf(kScope), button)) PopTo(button);
    } else if (name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" ||
               name == "tfoot") {
      // A new cell, row or row group closes the open ones of its table.
      size_t table = LastOf(kTableScope);
      size_t cell = std::max(Last("td") + 1, Last("th") + 1);
      if (cell != 0 && After(cell - 1, table)) PopTo(cell - 1);
      size_t row = Last("tr");
      if (row != kNone && After(row, table)) PopTo(name == "td" || name == "th" ? row + 1 : row);
      if (name != "td" && name != "th" && name != "tr") {
        size_t group = std::max({Last("tbody") + 1, Last("thead") + 1, Last("tfoot") + 1});
        if (group != 0 && After(group - 1, table)) PopTo(group - 1);
      }
    }
  }

  void ClosePInButtonScope() {
    size_t p = Last("p");
    if (p != kNone && After(p, LastOf(kScope))) PopTo(p);
  }

  void EndTag(const std::string& name, size_t tagStart) {
    size_t at = Last(name);
    if (at == kNone || name == "html" || name == "body" || name == "head") return;
    const Entry& e = stack_[at];
    bool pops;
    if (e.foreign || !(e.classes & (kSpecial | kFormatting))) {
      pops = !After(LastOf(kSpecial), at);  // any other end tag: stops at a special element
    } else if (e.classes & kFormatting) {
      pops = !After(LastOf(kSpecial), at);  // the adoption agency without a furthest block
    } else {
      pops = !After(LastOf(kScope), at);
    }
    // The end tag of an element closed early was written already.
    if (e.closedEarly) Cut(tagStart, pos_);
    if (pops) PopTo(at);
  }

  bool InForeignContent() const {
    return !stack_.empty() && stack_.back().foreign && !(stack_.back().classes & kIntegration);
  }

  // Stack positions: `a` above `b` (kNone is below everything).
  static bool After(size_t a, size_t b) { return a != kNone && (b == kNone || a > b); }

  // The names looked up here are interned at the start.
  size_t Last(const std::string& name) const {
    auto it = ids_.find(name);
    if (it == ids_.end() || byName_[it->second].empty()) return kNone;
    return byName_[it->second].back();
  }
  size_t LastOf(Class c) const {
    int list = std::countr_zero(static_cast<unsigned>(c));
    return byClass_[list].empty() ? kNone : byClass_[list].back();
  }

  uint32_t Intern(const std::string& name) {
    auto [it, added] = ids_.emplace(name, static_cast<uint32_t>(names_.size()));
    if (added) {
      names_.push_back(name);
      classes_.push_back(ClassesOf(name));
      byName_.emplace_back();
    }
    return it->second;
  }

  void Push(uint32_t id, bool foreign) {
    const std::string& name = names_[id];
    uint16_t classes = classes_[id];
    if (foreign) classes &= kIntegration | kBreaksOut;  // foreign elements are none of HTML's
    bool closedEarly = open_ >= maxDepth_;
    if (closedEarly) Insert(pos_, "</" + name + ">");
    const size_t at = stack_.size();
    stack_.push_back({id, classes, foreign, closedEarly});
    byName_[id].push_back(at);
    for (int list = 0; list < kClassLists; ++list) {
      if (classes & (1 << list)) byClass_[list].push_back(at);
    }
    if (!closedEarly) ++open_;
  }

  void PopTo(size_t at) {
    while (stack_.size() > at) {
      const Entry& e = stack_.back();
      byName_[e.name].pop_back();
      for (int list = 0; list < kClassLists; ++list) {
        if (e.classes & (1 << list)) byClass_[list].pop_back();
      }
      if (!e.closedEarly) --open_;
      stack_.pop_back();
    }
  }

  // Output edits: the input up to `at` is copied first.
  void Insert(size_t at, const std::string& text) {
    out_.append(s_.substr(copied_, at - copied_));
    out_ += text;
    copied_ = at;
    changed_ = true;
  }
  // A cut may hold one made already (an end tag's attributes).
  void Cut(size_t from, size_t to) {
    if (from > copied_) out_.append(s_.substr(copied_, from - copied_));
    copied_ = std::max(copied_, to);
    changed_ = true;
  }

  std::string_view s_;
  size_t maxDepth_;
  size_t maxAttributes_;
  size_t pos_ = 0;
  std::string out_;
  size_t copied_ = 0;  // input before this is in out_ (or cut)
  bool changed_ = false;

  std::vector<Entry> stack_;
  size_t open_ = 0;  // entries not closed early: the depth the parser will see
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<std::string> names_;
  std::vector<uint16_t> classes_;
  std::vector<std::vector<size_t>> byName_;  // stack positions of each name, rising
  std::vector<size_t> byClass_[kClassLists];
};

}  // namespace

std::optional<std::string> LimitNesting(std::string_view html, size_t maxDepth, size_t maxAttributes) {
  // No element can open deeper than there are tags, and each attribute
  // takes two characters at least.
  if (static_cast<size_t>(std::count(html.begin(), html.end(), '<')) <= maxDepth &&
      html.size() / 2 <= maxAttributes) {
    return std::nullopt;
  }
  return Limiter(html, maxDepth, maxAttributes).Run();
}

}  // namespace platform::browser
