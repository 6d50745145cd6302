/*
 * Reads CSS text into items, declarations, list parts and component values by running a
 * CssTokenizer over it and cutting the text at token offsets. Because the cuts fall on tokens, a
 * semicolon, comma or brace inside a string, comment or unquoted url() splits nothing. No state is
 * kept between calls: functions given text make their own tokenizer, while helpers given a
 * tokenizer move the caller's one on. For a style attribute, ReadDeclarations feeds
 * StyleDeclarations, which drops repeated names and rewrites url()s, and Written joins the result
 * back into text.
 */
#include "platform/browser/document/CssSyntax.h"

#include <algorithm>
#include <unordered_set>

namespace platform::browser {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// "<!--" and "-->" tokens do not count here, so one at the top of a sheet becomes part of the
// prelude that follows it.
bool Insignificant(CssTokenKind kind) { return kind == CssTokenKind::Whitespace || kind == CssTokenKind::Comment; }

// Whether the token opens or closes a bracket, parenthesis or function.
bool Opens(CssTokenKind kind) {
  // A Function token already holds its "(", so it must count as an opener for its ")" to balance.
  // A Url token holds its own ")" and is neither. Callers that also nest by "{" test for that
  // themselves.
  return kind == CssTokenKind::OpenParen || kind == CssTokenKind::OpenSquare || kind == CssTokenKind::Function;
}
bool Closes(CssTokenKind kind) { return kind == CssTokenKind::CloseParen || kind == CssTokenKind::CloseSquare; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

// Reads the block whose "{" `tokens` just passed into `item`: up to its
// matching "}", or the text's end.
void ReadBlock(CssTokenizer& tokens, CssItem& item) {
  // Starts at 1 for the "{" already read. In "a{b{c}d}" the inner "{" makes it 2, the "}" at 5
  // brings it back to 1, and the "}" at 7 ends the block: blockEnd is 7 and end is 8.
  int32_t depth = 1;
  for (CssToken token = tokens.Next();; token = tokens.Next()) {
    if (token.kind == CssTokenKind::End) {
      item.blockEnd = item.end = token.offset;
      return;
    }
    if (token.kind == CssTokenKind::OpenCurly) ++depth;
    if (token.kind == CssTokenKind::CloseCurly && --depth == 0) {
      item.blockEnd = token.offset;
      item.end = token.end();
      return;
    }
  }
}

// Reads one item whose first token is `token` into `item`.
void ReadItem(CssTokenizer& tokens, CssToken token, CssItem& item) {
  // A lone ";" is an item too: start and preludeEnd are equal and end is one past them, so callers
  // must expect empty preludes.
  item.start = token.offset;
  int32_t depth = 0;  // brackets, parentheses and functions open
  for (;; token = tokens.Next()) {
    switch (token.kind) {
      case CssTokenKind::End:
        item.preludeEnd = item.end = token.offset;
        return;
      case CssTokenKind::Semicolon:
        // Inside parentheses the ";" belongs to the prelude: this break leaves only the switch,
        // and the loop reads on. "{" and "}" have no such test and end the prelude at any depth.
        if (depth > 0) break;
        [[fallthrough]];
      case CssTokenKind::CloseCurly:
        item.preludeEnd = token.offset;
        item.end = token.end();
        return;
      case CssTokenKind::OpenCurly:
        item.block = true;
        item.preludeEnd = token.offset;
        item.blockStart = token.end();
        ReadBlock(tokens, item);
        return;
      default:
        if (Opens(token.kind)) ++depth;
        // A stray closer is ignored. If the depth went to -1, the "(" in ")(;" would only bring it
        // back to 0 and the ";" inside would end the item.
        if (Closes(token.kind) && depth > 0) --depth;
    }
  }
}

}  // namespace

bool CssMayHold(std::string_view text, std::string_view lower) {
  // A backslash anywhere gives up on the quick test, since an escape can spell a letter in ways a
  // byte comparison would miss. A true result therefore only means that the full pass is needed.
  if (lower.empty() || text.find('\\') != std::string_view::npos) return true;
  const char first = lower[0];
  const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
  // The sum is compared, not a difference of sizes, because text.size() - lower.size() would wrap
  // round to a huge number for a text shorter than `lower`.
  for (size_t i = 0; i + lower.size() <= text.size(); ++i) {
    if (text[i] != first && text[i] != upper) continue;
    size_t j = 1;
    while (j < lower.size() && LowerAscii(text[i + j]) == lower[j]) ++j;
    if (j == lower.size()) return true;
  }
  return false;
}

std::vector<CssItem> ReadCssItems(std::string_view text, size_t from, size_t to) {
  std::vector<CssItem> items;
  // Only the tail is cut off; the start is given as a position. Token offsets therefore count from
  // the start of `text`, not from `from`, and fit the caller's whole text.
  CssTokenizer tokens(text.substr(0, std::min(to, text.size())), from);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (Insignificant(token.kind)) continue;
    CssItem item;
    // Leaves `tokens` just past the item, so the loop goes on with the next one. If the text ended
    // inside the item, the next token is End again.
    ReadItem(tokens, token, item);
    items.push_back(item);
  }
  return items;
}

