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

// The library reads "[a~=b]" and "[a|=b]" as "[a*=b]" and "[a^=b]": such
// selectors reach it as "[<mark>a=b]", the mark telling the match.
inline constexpr char kWordMatchMark = '\x02';
inline constexpr char kDashMatchMark = '\x03';

// `selectors` with their word and dash matches marked so, and attribute
// values in single quotes in double ones, which the library reads.
std::string WithMarkedAttributeMatches(const std::string& selectors);

// `css` with nested rules written out flat, the declarations the layout
// can use, and each @media rule's unknown features written as the library
// reads them; what every sheet goes through.
std::string ReadableStyleSheet(const std::string& css);

// `css` with nested rules written out flat; `css` itself when it has none.
std::string WithoutNesting(const std::string& css);

// A media query list (an @media rule's, a link's or a style element's)
// with its unknown features written as expressions the library reads with
// the same answer.
std::string KnownMediaFeatures(const std::string& media);

}  // namespace platform::browser
