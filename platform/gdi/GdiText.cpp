/*
 * Measures and draws text on device contexts with FreeType. A public call locks the GDI table and
 * finds the DC; when it needs glyphs, Prepare picks and sizes a face, Lay turns characters into
 * glyph indexes and pen positions, and DrawLine renders them into the DC's bitmap. DrawTextExW
 * puts SplitLines in between to get line ranges, then lays out each range again to measure or draw
 * it. The A calls convert to UTF-16 and leave the locking to their W counterparts. The FreeType
 * library, its open faces and their current sizes are shared by the DCs, so a prepared face is
 * good only while the lock that covered Prepare is held.
 */
#include "platform/gdi/GdiText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi_objects/GdiObjects.h"

namespace platform {

using namespace gdi_internal;

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kDefaultCellHeight = 16;
constexpr int kMaxEm = 2048;  // larger requests are drawn at this size
constexpr int kDefaultTabChars = 8;

// FreeType state: the library and one face per file, under the GDI lock.
struct Faces {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;
};

// The library is started on first use; after a failed start it stays null and the next call tries
// again.
Faces& FontState() {
  static Faces state;
  if (!state.library && FT_Init_FreeType(&state.library) != 0) state.library = nullptr;
  return state;
}

// Maps a requested font to one of the packaged files. The name tests are case-sensitive and the
// monospace one comes first, so a name with both "Mono" and "Serif" gets the monospace family. A
// name containing "Times" with weight 700 and italic gives DejaVuSerif-BoldItalic.ttf; one
// containing "Courier" with weight 400 and italic gives DejaVuSansMono-Oblique.ttf.
std::string FaceFile(const LOGFONTW& font) {
  // The search is bounded by LF_FACESIZE, so a name that fills the array without a NUL is still
  // read correctly.
  std::u16string name(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0'));
  std::string family = "DejaVuSans";
  if (name.find(u"Mono") != std::u16string::npos || name.find(u"Courier") != std::u16string::npos)
    family = "DejaVuSansMono";
  else if (name.find(u"Serif") != std::u16string::npos || name.find(u"Times") != std::u16string::npos)
    family = "DejaVuSerif";
  const bool bold = font.lfWeight >= 600, italic = font.lfItalic != 0;
  const bool serif = family == "DejaVuSerif";
  // The serif files call their slanted style Italic, the other two families Oblique.
  std::string style = bold && italic ? (serif ? "-BoldItalic" : "-BoldOblique")
                      : bold         ? "-Bold"
                      : italic       ? (serif ? "-Italic" : "-Oblique")
                                     : "";
  return std::string(kFontFolder) + family + style + ".ttf";
}

// A face set to the font's size; null when the font file cannot be read.
struct SizedFace {
  FT_Face face = nullptr;
  bool mono = false;
  int ascent = 0, descent = 0;  // pixels
  int Height() const { return ascent + descent; }
};

// Needs the GDI lock, because it changes the size of a face other DCs use too. ReadFont takes the
// object lock inside it, so code holding the object lock must not wait for the GDI lock.
SizedFace Prepare(const DeviceContext& dc) {
  LOGFONTW font{};
  font.lfHeight = kDefaultCellHeight;
  font.lfWeight = 400;
  // ReadFont leaves the structure alone when it fails, so a DC whose font has been deleted falls
  // back to the defaults set above.
  if (dc.font) ReadFont(dc.font, &font);
  Faces& state = FontState();
  SizedFace sized;
  if (!state.library) return sized;
  const std::string file = FaceFile(font);
  // A reference into the cache: a successful open stores the face for later calls, a failed one
  // leaves a null entry that is tried again next time.
  FT_Face& face = state.faces[file];
  if (!face && FT_New_Face(state.library, file.c_str(), 0, &face) != 0) {
    face = nullptr;
    return sized;
  }
  int em;
  if (font.lfHeight < 0) {
    // The limit is tested before the sign is turned, so the most negative height is never negated,
    // which would overflow.
    em = font.lfHeight < -kMaxEm ? kMaxEm : -font.lfHeight;
  } else {
    const int cell = font.lfHeight == 0 ? kDefaultCellHeight : std::min<int>(font.lfHeight, kMaxEm);
    const int units = face->ascender - face->descender;
    // Scales the cell height to an em size, rounded to nearest. With 2048 units per em and 2400
    // units from ascender to descender, a cell of 16 gives (16 * 2048 + 1200) / 2400 = 14. The
    // 64-bit product cannot overflow, and the minimum of 1 avoids asking for size 0.
    em = units > 0 ? std::max(1, int((int64_t{cell} * face->units_per_EM + units / 2) / units)) : cell;
  }
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) return sized;
  sized.face = face;
  sized.mono = font.lfQuality == NONANTIALIASED_QUALITY;
  // The metrics are 26.6 fixed point, so adding 32 (half a pixel) before the shift rounds to
  // nearest: 840 becomes 872 >> 6 = 13. The descender is negative below the baseline, hence the
  // sign change.
  sized.ascent = int((face->size->metrics.ascender + 32) >> 6);
  sized.descent = int((-face->size->metrics.descender + 32) >> 6);
  return sized;
}

// Pen positions of each character (26.6), and the total advance.
struct Layout {
  std::vector<FT_UInt> glyphs;
  std::vector<FT_Pos> positions;
  FT_Pos advance = 0;
  // Rounds only the total, so fractions of single advances do not add up to an error.
  int Width() const { return int((advance + 32) >> 6); }
};

// Measuring and drawing both rely on this, which keeps extents and output in step. The mono
// setting is not consulted, so font quality does not change the width. With tab_pixels at 0 a tab
// is laid out as a space.
Layout Lay(const SizedFace& sized, const WCHAR* text, size_t count, int tab_pixels = 0) {
  Layout layout;
  for (size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired
      // half is looked up as it stands.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c == u'\t' && tab_pixels > 0) {
      const FT_Pos stop = FT_Pos(tab_pixels) << 6;
      // Goes to the next tab stop, counted from the start of the line and always past the current
      // position: with stops every 56 pixels, a pen at 10 moves to 56 and a pen at 56 moves to
      // 112.
      layout.advance = (layout.advance / stop + 1) * stop;
      continue;
    }
    // Line breaks take no glyph and no width, so "a\r\nb" laid out as one line reads "ab".
    if (c == u'\r' || c == u'\n') continue;
    const FT_UInt glyph = FT_Get_Char_Index(sized.face, c == u'\t' ? u' ' : c);
    layout.glyphs.push_back(glyph);
    layout.positions.push_back(layout.advance);
    // A glyph that cannot be loaded keeps its entry but adds no advance; DrawLine skips it when
    // its own load fails.
    if (FT_Load_Glyph(sized.face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
      layout.advance += sized.face->glyph->metrics.horiAdvance;
  }
  return layout;
}

// Draws a laid-out line with its top-left at (x, top), logical coordinates,
// inside `clip` (bitmap coordinates).
void DrawLine(DeviceContext& dc, const SizedFace& sized, const Layout& layout, int x, int top, const RECT& clip) {
  Bitmap& bm = *dc.bitmap;
  const COLORREF color = dc.textColor & 0xFFFFFF;
  // The background covers the advance width by the cell height and is painted before any glyph, so
  // later glyphs are not cut by it where they overlap.
  if (dc.backgroundMode == OPAQUE) {
    for (int y = top; y < top + sized.Height(); ++y)
      for (int i = 0; i < layout.Width(); ++i) PlotPixel(dc, clip, dc.X(x + i), dc.Y(y), dc.backgroundColor, false);
  }
  const int baseline = top + sized.ascent;
  const FT_Int32 load = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | (sized.mono ? FT_LOAD_TARGET_MONO : 0);
  for (size_t g = 0; g < layout.glyphs.size(); ++g) {
    if (FT_Load_Glyph(sized.face, layout.glyphs[g], load) != 0) continue;
    if (FT_Render_Glyph(sized.face->glyph, sized.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_GlyphSlot slot = sized.face->glyph;
    const FT_Bitmap& glyph = slot->bitmap;
    // The glyph's own offset is added to the rounded pen position; bitmap_top counts upwards from
    // the baseline, so it is subtracted below.
    const int left = x + int((layout.positions[g] + 32) >> 6) + slot->bitmap_left;
    const int row0 = baseline - slot->bitmap_top;
    for (unsigned j = 0; j < glyph.rows; ++j) {
      const unsigned char* row = glyph.buffer + int64_t(j) * glyph.pitch;
      const int ty = dc.Y(row0 + int(j));
      if (ty < clip.top || ty >= clip.bottom) continue;
      for (unsigned i = 0; i < glyph.width; ++i) {
        const int tx = dc.X(left + int(i));
        if (tx < clip.left || tx >= clip.right) continue;
        if (glyph.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Mono rows hold eight pixels a byte, leftmost in the top bit: pixel 10 is byte 1, mask
          // 0x80 >> 2 = 0x20.
          if (row[i >> 3] & (0x80 >> (i & 7))) bm.Write(tx, ty, color);
          continue;
        }
        const int coverage = row[i];
        if (coverage == 0) continue;
        if (coverage == 255) {
          bm.Write(tx, ty, color);
          continue;
        }
        const COLORREF under = bm.Read(tx, ty);
        // Weighted mean of text and existing pixel, rounded: text 200 over 100 at coverage 64
        // gives (12800 + 19100 + 127) / 255 = 125.
        auto mix = [&](BYTE fg, BYTE bg) { return BYTE((fg * coverage + bg * (255 - coverage) + 127) / 255); };
        bm.Write(tx, ty, RGB(mix(GetRValue(color), GetRValue(under)), mix(GetGValue(color), GetGValue(under)),
                             mix(GetBValue(color), GetBValue(under))));
      }
    }
  }
}

// Converts in two passes, the first only to learn the length. Null text, a count of 0 or below and
// a failed conversion all give an empty string, so callers must resolve a count of -1 beforehand.
std::u16string Widen(const char* text, int bytes) {
  if (!text || bytes <= 0) return {};
  const int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  std::u16string wide(size_t(std::max(units, 0)), u'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), units);
  return wide;
}

// A count of 0 or more is taken as given, without looking for a NUL; a negative one scans for it.
size_t Length(const WCHAR* text, INT count) {
  if (!text) return 0;
  if (count >= 0) return size_t(count);
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The text's lines as [begin, end) ranges, wrapped to `width` pixels when asked.
std::vector<std::pair<size_t, size_t>> SplitLines(const SizedFace& sized, const WCHAR* text, size_t n, UINT format,
                                                  int width, int tab_pixels) {
  std::vector<std::pair<size_t, size_t>> lines;
  // Line breaks stay inside the single range; Lay drops them.
  if (format & DT_SINGLELINE) {
    lines.emplace_back(0, n);
    return lines;
  }
  size_t start = 0;
  // Runs one step past the last character so that the end of the text closes the last line. Empty
  // text therefore gives one empty line, and "a\n" gives two.
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && text[i] != u'\n' && text[i] != u'\r') continue;
    size_t begin = start;
    const size_t end = i;
    if (format & DT_WORDBREAK) {
      // Greedy: take words while the line fits; a lone long word stays whole.
      while (begin < end) {
        size_t cut = end;
        if (Lay(sized, text + begin, end - begin, tab_pixels).Width() > width) {
          // Keeps the last space whose preceding text fits. For "aa bb cc" with room for "aa bb"
          // the ranges are [0, 5) and [6, 8). Zero can mean "none found" because an accepted k is
          // greater than begin.
          size_t fit = 0;
          for (size_t k = begin; k < end; ++k)
            if (text[k] == u' ' && k > begin && Lay(sized, text + begin, k - begin, tab_pixels).Width() <= width)
              fit = k;
          if (fit) cut = fit;
        }
        lines.emplace_back(begin, cut);
        // The spaces at a wrap point belong to neither line, so they do not indent the next one or
        // widen this one.
        begin = cut;
        while (begin < end && text[begin] == u' ') ++begin;
      }
      // The loop above adds nothing for an empty line, which still has to take up its height.
      if (start == end) lines.emplace_back(start, end);
    } else {
      lines.emplace_back(begin, end);
    }
    // Takes CR LF as one break; a lone CR or LF also counts as one.
    if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  return lines;
}

}  // namespace

// The value is stored and handed back as given; DrawLine masks it to 24 bits when it draws.
COLORREF SetTextColor(HDC handle, COLORREF color) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0xFFFFFFFF;
  const COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0xFFFFFFFF;
  const COLORREF previous = dc->backgroundColor;
  dc->backgroundColor = color;
  return previous;
}

// An unknown mode is refused with 0 and leaves the current one in place; 0 is neither valid mode,
// so it cannot be mistaken for a previous value.
INT SetBkMode(HDC handle, INT mode) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const INT previous = dc->backgroundMode;
  dc->backgroundMode = mode;
  return previous;
}

INT GetBkMode(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  return dc ? dc->backgroundMode : 0;
}

// Any bits are accepted. ExtTextOutW interprets them; DrawTextExW takes its alignment from the
// format argument instead.
UINT SetTextAlign(HDC handle, UINT align) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return GDI_ERROR;
  const UINT previous = dc->textAlign;
  dc->textAlign = align;
  return previous;
}

UINT GetTextAlign(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  return dc ? dc->textAlign : GDI_ERROR;
}

BOOL ExtTextOutW(HDC handle, INT x, INT y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const INT* spacing) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || spacing || (count && !text)) return FALSE;
  RECT clip = dc->Limits();
  if (rect && (options & (ETO_CLIPPED | ETO_OPAQUE))) {
    const RECT r{dc->X(rect->left), dc->Y(rect->top), dc->X(rect->right), dc->Y(rect->bottom)};
    // Filled before the count and font checks, so an opaque rectangle is painted even with no text
    // or when no face can be opened.
    if (options & ETO_OPAQUE) {
      const RECT fill = Intersect(clip, r);
      for (int ty = fill.top; ty < fill.bottom; ++ty)
        for (int tx = fill.left; tx < fill.right; ++tx) dc->bitmap->Write(tx, ty, dc->backgroundColor & 0xFFFFFF);
    }
    if (options & ETO_CLIPPED) clip = Intersect(clip, r);
  }
  if (count == 0) return TRUE;
  const SizedFace sized = Prepare(*dc);
  if (!sized.face) return FALSE;
  const Layout layout = Lay(sized, text, count);
  // TA_CENTER and TA_BASELINE contain all the bits of their axis and so serve as masks; a
  // combination not tested below falls back to left or top. Centred at x 100, a width of 25 starts
  // at 100 - 12 = 88; on a baseline at y 50 with ascent 13 the top is 37.
  const UINT horizontal = dc->textAlign & TA_CENTER, vertical = dc->textAlign & TA_BASELINE;
  const int left = horizontal == TA_CENTER ? x - layout.Width() / 2 : horizontal == TA_RIGHT ? x - layout.Width() : x;
  const int top = vertical == TA_BASELINE ? y - sized.ascent : vertical == TA_BOTTOM ? y - sized.Height() : y;
  DrawLine(*dc, sized, layout, left, top, clip);
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, INT x, INT y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* spacing) {
  // The clamp keeps the byte count positive when it becomes an int.
  const std::u16string wide = Widen(text, int(std::min<UINT>(count, 1u << 30)));
  return ExtTextOutW(dc, x, y, options, rect, wide.data(), UINT(wide.size()), spacing);
}

