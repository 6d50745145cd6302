// ALGORITHM: one pass over the text with an explicit stack of open
// elements. Markup starts at '<': a comment, CDATA section, doctype or
// processing instruction by its opening, else a start or end tag; the rest
// is text with its references (&amp; &#38; &#x26;) replaced. An end tag
// must close the innermost open element; the first fault ends the read.

#include "platform/browser/script/ScriptXml.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/browser/Text.h"
#include "platform/browser/document/DomEdit.h"

namespace platform::browser {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are accepted unseen, so a name in UTF-8 passes whole without its code
  // points being decoded or checked.
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A valid code point (not a surrogate) as UTF-8.
void AppendCodePoint(std::string& out, uint32_t cp) {
  std::u16string units;
  if (cp < 0x10000) {
    units += static_cast<char16_t>(cp);
  } else {
    // Above 0xFFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper bits
    // give 0xD83D and lower ten bits 0xDE00.
    units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  out += Utf8(units);
}

// Recursive calls are avoided by keeping the open elements in open_. A fault is recorded in error_
// and stays, so a step that can fail must be followed by an ok() test before its result is used.
// One Reader serves one Read, and the text must outlive it.
class Reader {
 public:
  Reader(Dom& dom, std::string_view text) : dom_(dom), text_(text) {}

  Node* Read(std::string* error) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    Node* fragment = NewFragment(dom_);
    fragment->xml = true;
    // The fragment stays at the bottom of the stack, so top() has a node to return, and a size of
    // 1 means that the read is outside the root element.
    open_.push_back(fragment);
    // Each handler moves pos_ past what it took or records a fault, which is what ends this loop.
    while (ok() && pos_ < text_.size()) {
      if (text_[pos_] == '<') {
        Markup();
      } else {
        Text();
      }
    }
    if (ok() && open_.size() > 1) Fail("the element " + open_.back()->tag + " is not closed");
    bool rooted = false;
    for (const Node* n : fragment->children) rooted = rooted || n->IsElement();
    if (ok() && !rooted) Fail("no root element");
    // `*error` is written on a fault alone; after a success it holds whatever the caller left in
    // it.
    if (!ok()) {
      *error = error_;
      return nullptr;
    }
    return fragment;
  }

 private:
  bool ok() const { return error_.empty(); }
  Node* top() const { return open_.back(); }

  void Fail(const std::string& what) {
    if (!ok()) return;
    int32_t line = 1, column = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
  }

  bool Starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  // Skips past `end`; a fault when it never comes.
  std::string_view Until(std::string_view end, const char* what) {
    const size_t at = text_.find(end, pos_);
    if (at == std::string_view::npos) {
      // Reported before pos_ jumps to the end, so the message points to where the unclosed body
      // begins.
      Fail(std::string(what) + " is not closed");
      pos_ = text_.size();
      return {};
    }
    std::string_view inside = text_.substr(pos_, at - pos_);
    pos_ = at + end.size();
    return inside;
  }

  void Add(Node* node) {
    node->xml = true;
    Dom::Insert(top(), top()->children.size(), node);
  }

  void Markup() {
    if (Starts("<!--")) {
      // The opening is passed before the search, so "<!-->" can't close itself with its own
      // dashes.
      pos_ += 4;
      std::string_view body = Until("-->", "a comment");
      if (ok()) Add(NewComment(dom_, std::string(body)));
    } else if (Starts("<![CDATA[")) {
      pos_ += 9;
      std::string_view body = Until("]]>", "a CDATA section");
      // Stricter than Text(): outside the root even a blank or empty section is a fault.
      if (ok() && open_.size() == 1) Fail("text outside the root element");
      if (ok()) Add(dom_.NewText(std::string(body)));
    } else if (Starts("<!DOCTYPE")) {
      Doctype();
    } else if (Starts("<?")) {
      pos_ += 2;
      // The body is dropped and makes no node, an XML declaration's included.
      Until("?>", "a processing instruction");
    } else if (Starts("</")) {
      EndTag();
    } else {
      StartTag();
    }
  }

  // A doctype, with its internal subset in brackets, is skipped.
  void Doctype() {
    if (open_.size() > 1) return Fail("a doctype inside an element");
    int32_t brackets = 0;
    char quote = 0;
    // Quoted characters don't count, and '>' ends the doctype only outside brackets. In `<!DOCTYPE
    // r [<!ENTITY a "]>">]>` the quoted "]>" is passed over, the next '>' is still inside the
    // bracket, and the last one ends it.
    for (pos_ += 9; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++pos_;
        return;
      }
    }
    Fail("the doctype is not closed");
  }

