#pragma once
// Internal to the browser engine: style sheet texts made ready to read
// into rules (style/StyleRules.h).
//
// Nested rules ("a { color: red; b { ... } }") are written out flat, as
// browsers apply them ("a { color: red } a b { ... }"): a nested rule's
// declarations are not its parent's, so that a sheet's
// ":not(.dark) { pre { padding: 1em } }" pads only its pre elements.
//
// Media queries: a feature the view does not evaluate is answered here as
// the view answers it (a light scheme, a mouse, scripts on; none of the
// other preferences), and any other unknown feature as not matching, as
// media queries say; a sheet's dark colour scheme or reduced-motion rules
// then apply to no page.

#include <string>

namespace platform::browser {

// `css` with nested rules written out flat; `css` itself when it has none.
std::string WithoutNesting(const std::string& css);

// A media query list (an @media rule's, an import's, a link's or a style
// element's) with its unknown features written as expressions the view
// evaluates with the same answer.
std::string KnownMediaFeatures(const std::string& media);

}  // namespace platform::browser
