#pragma once
// Internal to the browser engine: CSS text read into its parts through the
// one tokenizer (document/CssTokenizer.h): the rules and statements at one
// level of a sheet, a block's declarations, lists, the text without its
// comments, and a style attribute as style objects read and write it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/browser/document/CssTokenizer.h"

namespace platform::browser {

// One rule or statement at one level of a sheet, or of a group's or a
// rule's block (where declarations are its statements). Offsets are bytes
// into the text read.
struct CssItem {
  size_t start = 0;       // its prelude's first token (past white space and comments)
  size_t preludeEnd = 0;  // its "{", its ";" or stray "}", or the end
  bool block = false;     // a rule; else a statement
  size_t blockStart = 0;  // a rule's text: past its "{" ...
  size_t blockEnd = 0;    // ... up to its "}" (the end when unclosed)
  size_t end = 0;         // past the item
};

// Whether `text` may hold `lower` (lower-case ASCII) as CSS reads it: it
// holds it in any case, or a backslash that could spell it. A quick test
// before a pass over a sheet that most sheets would make in vain.
bool CssMayHold(std::string_view text, std::string_view lower);

// The items of `text` from `from` up to `to`. A ";" outside brackets and
// parentheses, or a stray "}", ends a statement; a "{" opens a rule's
// block, which its matching "}" closes.
std::vector<CssItem> ReadCssItems(std::string_view text, size_t from = 0, size_t to = std::string_view::npos);

// Whether a block opens inside a style rule's (one whose prelude is no
// at-rule), as nested rules and groups do.
bool HasNestedCssRule(std::string_view text);

// `text` with each comment replaced by one space.
std::string WithoutCssComments(std::string_view text);

// `text` (no white space or comments at either end) with its comments
// dropped: one space stands for a comment between two tokens.
std::string CssTextWithoutComments(std::string_view text);

// `text` split at each top-level `separator` (',' or ';'), the parts
// trimmed; one empty part for an empty text.
std::vector<std::string> SplitCssList(std::string_view text, char separator);

// The component values of `text`: split at white space and comments
// outside brackets, parentheses and functions.
std::vector<std::string> CssComponents(std::string_view text);

// The url() or string that `token` (just read from `tokens`) starts: the
// token whose value is its address (a url( function's string is read on
// from `tokens`); End for none.
CssToken CssReference(CssTokenizer& tokens, const CssToken& token);

// The address of the url() or string that `text` starts with (after white
// space and comments), escapes decoded; empty for none.
std::string CssReferenceAddress(std::string_view text);

// One declaration: "name: value [!important]".
struct CssDeclaration {
  std::string name;   // lower case
  std::string value;  // as written, without comments, "!important" or white space at either end
  bool important = false;

  // The value with " !important" where it is.
  std::string Text() const { return important ? value + " !important" : value; }
};

// The declarations of `block` (a rule's text between its braces, or a
// style attribute), in order; an item that is no "name: value" is passed over.
std::vector<CssDeclaration> ReadDeclarations(std::string_view block);

// A style attribute as the script's and the host's style objects see it:
// the last declaration of each name, where that one stands, each value
// with its "!important" and its url()s as url("address").
std::vector<std::pair<std::string, std::string>> StyleDeclarations(std::string_view style);
// Those written back as a style attribute: "name: value;" joined by spaces.
std::string StyleText(std::string_view style);
// The value of `property` (lower case) in a style attribute, without its
// "!important"; empty for none.
std::string StyleProperty(std::string_view style, std::string_view property);
// A style attribute with `property` (lower case) set to `value` (trimmed;
// empty removes it), after the others.
std::string SetStyleProperty(std::string_view style, std::string_view property, std::string_view value);

}  // namespace platform::browser