  std::string Name() {
    const size_t start = pos_;
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) {
      Fail("a name was expected");
      return {};
    }
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  void StartTag() {
    ++pos_;
    const std::string name = Name();
    if (!ok()) return;
    Node* element = dom_.NewElement(name);
    element->tag = name;  // as written: the same length as the lower case it was given
    // Only elements are looked for, so comments may stand before or after the root.
    if (open_.size() == 1) {
      for (const Node* n : top()->children) {
        if (n->IsElement()) return Fail("content after the root element");
      }
    }
    for (;;) {
      // Remembered to tell whether white space was skipped: `<a b="1"c="2">` fails at c, while
      // "/>" and '>' are tested first and need no space.
      const size_t before = pos_;
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("the tag " + element->tag + " is not closed");
      if (Starts("/>")) {
        pos_ += 2;
        // Not pushed on open_, since no end tag will come for it.
        Add(element);
        return;
      }
      if (text_[pos_] == '>') {
        ++pos_;
        Add(element);
        // The size counts the fragment too, so at most kMaxTreeDepth elements are open together.
        if (open_.size() > kMaxTreeDepth) return Fail("elements nest too deep");
        open_.push_back(element);
        return;
      }
      if (pos_ == before) return Fail("a space was expected");
      std::string attribute = Name();
      if (!ok()) return;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '=') return Fail("'=' was expected");
      ++pos_;
      SkipSpace();
      if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
        return Fail("a quoted value was expected");
      }
      const char quote = text_[pos_++];
      std::string value;
      while (ok() && pos_ < text_.size() && text_[pos_] != quote) {
        const char c = text_[pos_];
        if (c == '<') return Fail("'<' in an attribute value");
        if (c == '&') {
          Reference(value);
        } else {
          // A literal line break or tab becomes a space, but one written as a reference, such as
          // &#10;, is kept by Reference().
          value += IsSpace(c) ? ' ' : c;
          ++pos_;
        }
      }
      if (!ok()) return;
      if (pos_ >= text_.size()) return Fail("an attribute value is not closed");
      ++pos_;
      if (element->Attribute(attribute)) return Fail("the attribute " + attribute + " is given twice");
      element->SetAttribute(attribute, value);
    }
  }

  void EndTag() {
    pos_ += 2;
    const std::string name = Name();
    if (!ok()) return;
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '>') return Fail("'>' was expected");
    ++pos_;
    // The size is tested first so that the fragment can't be popped. Names compare with their
    // case, so </A> doesn't close <a>.
    if (open_.size() == 1 || top()->tag != name) return Fail("the end tag " + name + " matches no open element");
    open_.pop_back();
  }

  // A reference at pos_ ('&'), its character appended to `out`.
  void Reference(std::string& out) {
    const size_t end = text_.find(';', pos_);
    // The limit stops a stray '&' from pairing with a distant ';': at most 11 characters may stand
    // between them.
    if (end == std::string_view::npos || end - pos_ > 12) return Fail("a reference is not closed");
    const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kNamed) {
      if (name == entity) {
        out += c;
        pos_ = end + 1;
        return;
      }
    }
    // Entities declared in a doctype aren't kept, so a name outside the table ends here.
    if (name.size() < 2 || name[0] != '#') return Fail("the entity " + std::string(name) + " is not defined");
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t cp = 0;
    for (char c : digits) {
      int32_t d = c >= '0' && c <= '9' ? c - '0' : -1;
      if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return Fail("a character reference is not a number");
      // For &#x26; this gives 2, then 2 * 16 + 6 = 38, which is '&'. It goes to the output and
      // isn't read again as markup.
      cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    if (digits.empty() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return Fail("a character reference names no character");
    }
    AppendCodePoint(out, cp);
    pos_ = end + 1;
  }

  void Text() {
    std::string text;
    bool blank = true;
    while (ok() && pos_ < text_.size() && text_[pos_] != '<') {
      const char c = text_[pos_];
      if (c == '&') {
        Reference(text);
        // A reference counts as content even if it yields a space, so &#32; outside the root is a
        // fault.
        blank = false;
        continue;
      }
      blank = blank && IsSpace(c);
      text += c;
      ++pos_;
    }
    if (!ok()) return;
    if (open_.size() == 1) {
      // Outside the root only white space may stand, and it is no node.
      if (!blank) Fail("text outside the root element");
      return;
    }
    // White space between elements inside the root is kept as text nodes.
    Add(dom_.NewText(std::move(text)));
  }

  Dom& dom_;
  std::string_view text_;
  size_t pos_ = 0;
  std::vector<Node*> open_;  // the fragment, then the open elements, innermost last
  std::string error_;
};

}  // namespace

// The result is the fragment holding the root element and any comments beside it, not the root
// itself; null on a fault.
Node* ParseXml(Dom& dom, const std::string& text, std::string* error) { return Reader(dom, text).Read(error); }

}  // namespace platform::browser
