#pragma once
// Internal to the browser engine: media queries as the layout library can
// read them. The library takes a feature it does not know for one that
// matches, so a sheet's dark colour scheme or reduced-motion rules applied
// to every page. Such features are answered here as the view answers them
// (a light scheme, a mouse, scripts on; none of the other preferences),
// and any other unknown feature as not matching, as media queries say.

#include <string>

namespace platform::browser {

// `css` with each @media rule's unknown features written as expressions
// the library reads with the same answer.
std::string WithKnownMediaFeatures(const std::string& css);

// The same for a media query list (a link's or style element's media).
std::string KnownMediaFeatures(const std::string& media);

}  // namespace platform::browser
