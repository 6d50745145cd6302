#include "platform/browser/document/CssTokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform::browser {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Where the escape whose backslash is at `at` ends: up to six hex digits and
// one white space after them, or the one character escaped.
size_t EscapeEnd(std::string_view text, size_t at) {
  size_t i = at + 1;
  if (i >= text.size()) return i;
  if (!IsHex(text[i])) return i + 1;
  const size_t most = i + 6;
  while (i < text.size() && i < most && IsHex(text[i])) ++i;
  if (i < text.size() && IsSpace(text[i])) i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  return i;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool CssTokenizer::ValidEscape(size_t at) const {
  return at + 1 < text_.size() && text_[at] == '\\' && !IsNewline(text_[at + 1]);
}

bool CssTokenizer::StartsIdent(size_t at) const {
  if (at >= text_.size()) return false;
  const char c = text_[at];
  if (c == '-') {
    return at + 1 < text_.size() && (IsNameStart(text_[at + 1]) || text_[at + 1] == '-' || ValidEscape(at + 1));
  }
  return IsNameStart(c) || ValidEscape(at);
}

bool CssTokenizer::StartsNumber(size_t at) const {
  if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
  if (at >= text_.size()) return false;
  if (IsDigit(text_[at])) return true;
  return text_[at] == '.' && at + 1 < text_.size() && IsDigit(text_[at + 1]);
}

size_t CssTokenizer::NameEnd(size_t from) const {
  size_t i = from;
  while (i < text_.size()) {
    if (IsNameChar(text_[i])) {
      ++i;
    } else if (ValidEscape(i)) {
      i = EscapeEnd(text_, i);
    } else {
      break;
    }
  }
  return i;
}

CssToken CssTokenizer::Make(CssTokenKind kind, size_t start) {
  CssToken token;
  token.kind = kind;
  token.offset = start;
  token.length = at_ - start;
  return token;
}

CssToken CssTokenizer::StringToken(size_t start) {
  const char quote = text_[start];
  size_t i = start + 1;
  bool escaped = false;
  CssTokenKind kind = CssTokenKind::String;
  size_t valueEnd = text_.size();
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == quote) {
      valueEnd = i++;
      break;
    }
    if (IsNewline(c)) {
      kind = CssTokenKind::BadString;  // ends before the line's end
      valueEnd = i;
      break;
    }
    if (c == '\\') {
      escaped = true;
      if (i + 1 >= text_.size()) {
        ++i;
      } else if (text_[i + 1] == '\r' && i + 2 < text_.size() && text_[i + 2] == '\n') {
        i += 3;
      } else {
        i += IsNewline(text_[i + 1]) ? 2 : EscapeEnd(text_, i) - i;
      }
      continue;
    }
    ++i;
  }
  valueEnd = std::min(valueEnd, text_.size());
  at_ = std::min(i, text_.size());
  CssToken token = Make(kind, start);
  token.valueOffset = start + 1;
  token.valueLength = valueEnd - token.valueOffset;
  token.escaped = escaped;
  return token;
}

CssToken CssTokenizer::NumberToken(size_t start) {
  size_t i = start;
  if (text_[i] == '+' || text_[i] == '-') ++i;
  while (i < text_.size() && IsDigit(text_[i])) ++i;
  if (i + 1 < text_.size() && text_[i] == '.' && IsDigit(text_[i + 1])) {
    ++i;
    while (i < text_.size() && IsDigit(text_[i])) ++i;
  }
  if (i + 1 < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    size_t e = i + 1;
    if (text_[e] == '+' || text_[e] == '-') ++e;
    if (e < text_.size() && IsDigit(text_[e])) {
      i = e;
      while (i < text_.size() && IsDigit(text_[i])) ++i;
    }
  }
  // from_chars reads no leading '+'.
  const size_t digits = text_[start] == '+' ? start + 1 : start;
  double number = 0;
  const auto read = std::from_chars(text_.data() + digits, text_.data() + i, number);
  // Past a double's range: no number, which readers refuse.
  if (read.ec != std::errc()) number = std::nan("");
  at_ = i;
  CssTokenKind kind = CssTokenKind::Number;
  size_t unit = i;
  if (StartsIdent(i)) {
    at_ = NameEnd(i);
    kind = CssTokenKind::Dimension;
  } else if (i < text_.size() && text_[i] == '%') {
    at_ = i + 1;
    kind = CssTokenKind::Percentage;
  }
  CssToken token = Make(kind, start);
  token.number = number;
  if (kind == CssTokenKind::Dimension) {
    token.valueOffset = unit;
    token.valueLength = at_ - unit;
    token.escaped = text_.substr(unit, at_ - unit).find('\\') != std::string_view::npos;
  }
  return token;
}

CssToken CssTokenizer::UrlToken(size_t start) {
  // `at_` stands past "url(" and the white space after it.
  size_t i = at_;
  const size_t valueStart = i;
  size_t valueEnd = i;
  bool bad = false, escaped = false;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == ')') break;
    if (IsSpace(c)) {
      size_t after = i;
      while (after < text_.size() && IsSpace(text_[after])) ++after;
      if (after >= text_.size() || text_[after] == ')') {
        i = after;
        break;
      }
      bad = true;
      i = after;
      continue;
    }
    if (c == '"' || c == '\'' || c == '(' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      bad = true;
    } else if (c == '\\') {
      if (!ValidEscape(i)) {
        bad = true;
        ++i;
        continue;
      }
      escaped = true;
      i = EscapeEnd(text_, i);
      if (!bad) valueEnd = i;
      continue;
    }
    ++i;
    if (!bad) valueEnd = i;
  }
  // A bad url() runs to its ")" (escapes skipped), as browsers recover.
  while (bad && i < text_.size() && text_[i] != ')') i = ValidEscape(i) ? EscapeEnd(text_, i) : i + 1;
  at_ = i < text_.size() ? i + 1 : i;
  CssToken token = Make(bad ? CssTokenKind::BadUrl : CssTokenKind::Url, start);
  token.valueOffset = valueStart;
  token.valueLength = bad ? 0 : valueEnd - valueStart;
  token.escaped = escaped;
  return token;
}

