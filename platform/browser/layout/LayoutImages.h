#pragma once
// Internal to the browser engine: the layout's side of pictures: what
// stands for an <img> whose picture is broken.

#include <litehtml/litehtml.h>

#include <memory>

#include "platform/browser/layout/LayoutElements.h"

namespace platform::browser {

class LayoutResources;

// What stands for an <img> whose picture is broken: a box of the size the
// image's attributes and styles give (as its content's without one), with
// its alt text inside, as browsers show it.
class BrokenImage : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  void parse_attributes() override;
};

// For an <img> with alt text whose picture is broken: a BrokenImage, as
// `make` makes one, holding that text. Null otherwise (the library's image).
using ElementMaker = std::shared_ptr<litehtml::element> (*)(const std::shared_ptr<litehtml::document>& doc);
std::shared_ptr<litehtml::element> NewBrokenImage(LayoutResources& resources, const litehtml::string_map& attributes,
                                                  const std::shared_ptr<litehtml::document>& doc, ElementMaker make);

}  // namespace platform::browser
