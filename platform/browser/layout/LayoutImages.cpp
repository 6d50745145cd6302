/*
 * Builds what stands for an image whose picture is broken. NewBrokenImage checks the alt text
 * first, then asks LayoutResources about the picture, and only then has `make` create the box. It
 * fills that box with alternating word and space elements, and BrokenImage's hint clips what
 * overflows.
 */
#include "platform/browser/layout/LayoutImages.h"

#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include "platform/browser/layout/LayoutResources.h"

namespace platform::browser {

void BrokenImage::parse_attributes() {
  HintedTag::parse_attributes();
  // The text stays inside the box the image's size gives.
  CascadeOf(*this).AddHints("overflow: hidden", *this);
}

std::shared_ptr<litehtml::element> NewBrokenImage(LayoutResources& resources, const litehtml::string_map& attributes,
                                                  const std::shared_ptr<litehtml::document>& doc, ElementMaker make) {
  auto src = attributes.find("src");
  auto alt = attributes.find("alt");
  if (alt == attributes.end() || alt->second.empty()) return nullptr;
  if (!resources.ImageBroken(src == attributes.end() ? std::string() : src->second, std::string())) return nullptr;
  std::shared_ptr<litehtml::element> box = make(doc);
  // Words and spaces apart, as the library splits text, so that lines wrap.
  const std::string& text = alt->second;
  size_t at = 0;
  // Each pass takes one run of spaces or of other characters. With two spaces between a and b, the
  // runs are 0-1, 1-3 and 3-4, and the middle one becomes a single space element.
  while (at < text.size()) {
    const bool space = text[at] == ' ';
    size_t end = space ? text.find_first_not_of(' ', at) : text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    if (space) {
      box->appendChild(std::make_shared<litehtml::el_space>(" ", doc));
    } else {
      box->appendChild(std::make_shared<litehtml::el_text>(part.c_str(), doc));
    }
    at = end;
  }
  return box;
}

}  // namespace platform::browser
