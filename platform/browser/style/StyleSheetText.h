#pragma once
// Internal to the browser engine: style sheets as the layout library can
// read them.
//
// Nested rules ("a { color: red; b { ... } }") are written out flat, as
// browsers apply them ("a { color: red } a b { ... }"); the library would
// take a nested rule's declarations for its parent's, so that a sheet's
// ":not(.dark) { pre { padding: 1em } }" padded every element of the page.
//
// Media queries: the library takes a feature it does not know for one that
// matches, so a sheet's dark colour scheme or reduced-motion rules applied
// to every page. Such features are answered here as the view answers them
// (a light scheme, a mouse, scripts on; none of the other preferences),
// and any other unknown feature as not matching, as media queries say.

#include <string>

namespace platform::browser {

// The engine's matcher reads selectors, not the library: each selector of
// a rule reaches the library as one tag name, kRuleSelectorMark and the
// selector's text with every byte but a-z, 0-9 and "-" written as "_" and
// two hex digits, which the library keeps as it is. A list the matcher
// refuses reaches it as one selector the matcher refuses again, so that
// the rule is dropped whole.
inline constexpr char kRuleSelectorMark[] = "x-rule-";

// `selectors` (a rule's prelude) as the library is to read them.
std::string WithRuleSelectors(const std::string& selectors);

// The selector text that the tag name `tag` hands over; false for a name
// that hands over none.
bool RuleSelectorText(const std::string& tag, std::string* text);

// `css` with nested rules written out flat, the declarations the layout
// can use, and each @media rule's unknown features written as the library
// reads them; what every sheet goes through.
std::string ReadableStyleSheet(const std::string& css);

// `css` (without comments) with each rule's declarations those the layout
// can use (style/Declarations.h).
std::string WithUsableDeclarations(const std::string& css);

// `css` with nested rules written out flat; `css` itself when it has none.
std::string WithoutNesting(const std::string& css);

// `css` with each @media rule's unknown features written as expressions
// the library reads with the same answer.
std::string WithKnownMediaFeatures(const std::string& css);

// The same for a media query list (a link's or style element's media).
std::string KnownMediaFeatures(const std::string& media);

}  // namespace platform::browser