// Uses the same layout as ExtTextOutW, with tabs as spaces. A count of 0 gives width 0 and the
// full cell height; a negative count is refused, not read as "up to the NUL".
BOOL GetTextExtentPoint32W(HDC handle, const WCHAR* text, INT count, SIZE* size) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  const SizedFace sized = Prepare(*dc);
  if (!sized.face) return FALSE;
  *size = SIZE{Lay(sized, text, size_t(count)).Width(), sized.Height()};
  return TRUE;
}

INT DrawTextExW(HDC handle, const WCHAR* text, INT count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !rect) return 0;
  const SizedFace sized = Prepare(*dc);
  if (!sized.face) return 0;
  const size_t n = Length(text, count);
  const int left_margin = params ? params->iLeftMargin : 0, right_margin = params ? params->iRightMargin : 0;
  const int tab_chars = params && params->iTabLength > 0 ? params->iTabLength : kDefaultTabChars;
  const WCHAR x_char = u'x';
  // A tab stop is a number of "x" widths: 8 at 7 pixels gives 56. The minimum of 1 keeps the
  // result above 0, which would switch tab stops off in Lay.
  const int tab_pixels = (format & DT_EXPANDTABS) ? tab_chars * std::max(1, Lay(sized, &x_char, 1).Width()) : 0;
  const int left = rect->left + left_margin, right = rect->right - right_margin;
  const auto lines = SplitLines(sized, text, n, format, right - left, tab_pixels);
  if (params) params->uiLengthDrawn = UINT(n);
  const int height = int(lines.size()) * sized.Height();

  // Left and top stay as they were. With DT_WORDBREAK the incoming right edge has already decided
  // where lines wrap, so it must be set before the call even when only measuring.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto [b, e] : lines) widest = std::max(widest, Lay(sized, text + b, e - b, tab_pixels).Width());
    rect->right = rect->left + left_margin + widest + right_margin;
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  // In a rectangle 40 high, one line of 16 starts 12 below the top. Text taller than the rectangle
  // gives a negative offset. DT_VCENTER wins over DT_BOTTOM.
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) top = rect->top + (rect->bottom - rect->top - height) / 2;
  else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) top = rect->bottom - height;
  RECT clip = dc->Limits();
  // Clips to the whole rectangle, margins included; the margins only move the text and narrow the
  // wrap width.
  if (!(format & DT_NOCLIP)) clip = Intersect(clip, RECT{dc->X(rect->left), dc->Y(rect->top), dc->X(rect->right), dc->Y(rect->bottom)});
  int line_top = top;
  for (auto [b, e] : lines) {
    const Layout layout = Lay(sized, text + b, e - b, tab_pixels);
    const int x = (format & DT_CENTER) ? left + (right - left - layout.Width()) / 2
                  : (format & DT_RIGHT) ? right - layout.Width()
                                        : left;
    DrawLine(*dc, sized, layout, x, line_top, clip);
    line_top += sized.Height();
  }
  // Counts from the rectangle's top to the bottom of the text: 12 + 16 = 28 for the centred line
  // above.
  return top - rect->top + height;
}

// A negative count is turned into a byte length first, as Widen would give nothing for it. The
// length reported in params then counts UTF-16 units, not bytes.
INT DrawTextExA(HDC dc, const char* text, INT count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  int bytes = count;
  if (text && count < 0) {
    bytes = 0;
    while (text[bytes]) ++bytes;
  }
  const std::u16string wide = Widen(text, bytes);
  return DrawTextExW(dc, wide.data(), INT(wide.size()), rect, format, params);
}

INT DrawTextW(HDC dc, const WCHAR* text, INT count, RECT* rect, UINT format) {
  return DrawTextExW(dc, text, count, rect, format, nullptr);
}

INT DrawTextA(HDC dc, const char* text, INT count, RECT* rect, UINT format) {
  return DrawTextExA(dc, text, count, rect, format, nullptr);
}

}  // namespace platform
