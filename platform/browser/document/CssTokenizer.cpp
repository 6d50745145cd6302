/*
 * Splits CSS text into tokens that hold only a kind and byte ranges, and decodes numbers, names
 * and escapes later, on request. CssTokenizer::Next hands its text and position to a Scan, which
 * picks a reader by the first byte, and then takes the new position back. Each reader must move
 * at_ past the token before calling Make, which measures the length from it. CssTokenNumber,
 * CssTokenValue and CssTokenNamed need the same text the token was read from, since its offsets
 * mean nothing in another. Malformed input gives tokens such as BadString, BadUrl or Delim rather
 * than stopping the read.
 */
#include "platform/browser/document/CssTokenizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace platform::browser {

namespace {

// Character classes, one bit each, looked up once per byte: sheets run to
// megabytes and the tokenizer reads every byte of them.
enum : uint8_t { kSpace = 1, kNewline = 2, kDigit = 4, kHex = 8, kNameStart = 16, kNameChar = 32 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    uint8_t bits = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') bits |= kSpace;
    if (c == '\n' || c == '\r' || c == '\f') bits |= kNewline;
    if (c >= '0' && c <= '9') bits |= kDigit | kHex | kNameChar;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= kHex;
    // Every byte from 0x80 up counts as a name character, so each byte of a UTF-8 sequence stays
    // within the name and nothing needs decoding here.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) bits |= kNameStart | kNameChar;
    // A "-" may continue a name but does not by itself start one; StartsIdent looks at what
    // follows it.
    if (c == '-') bits |= kNameChar;
    classes[static_cast<size_t>(c)] = bits;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// Where char is signed, bytes from 0x80 up are negative, and without the cast they would index
// outside the table.
bool Is(char c, uint8_t bits) { return (kClasses[static_cast<unsigned char>(c)] & bits) != 0; }
bool IsSpace(char c) { return Is(c, kSpace); }
bool IsNewline(char c) { return Is(c, kNewline); }
bool IsDigit(char c) { return Is(c, kDigit); }
bool IsHex(char c) { return Is(c, kHex); }
bool IsNameStart(char c) { return Is(c, kNameStart); }
bool IsNameChar(char c) { return Is(c, kNameChar); }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Where the escape whose backslash is at `at` ends: up to six hex digits and
// one white space after them, or the one character escaped.
size_t EscapeEnd(std::string_view text, size_t at) {
  size_t i = at + 1;
  if (i >= text.size()) return i;
  // Steps over one byte only. The other bytes of a UTF-8 character are name characters and are
  // picked up by the caller's loop.
  if (!IsHex(text[i])) return i + 1;
  const size_t most = i + 6;
  while (i < text.size() && i < most && IsHex(text[i])) ++i;
  // The white space ends the escape and belongs to it, with CR LF counted as one. In "\41 b" the
  // digits end at 3 and the escape at 4, so the name goes on with "b".
  if (i < text.size() && IsSpace(text[i])) i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  return i;
}

void AppendUtf8(std::string& out, uint32_t code) {
  // Zero, surrogates and codes past the Unicode range cannot be written as valid text, so they
  // become the replacement character U+FFFD.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // The code is cut into 4, 6 and 6 bits: 0x20AC gives the bytes E2 82 AC.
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

// The tokenizer's state while it reads one token; file-local, so that its
// steps are inlined.
struct Scan {
  std::string_view text_;
  // The start of the token until a reader moves it, then the first byte after it.
  size_t at_;

  CssToken Next();
  CssToken Make(CssTokenKind kind, size_t start);
  CssToken StringToken(size_t start);
  CssToken NumberToken(size_t start);
  CssToken IdentLike(size_t start);
  CssToken UrlToken(size_t start);
  size_t NameEnd(size_t from, bool* escaped) const;
  bool StartsIdent(size_t at) const;
  bool StartsNumber(size_t at) const;
  bool ValidEscape(size_t at) const;
};

bool Scan::ValidEscape(size_t at) const {
  // A backslash before a line's end, or as the last byte, escapes nothing. Strings treat those two
  // cases on their own.
  return at + 1 < text_.size() && text_[at] == '\\' && !IsNewline(text_[at + 1]);
}

bool Scan::StartsIdent(size_t at) const {
  if (at >= text_.size()) return false;
  const char c = text_[at];
  if (c == '-') {
    // "-a", "--" and "-\41" start a name; "-" alone and "-1" do not.
    return at + 1 < text_.size() && (IsNameStart(text_[at + 1]) || text_[at + 1] == '-' || ValidEscape(at + 1));
  }
  return IsNameStart(c) || ValidEscape(at);
}

bool Scan::StartsNumber(size_t at) const {
  // `at` is a copy, so skipping the sign does not move the caller. "+.5" starts a number; "+." and
  // "." do not.
  if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
  if (at >= text_.size()) return false;
  if (IsDigit(text_[at])) return true;
  return text_[at] == '.' && at + 1 < text_.size() && IsDigit(text_[at + 1]);
}

// Only ever sets `escaped` to true, so the caller must start it as false. Returns `from` itself
// when no name character stands there.
size_t Scan::NameEnd(size_t from, bool* escaped) const {
  size_t i = from;
  while (i < text_.size()) {
    if (IsNameChar(text_[i])) {
      ++i;
    } else if (ValidEscape(i)) {
      *escaped = true;
      i = EscapeEnd(text_, i);
    } else {
      break;
    }
  }
  return i;
}

CssToken Scan::Make(CssTokenKind kind, size_t start) {
  CssToken token;
  token.kind = kind;
  token.offset = start;
  token.length = at_ - start;
  return token;
}

CssToken Scan::StringToken(size_t start) {
  const char quote = text_[start];
  size_t i = start + 1;
  bool escaped = false;
  CssTokenKind kind = CssTokenKind::String;
  // Holds for a string that the text's end cuts off: it stays a String, with the rest of the text
  // as its value.
  size_t valueEnd = text_.size();
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == quote) {
      valueEnd = i++;
      break;
    }
    if (IsNewline(c)) {
      // The line's end is left unread and becomes a Whitespace token of its own.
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
        // A backslash before a line's end continues the string on the next line. Otherwise the
        // whole escape is skipped, so that an escaped quote does not close the string.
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

CssToken Scan::NumberToken(size_t start) {
  size_t i = start;
  if (text_[i] == '+' || text_[i] == '-') ++i;
  while (i < text_.size() && IsDigit(text_[i])) ++i;
  // The "." needs a digit after it: "1." is the Number "1" followed by a Delim.
  if (i + 1 < text_.size() && text_[i] == '.' && IsDigit(text_[i + 1])) {
    ++i;
    while (i < text_.size() && IsDigit(text_[i])) ++i;
  }
  // An "e" is an exponent only if digits follow, with or without a sign. "1e3" is one number, but
  // in "1em" `i` stays at the "e" and the unit is "em".
  if (i + 1 < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    size_t e = i + 1;
    if (text_[e] == '+' || text_[e] == '-') ++e;
    if (e < text_.size() && IsDigit(text_[e])) {
      i = e;
      while (i < text_.size() && IsDigit(text_[i])) ++i;
    }
  }
  at_ = i;
  CssTokenKind kind = CssTokenKind::Number;
  const size_t unit = i;
  bool escaped = false;
  if (StartsIdent(i)) {
    at_ = NameEnd(i, &escaped);
    kind = CssTokenKind::Dimension;
  } else if (i < text_.size() && text_[i] == '%') {
    at_ = i + 1;
    kind = CssTokenKind::Percentage;
  }
  CssToken token = Make(kind, start);
  // Leaves out the unit or "%": "12.5px" has a numberLength of 4, and its value is the 2 bytes of
  // "px".
  token.numberLength = unit - start;
  if (kind == CssTokenKind::Dimension) {
    token.valueOffset = unit;
    token.valueLength = at_ - unit;
    token.escaped = escaped;
  }
  return token;
}

CssToken Scan::UrlToken(size_t start) {
  // `at_` stands past "url(" and the white space after it.
  size_t i = at_;
  const size_t valueStart = i;
  // Stays just past the last byte of the address, which leaves out white space before the ")". In
  // "url( a.png )" the value runs from 5 to 10 and the token ends at 12.
  size_t valueEnd = i;
  bool bad = false, escaped = false;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == ')') break;
    if (IsSpace(c)) {
      size_t after = i;
      while (after < text_.size() && IsSpace(text_[after])) ++after;
      // White space may stand only before the ")" or the text's end; "url(a b)" is a BadUrl.
      if (after >= text_.size() || text_[after] == ')') {
        i = after;
        break;
      }
      bad = true;
      i = after;
      continue;
    }
    // Without the cast, UTF-8 bytes would be negative where char is signed, and would pass for
    // control characters.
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
  // Takes in the ")" if there is one. A url() cut off by the text's end has none and can still be
  // a Url.
  at_ = i < text_.size() ? i + 1 : i;
  CssToken token = Make(bad ? CssTokenKind::BadUrl : CssTokenKind::Url, start);
  token.valueOffset = valueStart;
  token.valueLength = bad ? 0 : valueEnd - valueStart;
  token.escaped = escaped;
  return token;
}

CssToken Scan::IdentLike(size_t start) {
  bool escaped = false;
  const size_t nameEnd = NameEnd(start, &escaped);
  at_ = nameEnd;
  CssTokenKind kind = CssTokenKind::Ident;
  if (at_ < text_.size() && text_[at_] == '(') {
    ++at_;
    kind = CssTokenKind::Function;
    // Carries just the value's range, which is all CssTokenNamed reads. Going through it also
    // recognises "URL(" and escaped spellings such as "\75rl(".
    CssToken probe;
    probe.valueOffset = start;
    probe.valueLength = nameEnd - start;
    probe.escaped = escaped;
    if (CssTokenNamed(text_, probe, "url")) {
      size_t after = at_;
      while (after < text_.size() && IsSpace(text_[after])) ++after;
      // An address in quotes leaves "url(" a plain Function. at_ is still just past the "(", so
      // white space and the string follow as tokens of their own.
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

CssToken Scan::Next() {
  const size_t start = at_;
  // The position does not move at the end, so each further call gives another End of length 0.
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
    // Must come before StartsIdent, which accepts any "--" and would read "-->" as a name and a
    // ">".
    if (text_.substr(start, 3) == "-->") {
      at_ += 3;
      return Make(CssTokenKind::Cdc, start);
    }
    if (StartsIdent(start)) return IdentLike(start);
  }
  if (IsNameStart(c) || ValidEscape(start)) return IdentLike(start);
  // "#" takes any name character, so "#123" is a Hash, while "@" needs the start of a name: "@1"
  // is a Delim and a Number.
  if ((c == '#' && at_ + 1 < text_.size() && (IsNameChar(text_[at_ + 1]) || ValidEscape(at_ + 1))) ||
      (c == '@' && StartsIdent(at_ + 1))) {
    bool escaped = false;
    const size_t nameEnd = NameEnd(at_ + 1, &escaped);
    at_ = nameEnd;
    CssToken token = Make(c == '#' ? CssTokenKind::Hash : CssTokenKind::AtKeyword, start);
    token.valueOffset = start + 1;
    token.valueLength = nameEnd - start - 1;
    token.escaped = escaped;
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
    // Also takes what the tests above turned down, such as a lone "#", "@", "+" or backslash.
    default: return Make(CssTokenKind::Delim, start);
  }
}

}  // namespace

CssToken CssTokenizer::Next() {
  Scan scan{text_, at_};
  const CssToken token = scan.Next();
  at_ = scan.at_;
  return token;
}

CssToken CssTokenizer::NextSignificant() {
  CssToken token = Next();
  while (token.kind == CssTokenKind::Whitespace || token.kind == CssTokenKind::Comment) token = Next();
  return token;
}

double CssTokenNumber(std::string_view text, const CssToken& token) {
  // from_chars reads no leading '+'.
  const size_t digits = token.offset + (text[token.offset] == '+' ? 1 : 0);
  double number = 0;
  // Stops before the unit, so no letter of it can be read as part of the number.
  const char* end = text.data() + token.offset + token.numberLength;
  // A number outside the range of double, such as 1e999, also gives NaN, so callers must be ready
  // for it.
  if (std::from_chars(text.data() + digits, end, number).ec != std::errc()) return std::nan("");
  return number;
}

std::string CssTokenValue(std::string_view text, const CssToken& token) {
  const std::string_view raw = text.substr(token.valueOffset, token.valueLength);
  // Without escapes the bytes are the value as they stand.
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
    // Reads at most the six digits that EscapeEnd skips, so the code stays within 0xFFFFFF and
    // cannot overflow.
    for (; j < raw.size() && j < i + 7 && IsHex(raw[j]); ++j) {
      const char h = LowerAscii(raw[j]);
      code = code * 16 + static_cast<uint32_t>(IsDigit(h) ? h - '0' : h - 'a' + 10);
    }
    AppendUtf8(out, code);
    // Also passes the white space that ends the escape: "\41 b" gives "Ab".
    i = EscapeEnd(raw, i);
  }
  return out;
}

bool CssTokenNamed(std::string_view text, const CssToken& token, std::string_view lower) {
  if (token.escaped) {
    // An escaped name must be decoded before its length is compared, since "\75rl" has five bytes
    // but spells "url". Names without escapes are compared in place, with no copy made.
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
