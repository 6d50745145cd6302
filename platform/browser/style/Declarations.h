#pragma once
// Internal to the browser engine: declaration blocks as the layout can use
// them. CSS drops a declaration whose value it cannot read, so that an
// earlier one stands: "display:flex; display:-ms-flexbox" is a flex box and
// "width:300px; width:-moz-fit-content" 300 px wide. The library would take
// the last one whatever it holds. Here a declaration the layout cannot use
// is dropped whole; prefixed names and values that mean a standard one are
// written as that one, and the flex shorthands as their longhands. Custom
// properties and declarations holding var() are written as
// style/CustomProperties.h gives.

#include <string>
#include <string_view>

namespace platform::browser {

// The declarations of `block` (the text between a rule's braces, or a
// style attribute) that the layout can use, in the form it reads them.
std::string UsableDeclarations(std::string_view block);

// One declaration's value for the property `name` (lower case, no
// prefix) written as the layout reads it; empty when it cannot use it.
std::string UsableValue(const std::string& name, const std::string& value);

}  // namespace platform::browser
