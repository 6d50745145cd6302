#pragma once
// Internal to the browser engine: HTML's default rendering as the layout
// library is given it. A master style sheet for what CSS can say in the
// library's dialect, and the presentational attributes of an element as the
// declarations they stand for, which sit above the master sheet and below
// the page's own styles.

#include <string>

namespace litehtml {
class element;
}

namespace platform::browser {

// The master style sheet.
extern const char* const kMasterCss;

// CSS declarations ("name: value; ...") for the presentational attributes
// of `element` and those its table, row or body give it; empty for none.
// Attribute values reach the text only as numbers, colours and font names
// cleaned of CSS punctuation.
std::string PresentationalStyle(const litehtml::element& element);

// The pixel size of a legacy font size ("1".."7", "+1", "-2"), as of the
// default 3; 0 when `size` is none.
int LegacyFontSize(const char* size);

// An HTML length attribute ("150", "150px", "25%") as CSS text ("150px",
// "25%"); empty for none, zero or a value without digits.
std::string HtmlDimension(const char* value);

// A style sheet's text without the "<!--" and "-->" that pages put around
// it to hide it from old browsers (CSS ignores them between rules).
std::string WithoutCommentMarkers(std::string css);

}  // namespace platform::browser
