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
// Quirks mode's table: its font, line height and white space are not
// inherited (the font's family is), as declarations for a hint.
extern const char* const kQuirksTableStyle;

// CSS declarations ("name: value; ...") for the presentational attributes
// of `element` and those its table, row or body give it; empty for none.
// Attribute values reach the text only as numbers, colours and font names
// cleaned of CSS punctuation.
std::string PresentationalStyle(const litehtml::element& element);

// Whether an element of `tag` with these attribute values (null where
// absent) is hidden by them: a `hidden` attribute, or an input of type
// hidden.
bool HiddenByAttributes(const char* tag, const char* hidden, const char* type);

// Whether a margin's value is one quirks mode drops at the top and bottom
// of the body and of table cells: the master sheet's for paragraphs,
// headings, lists, blockquote and pre.
bool IsQuirkyMargin(const char* value);

// Whether `element` centres the blocks inside it as well as its text:
// center, and the align of div, caption, table sections, rows and cells.
bool CentresDescendants(const litehtml::element& element);

// The font size keyword a legacy font size ("1".."7", "+1", "-2") stands
// for, as of the default 3; null when `size` is none.
const char* LegacyFontSize(const char* size);

// An HTML length attribute ("150", "150px", "25%") as CSS text ("150px",
// "25%"); empty for none, zero or a value without digits.
std::string HtmlDimension(const char* value);

// A style sheet's text without the "<!--" and "-->" that pages put around
// it to hide it from old browsers (CSS ignores them between rules).
std::string WithoutCommentMarkers(std::string css);

}  // namespace platform::browser
