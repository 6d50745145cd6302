#include "platform/browser/layout/LayoutImages.h"

#include <cairo.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include "platform/browser/net/LayoutResources.h"

namespace platform::browser {

void DrawPicture(_cairo* cr, _cairo_surface* picture, const litehtml::background_paint& bg) {
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  if (width <= 0 || height <= 0 || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
  cairo_clip(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
  // The pattern maps the box's space onto the picture's pixels.
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, static_cast<double>(width) / bg.image_size.width,
                          static_cast<double>(height) / bg.image_size.height);
  cairo_matrix_translate(&matrix, -bg.position_x, -bg.position_y);
  cairo_pattern_set_matrix(pattern, &matrix);
  const bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  // Edges padded, not faded into nothing, as the picture is scaled.
  cairo_pattern_set_extend(pattern, repeatX || repeatY ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  // One direction repeated: the other keeps to the picture's own band.
  double x = bg.clip_box.x, y = bg.clip_box.y, w = bg.clip_box.width, h = bg.clip_box.height;
  if (!repeatX) {
    x = bg.position_x;
    w = bg.image_size.width;
  }
  if (!repeatY) {
    y = bg.position_y;
    h = bg.image_size.height;
  }
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

void BrokenImage::parse_attributes() {
  HintedTag::parse_attributes();
  // The text stays inside the box the image's size gives.
  m_style.add("overflow: hidden", nullptr, this);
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
