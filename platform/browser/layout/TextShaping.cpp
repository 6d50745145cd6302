#include "platform/browser/layout/TextShaping.h"

#include <harfbuzz/hb.h>

#include <cmath>
#include <cstdint>

namespace platform::browser {

namespace {

// Positions come in units of 1/1024 pixel: fine enough for fractional
// sizes, and far within int at any size the layout allows.
constexpr double kUnitsPerPixel = 1024;

// One buffer per thread, kept: the pages of a process lay out on their own
// threads, each shaping word after word.
hb_buffer_t* Buffer() {
  thread_local struct Kept {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Kept() { hb_buffer_destroy(buffer); }
  } kept;
  hb_buffer_clear_contents(kept.buffer);
  return kept.buffer;
}

hb_buffer_t* ShapedBuffer(hb_font_t* font, const char* text, size_t bytes) {
  hb_buffer_t* buffer = Buffer();
  hb_buffer_add_utf8(buffer, text, static_cast<int>(bytes), 0, static_cast<int>(bytes));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  return buffer;
}

}  // namespace

TextShaper::TextShaper(hb_face_t* face, double pixels) : font_(hb_font_create(face)) {
  const int scale = static_cast<int>(std::lround(pixels * kUnitsPerPixel));
  hb_font_set_scale(font_, scale, scale);
  hb_font_make_immutable(font_);
}

TextShaper::~TextShaper() { hb_font_destroy(font_); }

double TextShaper::Shape(const char* text, size_t bytes, std::vector<ShapedGlyph>& glyphs) const {
  hb_buffer_t* buffer = ShapedBuffer(font_, text, bytes);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(buffer, nullptr);
  glyphs.clear();
  glyphs.reserve(count);
  int64_t pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    glyphs.push_back({info[i].codepoint, static_cast<double>(pen + at[i].x_offset) / kUnitsPerPixel,
                      -at[i].y_offset / kUnitsPerPixel});
    pen += at[i].x_advance;
  }
  return static_cast<double>(pen) / kUnitsPerPixel;
}

double TextShaper::Width(const char* text, size_t bytes) {
  constexpr size_t kRememberedBytes = 64;
  constexpr size_t kRememberedWords = 8192;
  const bool remember = bytes <= kRememberedBytes;
  if (remember) {
    if (auto found = widths_.find(std::string(text, bytes)); found != widths_.end()) return found->second;
  }
  const double width = Shape(text, bytes, scratch_);
  if (remember) {
    if (widths_.size() >= kRememberedWords) widths_.clear();
    widths_.emplace(std::string(text, bytes), width);
  }
  return width;
}

}  // namespace platform::browser