// Keeps a stack of open blocks and a count of the style rules among them. "@media x{a{b:c}}" gives
// false: the group pushes false, so the count is still 0 at the second "{". "a{&:hover{" gives
// true: the count is 1 by then.
bool HasNestedCssRule(std::string_view text) {
  CssTokenizer tokens(text);
  std::vector<bool> blocks;  // the blocks open around the position: whether each is a style rule's
  int32_t styleRules = 0;    // how many of them are
  bool preludeStarts = true, atRule = false;
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (Insignificant(token.kind)) continue;
    if (token.kind == CssTokenKind::OpenCurly) {
      // Checked before the new block is pushed, and whatever its prelude is, so an at-rule's block
      // inside a style rule counts as nested too.
      if (styleRules > 0) return true;
      blocks.push_back(!atRule);
      styleRules += atRule ? 0 : 1;
    } else if (token.kind == CssTokenKind::CloseCurly && !blocks.empty()) {
      styleRules -= blocks.back() ? 1 : 0;
      blocks.pop_back();
    } else if (preludeStarts) {
      atRule = token.kind == CssTokenKind::AtKeyword;
    }
    // White space and comments skip this line through the continue above, so the flag lasts until
    // the first significant token of the next prelude.
    preludeStarts = token.kind == CssTokenKind::OpenCurly || token.kind == CssTokenKind::CloseCurly ||
                    token.kind == CssTokenKind::Semicolon;
  }
  return false;
}

std::string WithoutCssComments(std::string_view text) {
  if (text.find("/*") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  CssTokenizer tokens(text);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind != CssTokenKind::Comment) continue;
    out.append(text, copied, token.offset - copied);
    out += ' ';
    copied = token.end();
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

std::string CssTextWithoutComments(std::string_view text) {
  if (text.find("/*") == std::string_view::npos) return std::string(Trimmed(text));
  std::string out;
  out.reserve(text.size());
  bool comment = false;  // one passed since the last token written
  CssTokenizer tokens(text);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind == CssTokenKind::Comment) {
      comment = true;
      continue;
    }
    if (token.kind != CssTokenKind::Whitespace && comment && !out.empty() && !IsSpace(out.back())) out += ' ';
    comment = false;
    out.append(CssTokenText(text, token));
  }
  return std::string(Trimmed(out));
}

std::vector<std::string> SplitCssList(std::string_view text, char separator) {
  // Any separator other than ';' is taken as a comma.
  const CssTokenKind at = separator == ';' ? CssTokenKind::Semicolon : CssTokenKind::Comma;
  std::vector<std::string> parts;
  size_t start = 0;
  int32_t depth = 0;
  CssTokenizer tokens(text);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (Opens(token.kind) || token.kind == CssTokenKind::OpenCurly) ++depth;
    if ((Closes(token.kind) || token.kind == CssTokenKind::CloseCurly) && depth > 0) --depth;
    if (token.kind == at && depth == 0) {
      // "a, f(b, c)," gives "a", "f(b, c)" and, from the code after the loop, an empty last part.
      // Trimming takes off white space only; comments stay in the parts.
      parts.emplace_back(Trimmed(text.substr(start, token.offset - start)));
      start = token.end();
    }
  }
  parts.emplace_back(Trimmed(text.substr(start)));
  return parts;
}