CssToken CssTokenizer::IdentLike(size_t start) {
  const size_t nameEnd = NameEnd(start);
  at_ = nameEnd;
  const bool escaped = text_.substr(start, nameEnd - start).find('\\') != std::string_view::npos;
  CssTokenKind kind = CssTokenKind::Ident;
  if (at_ < text_.size() && text_[at_] == '(') {
    ++at_;
    kind = CssTokenKind::Function;
    CssToken probe;
    probe.valueOffset = start;
    probe.valueLength = nameEnd - start;
    probe.escaped = escaped;
    if (CssTokenNamed(text_, probe, "url")) {
      size_t after = at_;
      while (after < text_.size() && IsSpace(text_[after])) ++after;
      if (after >= text_.size() || (text_[after] != '"' && text_[after] != '\'')) {
        at_ = after;
        return UrlToken(start);
      }
    }
  }
  CssToken token = Make(kind, start);
  token.valueOffset = start;
  token.valueLength = nameEnd - start;
  token.escaped = escaped;
  return token;
}

CssToken CssTokenizer::Next() {
  const size_t start = at_;
  if (at_ >= text_.size()) return Make(CssTokenKind::End, start);
  const char c = text_[at_];
  if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
    const size_t close = text_.find("*/", at_ + 2);
    at_ = close == std::string_view::npos ? text_.size() : close + 2;
    return Make(CssTokenKind::Comment, start);
  }
  if (IsSpace(c)) {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    return Make(CssTokenKind::Whitespace, start);
  }
  if (c == '"' || c == '\'') return StringToken(start);
  if (IsDigit(c) || ((c == '+' || c == '.') && StartsNumber(start))) return NumberToken(start);
  if (c == '-') {
    if (StartsNumber(start)) return NumberToken(start);
    if (text_.substr(start, 3) == "-->") {
      at_ += 3;
      return Make(CssTokenKind::Cdc, start);
    }
    if (StartsIdent(start)) return IdentLike(start);
  }
  if (IsNameStart(c) || ValidEscape(start)) return IdentLike(start);
  if ((c == '#' && at_ + 1 < text_.size() && (IsNameChar(text_[at_ + 1]) || ValidEscape(at_ + 1))) ||
      (c == '@' && StartsIdent(at_ + 1))) {
    const size_t nameEnd = NameEnd(at_ + 1);
    at_ = nameEnd;
    CssToken token = Make(c == '#' ? CssTokenKind::Hash : CssTokenKind::AtKeyword, start);
    token.valueOffset = start + 1;
    token.valueLength = nameEnd - start - 1;
    token.escaped = text_.substr(start + 1, token.valueLength).find('\\') != std::string_view::npos;
    return token;
  }
  if (c == '<' && text_.substr(start, 4) == "<!--") {
    at_ += 4;
    return Make(CssTokenKind::Cdo, start);
  }
  ++at_;
  switch (c) {
    case '(': return Make(CssTokenKind::OpenParen, start);
    case ')': return Make(CssTokenKind::CloseParen, start);
    case '[': return Make(CssTokenKind::OpenSquare, start);
    case ']': return Make(CssTokenKind::CloseSquare, start);
    case '{': return Make(CssTokenKind::OpenCurly, start);
    case '}': return Make(CssTokenKind::CloseCurly, start);
    case ',': return Make(CssTokenKind::Comma, start);
    case ':': return Make(CssTokenKind::Colon, start);
    case ';': return Make(CssTokenKind::Semicolon, start);
    default: return Make(CssTokenKind::Delim, start);
  }
}

CssToken CssTokenizer::NextSignificant() {
  CssToken token = Next();
  while (token.kind == CssTokenKind::Whitespace || token.kind == CssTokenKind::Comment) token = Next();
  return token;
}

std::string CssTokenValue(std::string_view text, const CssToken& token) {
  const std::string_view raw = text.substr(token.valueOffset, token.valueLength);
  if (!token.escaped) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] != '\\') {
      out += raw[i++];
      continue;
    }
    if (i + 1 >= raw.size()) break;  // a lone backslash at the end is dropped
    if (IsNewline(raw[i + 1])) {     // a string's line continuation
      i += raw[i + 1] == '\r' && i + 2 < raw.size() && raw[i + 2] == '\n' ? 3 : 2;
      continue;
    }
    if (!IsHex(raw[i + 1])) {
      out += raw[i + 1];
      i += 2;
      continue;
    }
    uint32_t code = 0;
    size_t j = i + 1;
    for (; j < raw.size() && j < i + 7 && IsHex(raw[j]); ++j) {
      const char h = LowerAscii(raw[j]);
      code = code * 16 + static_cast<uint32_t>(IsDigit(h) ? h - '0' : h - 'a' + 10);
    }
    AppendUtf8(out, code);
    i = EscapeEnd(raw, i);
  }
  return out;
}

bool CssTokenNamed(std::string_view text, const CssToken& token, std::string_view lower) {
  if (token.escaped) {
    const std::string value = CssTokenValue(text, token);
    if (value.size() != lower.size()) return false;
    for (size_t i = 0; i < value.size(); ++i) {
      if (LowerAscii(value[i]) != lower[i]) return false;
    }
    return true;
  }
  if (token.valueLength != lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    if (LowerAscii(text[token.valueOffset + i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace platform::browser
