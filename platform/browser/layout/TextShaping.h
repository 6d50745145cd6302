#pragma once
// Internal to the browser engine: text set as browsers set it, each font's
// kerning and ligatures applied, so that words are as wide in the view as
// in a browser. The layout measures with it and the painter draws with it.

#include <string>
#include <unordered_map>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace platform::browser {

// A glyph of the font and where its origin stands, in pixels from the
// text's start on its baseline (y grows downwards).
struct ShapedGlyph {
  unsigned index = 0;
  double x = 0;
  double y = 0;
};

class TextShaper {
 public:
  // `face` outlives the shaper; `pixels` is the font's size.
  TextShaper(hb_face_t* face, double pixels);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // The glyphs of UTF-8 `text`, its first `bytes`; returns its advance.
  double Shape(const char* text, size_t bytes, std::vector<ShapedGlyph>& glyphs) const;

  // The advance of `text` alone: pages measure the same words again and
  // again, so short ones are remembered.
  double Width(const char* text, size_t bytes);

 private:
  hb_font_t* font_;
  std::unordered_map<std::string, double> widths_;
  std::vector<ShapedGlyph> scratch_;
};

}  // namespace platform::browser
