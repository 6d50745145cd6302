#pragma once
// Internal to the browser engine: the one tokenizer of CSS text. Style
// attributes and style elements are the document's CSS text; the document,
// the scripts' style objects and sheets, the style stage (sheets rewritten
// for the layout, declarations, var(), calc()) and the prefetch of a
// sheet's imports and pictures all read it through here (and
// document/CssSyntax.h on top), so that comments, strings, escapes and
// url() are read one way everywhere.
//
// ALGORITHM: CSS's tokenization, one token at a time from a position, no
// copy of the text and no allocation (numbers are read when asked). Comments are tokens too (readers that rewrite text keep
// the rest as written); a string that meets a line's end is a bad string
// ending before it; an unquoted url() is one token, and a quoted one a
// function token "url(" followed by the string. A token keeps the span of
// its name or value as written; escapes are decoded only when asked
// (CssTokenValue).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::browser {

enum class CssTokenKind : uint8_t {
  End,
  Whitespace,
  Comment,
  Ident,
  Function,   // name( ; value: the name
  AtKeyword,  // @name ; value: the name
  Hash,       // #name ; value: the name
  String,     // value: between the quotes
  BadString,
  Url,        // unquoted url(...) ; value: the address, white space trimmed
  BadUrl,
  Number,
  Percentage,
  Dimension,  // value: the unit
  Delim,      // one character (a byte; the first of a UTF-8 sequence's)
  Colon,
  Semicolon,
  Comma,
  OpenParen,
  CloseParen,
  OpenSquare,
  CloseSquare,
  OpenCurly,
  CloseCurly,
  Cdo,  // <!--
  Cdc,  // -->
};

struct CssToken {
  CssTokenKind kind = CssTokenKind::End;
  size_t offset = 0;  // bytes into the text
  size_t length = 0;  // bytes, as written
  // The name, value or unit as written (see CssTokenKind), escapes not
  // decoded: bytes into the text.
  size_t valueOffset = 0;
  size_t valueLength = 0;
  size_t numberLength = 0;  // Number, Percentage, Dimension: the number's bytes from `offset`
  bool escaped = false;     // the value holds a backslash

  size_t end() const { return offset + length; }
};

class CssTokenizer {
 public:
  // `text` must outlive the tokenizer.
  explicit CssTokenizer(std::string_view text, size_t from = 0) : text_(text), at_(from) {}

  // The token at the position, and the position past it; End at the text's end.
  CssToken Next();
  // The next token that is neither white space nor a comment.
  CssToken NextSignificant();
  size_t position() const { return at_; }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  size_t at_;
};

// The token's text as written.
inline std::string_view CssTokenText(std::string_view text, const CssToken& token) {
  return text.substr(token.offset, token.length);
}

// The number of a Number, Percentage or Dimension token; NaN past a
// double's range.
double CssTokenNumber(std::string_view text, const CssToken& token);

// The token's name, value or unit with its escapes decoded (UTF-8).
std::string CssTokenValue(std::string_view text, const CssToken& token);

// Whether the token's name, value or unit is `lower` (lower case ASCII) in any case.
bool CssTokenNamed(std::string_view text, const CssToken& token, std::string_view lower);

// Whether the token is the one-character delimiter `c`.
inline bool CssTokenIsDelim(std::string_view text, const CssToken& token, char c) {
  return token.kind == CssTokenKind::Delim && text[token.offset] == c;
}

}  // namespace platform::browser