// "1px solid rgb(1, 2, 3)" gives three parts, since the spaces in rgb() stand at depth 1. Commas
// and slashes do not split: "a/b" is one part.
std::vector<std::string> CssComponents(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = std::string_view::npos;  // of the component being read
  int32_t depth = 0;
  CssTokenizer tokens(text);
  CssToken token;
  for (token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (depth == 0 && Insignificant(token.kind)) {
      if (start != std::string_view::npos) parts.emplace_back(text.substr(start, token.offset - start));
      start = std::string_view::npos;
      continue;
    }
    if (start == std::string_view::npos) start = token.offset;
    if (Opens(token.kind) || token.kind == CssTokenKind::OpenCurly) ++depth;
    if ((Closes(token.kind) || token.kind == CssTokenKind::CloseCurly) && depth > 0) --depth;
  }
  // A component that runs to the end of the text meets no white space to close it, so it is added
  // here.
  if (start != std::string_view::npos) parts.emplace_back(text.substr(start));
  return parts;
}

CssToken CssReference(CssTokenizer& tokens, const CssToken& token) {
  if (token.kind == CssTokenKind::Url || token.kind == CssTokenKind::String) return token;
  if (token.kind == CssTokenKind::Function && CssTokenNamed(tokens.text(), token, "url")) {
    // The tokenizer yields a url Function only when a quote follows, so this is a String or a
    // BadString. The caller's `tokens` moves on in both cases.
    const CssToken inside = tokens.NextSignificant();
    if (inside.kind == CssTokenKind::String) return inside;
  }
  return {};
}

std::string CssReferenceAddress(std::string_view text) {
  CssTokenizer tokens(text);
  const CssToken reference = CssReference(tokens, tokens.NextSignificant());
  return reference.kind == CssTokenKind::End ? std::string() : CssTokenValue(text, reference);
}

std::vector<CssDeclaration> ReadDeclarations(std::string_view block) {
  std::vector<CssDeclaration> out;
  CssTokenizer tokens(block);
  CssToken token = tokens.Next();
  while (token.kind != CssTokenKind::End) {
    // name ws* ":" value ";"
    while (Insignificant(token.kind)) token = tokens.Next();
    if (token.kind == CssTokenKind::End) break;
    // An empty declaration (";;") is skipped alone, not with the name after it.
    if (token.kind == CssTokenKind::Semicolon) {
      token = tokens.Next();
      continue;
    }
    const CssToken name = token;
    token = tokens.NextSignificant();
    // Anything else, such as "color;" or "@x y;", is still read up to its ";" by the loop below,
    // so that the next declaration starts in the right place.
    const bool valid = name.kind == CssTokenKind::Ident && token.kind == CssTokenKind::Colon;
    const size_t valueStart = token.end();
    CssToken last, beforeLast;  // the value's last two tokens that are not white space or comments
    int32_t depth = 0;
    // For an invalid item the loop starts at the token already in hand, which may itself be the
    // ";" that ends it. Reading another first would swallow the next declaration.
    for (token = valid ? tokens.Next() : token; token.kind != CssTokenKind::End; token = tokens.Next()) {
      if (token.kind == CssTokenKind::Semicolon && depth == 0) break;
      if (Opens(token.kind) || token.kind == CssTokenKind::OpenCurly) ++depth;
      if ((Closes(token.kind) || token.kind == CssTokenKind::CloseCurly) && depth > 0) --depth;
      if (Insignificant(token.kind)) continue;
      beforeLast = last;
      last = token;
    }
    const size_t valueEnd = token.offset;
    if (token.kind == CssTokenKind::Semicolon) token = tokens.Next();
    if (!valid) continue;
    CssDeclaration d;
    d.name = LowerAscii(CssTokenValue(block, name));
    // In "a: b !important;" valueStart is 2 and the "!" is at 5, so the value is cut from " b "
    // and becomes "b". White space or comments between "!" and the word do no harm, as neither is
    // kept in `last` or `beforeLast`.
    d.important = last.kind == CssTokenKind::Ident && CssTokenNamed(block, last, "important") &&
                  CssTokenIsDelim(block, beforeLast, '!') && beforeLast.offset >= valueStart;
    const size_t end = d.important ? beforeLast.offset : valueEnd;
    d.value = CssTextWithoutComments(block.substr(valueStart, end - valueStart));
    out.push_back(std::move(d));
  }
  return out;
}

namespace {

// `value` with each url() written as browsers' style objects give it back:
// its address decoded, in double quotes.
std::string WithUrlsQuoted(std::string_view value) {
  std::string out;
  size_t copied = 0;
  CssTokenizer tokens(value);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    CssToken address = token;
    size_t end = token.end();
    if (token.kind == CssTokenKind::Function && CssTokenNamed(value, token, "url")) {
      // url( "address" ): a function and its string.
      CssTokenizer ahead = tokens;
      // Reads on with a copy of the tokenizer. If no string and ")" follow, as in url("a" b),
      // `tokens` has not moved and the text stays as written.
      address = CssReference(ahead, token);
      const CssToken close = ahead.NextSignificant();
      if (address.kind != CssTokenKind::String || close.kind != CssTokenKind::CloseParen) continue;
      tokens = ahead;
      end = close.end();
    } else if (token.kind != CssTokenKind::Url) {
      continue;
    }
    out.append(value, copied, token.offset - copied);
    out += "url(\"";
    for (char c : CssTokenValue(value, address)) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n') {
        // A raw line feed would end the quoted string. The space closes the escape, so that a hex
        // digit after it is not read as part of the code.
        out += "\\a ";
      } else {
        out += c;
      }
    }
    out += "\")";
    copied = end;
  }
  // A replaced url() ends past offset 0, so 0 means that none was found.
  if (copied == 0) return std::string(value);
  out.append(value, copied, std::string_view::npos);
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> StyleDeclarations(std::string_view style) {
  const std::vector<CssDeclaration> all = ReadDeclarations(style);
  std::vector<std::pair<std::string, std::string>> out;
  // Holds views of the names in `all`, which must stay alive and unchanged while this set is in
  // use.
  std::unordered_set<std::string_view> seen;
  // Going backwards, the first time a name is met is its last declaration. "a:1;b:2;a:3" collects
  // a:3 and b:2, and the reverse below gives b:2, a:3.
  for (auto d = all.rbegin(); d != all.rend(); ++d) {
    if (seen.insert(d->name).second) out.emplace_back(d->name, WithUrlsQuoted(d->Text()));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

namespace {

std::string Written(const std::vector<std::pair<std::string, std::string>>& declarations) {
  std::string out;
  for (const auto& [name, value] : declarations) {
    if (!out.empty()) out += ' ';
    out.append(name).append(": ").append(value).append(";");
  }
  return out;
}

}  // namespace

std::string StyleText(std::string_view style) { return Written(StyleDeclarations(style)); }

std::string StyleProperty(std::string_view style, std::string_view property) {
  const std::vector<CssDeclaration> all = ReadDeclarations(style);
  for (auto d = all.rbegin(); d != all.rend(); ++d) {
    // Uses the bare value, not Text(), which would add "!important". Names in `all` are lower
    // case, so a `property` with capitals matches nothing.
    if (d->name == property) return WithUrlsQuoted(d->value);
  }
  return {};
}

std::string SetStyleProperty(std::string_view style, std::string_view property, std::string_view value) {
  auto declarations = StyleDeclarations(style);
  std::erase_if(declarations, [&](const auto& d) { return d.first == property; });
  value = Trimmed(value);
  // The old entry is already gone, so the property moves to the end: setting a to 3 in "a:1;b:2"
  // gives "b: 2; a: 3;". The other declarations are rewritten in the same normal form.
  if (!value.empty()) declarations.emplace_back(property, value);
  return Written(declarations);
}

}  // namespace platform::browser
