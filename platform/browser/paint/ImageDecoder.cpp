#include "platform/browser/paint/ImageDecoder.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::browser {

namespace {

enum class Format { None, Png, Gif, Jpeg, Bmp, Svg };

// An SVG file opens with markup (an XML declaration, comments, a doctype)
// and its svg element near the top.
bool LooksLikeSvg(std::string_view b) {
  if (b.starts_with("\xef\xbb\xbf")) b.remove_prefix(3);
  const size_t first = b.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || b[first] != '<') return false;
  return b.substr(0, 4096).find("<svg") != std::string_view::npos;
}

Format Sniff(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return Format::Png;
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return Format::Gif;
  if (b.starts_with("\xff\xd8\xff")) return Format::Jpeg;
  if (b.starts_with("BM")) return Format::Bmp;
  if (LooksLikeSvg(b)) return Format::Svg;
  return Format::None;
}

bool Allowed(int width, int height, PixelBudget& budget) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  return budget.Take(uint64_t(width) * uint64_t(height) * 4);
}

cairo_surface_t* NewSurface(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

// One pixel as cairo keeps it: premultiplied, in a native-endian 32-bit word.
uint32_t Premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 | (b * a + 127) / 255;
}

struct SizeCheck {
  PixelBudget* budget;
  bool refused = false;
};

// Told the size from the header, before the loader holds any pixels; a size
// of 0 x 0 makes the loader stop.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (Allowed(width, height, *check->budget)) return;
  check->refused = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

cairo_surface_t* DecodeWithPixbuf(std::string_view bytes, const char* type, PixelBudget& budget) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
  if (!loader) return nullptr;
  SizeCheck check{&budget};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &check);
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = written && closed && !check.refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = nullptr;
  if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_n_channels(pixbuf) >= 3) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    surface = NewSurface(width, height);
    if (surface) {
      unsigned char* dst = cairo_image_surface_get_data(surface);
      const int dstStride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < height; ++y) {
        const guchar* s = src + size_t(y) * size_t(srcStride);
        auto* d = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(dstStride));
        for (int x = 0; x < width; ++x, s += channels) d[x] = Premultiplied(s[0], s[1], s[2], alpha ? s[3] : 255);
      }
      cairo_surface_mark_dirty(surface);
    }
  }
  g_object_unref(loader);
  return surface;
}

struct GifInput {
  std::string_view bytes;
  size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(std::max(count, 0)), in->bytes.size() - in->at);
  std::memcpy(out, in->bytes.data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

// The first frame only: the records are read up to its image and no further,
// so that frames after it cost nothing.
cairo_surface_t* DecodeGifFrame(GifFileType* gif, PixelBudget& budget) {
  int transparent = NO_TRANSPARENT_COLOR;
  GifRecordType record;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return nullptr;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return nullptr;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return nullptr;
      }
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
  // The picture is the logical screen; the frame sits inside it.
  const int width = gif->SWidth, height = gif->SHeight;
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colors || frame.Width <= 0 || frame.Height <= 0 || frame.Width > kMaxImageSide ||
      frame.Height > kMaxImageSide || !Allowed(width, height, budget)) {
    return nullptr;
  }
  cairo_surface_t* surface = NewSurface(width, height);
  if (!surface) return nullptr;
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::memset(dst, 0, size_t(stride) * size_t(height));  // outside the frame: transparent
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // Interlaced frames come in four passes over the rows.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += frame.Interlace ? kStep[pass] : 1) {
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
        cairo_surface_destroy(surface);
        return nullptr;
      }
      const int py = frame.Top + y;
      if (py >= height) continue;
      auto* d = reinterpret_cast<uint32_t*>(dst + size_t(py) * size_t(stride));
      for (int x = 0; x < frame.Width && frame.Left + x < width; ++x) {
        const int index = line[static_cast<size_t>(x)];
        if (index == transparent || index >= colors->ColorCount) continue;
        const GifColorType& c = colors->Colors[index];
        d[frame.Left + x] = Premultiplied(c.Red, c.Green, c.Blue, 255);
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

cairo_surface_t* DecodeGif(std::string_view bytes, PixelBudget& budget) {
  GifInput input{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadGif, &error);
  if (!gif) return nullptr;
  cairo_surface_t* surface = DecodeGifFrame(gif, budget);
  DGifCloseFile(gif, &error);
  return surface;
}

// Elements an SVG picture may draw, its references counted as often as
// they repeat what they refer to: references to groups of references
// multiply, and the library would draw every copy.
constexpr double kMaxSvgInstances = 100000;
constexpr size_t kMaxSvgNesting = 256;
// Filter steps times the picture's pixels: the library applies each step
// of a filter over the whole region of each element drawn through it, and
// gives no way to stop it.
constexpr double kMaxSvgFilterWork = 1e8;

// The value of attribute `name` in the tag text `tag` (after a space or
// a prefix's colon); empty for none.
std::string_view AttributeOf(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const char before = at ? tag[at - 1] : ' ';
    size_t eq = at + name.size();
    if ((before != ' ' && before != ':' && before != '\n' && before != '\t') || eq >= tag.size() || tag[eq] != '=') {
      continue;
    }
    if (++eq >= tag.size() || (tag[eq] != '"' && tag[eq] != '\'')) continue;
    const size_t end = tag.find(tag[eq], eq + 1);
    if (end == std::string_view::npos) return {};
    return tag.substr(eq + 1, end - eq - 1);
  }
  return {};
}

// What one pass of the filter step `tag` costs per pixel, in plain steps:
// a morphology looks across its radius, a turbulence adds an octave at a
// time, a convolution reads its whole matrix.
double FilterStepCost(std::string_view tag) {
  auto number = [&](std::string_view name, double fallback) {
    const std::string value(AttributeOf(tag, name));
    const double n = value.empty() ? fallback : std::strtod(value.c_str(), nullptr);
    return std::isfinite(n) ? std::clamp(std::abs(n), 1.0, 1e9) : 1e9;
  };
  if (tag.starts_with("feMorphology")) return 2 * number("radius", 0) + 1;
  if (tag.starts_with("feTurbulence")) return number("numOctaves", 1);
  if (tag.starts_with("feConvolveMatrix")) return number("order", 3) * number("order", 3);
  return 1;
}

// Whether the elements `svg` draws, its references expanded, stay within
// kMaxSvgInstances. Read from its tags as text: enough to count them.
// `filterSteps` gets the filter steps its elements are drawn through, per
// pixel of the picture.
bool SvgWithinBounds(std::string_view svg, double* filterSteps) {
  struct Open {
    std::string id;
    std::vector<std::string> refers;  // the targets of references inside it
  };
  std::vector<Open> open;
  std::unordered_map<std::string, std::vector<std::string>> refersOf;  // by id
  std::vector<std::string> all;  // every reference's target
  size_t elements = 0;
  std::unordered_map<std::string, double> filterCost;  // by id
  std::string inFilter;  // the id of the filter element open, if any
  size_t filterDepth = 0;
  double filteredUses = 0;
  bool sheetSetsFilters = false;
  for (size_t at = svg.find("<style"); at != std::string_view::npos; at = svg.find("<style", at + 1)) {
    const size_t end = svg.find("</style", at);
    if (svg.substr(at, end == std::string_view::npos ? end : end - at).find("filter") != std::string_view::npos) {
      sheetSetsFilters = true;
    }
  }
  for (size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at + 1)) {
    const size_t end = svg.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = svg.substr(at + 1, end - at - 1);
    if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;
    if (tag[0] == '/') {
      if (!inFilter.empty() && open.size() == filterDepth + 1) inFilter.clear();
      if (!open.empty()) {
        if (!open.back().id.empty()) refersOf[open.back().id] = std::move(open.back().refers);
        open.pop_back();
      }
      continue;
    }
    ++elements;
    if (!inFilter.empty() && tag.starts_with("fe")) filterCost[inFilter] += FilterStepCost(tag);
    const std::string_view style = AttributeOf(tag, "style");
    if (AttributeOf(tag, "filter").find("url(") != std::string_view::npos ||
        style.find("filter") != std::string_view::npos) {
      ++filteredUses;
    }
    std::string_view href = AttributeOf(tag, "href");
    if (!href.empty() && href[0] == '#') {
      const std::string target(href.substr(1));
      all.push_back(target);
      for (Open& o : open) {
        if (!o.id.empty()) o.refers.push_back(target);
      }
    }
    if (tag.back() == '/') continue;
    if (open.size() >= kMaxSvgNesting) return false;
    open.push_back({std::string(AttributeOf(tag, "id")), {}});
    if (tag.starts_with("filter") && inFilter.empty()) {
      inFilter = open.back().id.empty() ? std::string(" ") : open.back().id;
      filterDepth = open.size() - 1;
    }
  }
  // Each use may take the dearest filter; a style sheet that sets filters
  // may put every element through one.
  double dearest = 0;
  for (const auto& [id, steps] : filterCost) dearest = std::max(dearest, steps);
  if (sheetSetsFilters) filteredUses = static_cast<double>(elements);
  // What one reference to `id` draws, memoised; a cycle counts as past
  // any bound.
  std::unordered_map<std::string, double> cost;
  std::function<double(const std::string&, int)> costOf = [&](const std::string& id, int depth) -> double {
    auto known = cost.find(id);
    if (known != cost.end()) return known->second;
    if (depth > static_cast<int>(kMaxSvgNesting)) return kMaxSvgInstances + 1;
    cost[id] = kMaxSvgInstances + 1;  // while it is being counted
    double total = 1;
    auto refers = refersOf.find(id);
    if (refers != refersOf.end()) {
      for (const std::string& target : refers->second) {
        total += costOf(target, depth + 1);
        if (total > kMaxSvgInstances) break;
      }
    }
    return cost[id] = std::min(total, kMaxSvgInstances + 1);
  };
  double total = static_cast<double>(elements);
  for (const std::string& target : all) {
    total += costOf(target, 0);
    if (total > kMaxSvgInstances) return false;
  }
  *filterSteps = filteredUses * dearest;
  return true;
}

// The size browsers give an SVG picture that states none.
constexpr double kDefaultSvgWidth = 300, kDefaultSvgHeight = 150;

// An SVG picture drawn at the size it states. It is read without a base
// file, so the library loads nothing it refers to outside the file itself.
cairo_surface_t* DecodeSvg(std::string_view bytes, PixelBudget& budget) {
  double filterSteps = 0;
  if (!SvgWithinBounds(bytes, &filterSteps)) return nullptr;
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, nullptr);
  g_object_unref(stream);
  if (!handle) return nullptr;
  rsvg_handle_set_dpi(handle, 96);
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
    // No size of its own: the default width, its view box's shape.
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength w, h;
    RsvgRectangle box{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
    width = kDefaultSvgWidth;
    height = hasViewBox && box.width > 0 && box.height > 0 ? width * box.height / box.width : kDefaultSvgHeight;
  }
  cairo_surface_t* surface = nullptr;
  const double pixelsWide = std::ceil(width), pixelsHigh = std::ceil(height);
  if (pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide <= kMaxImageSide && pixelsHigh <= kMaxImageSide &&
      filterSteps * pixelsWide * pixelsHigh <= kMaxSvgFilterWork && Allowed(static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh), budget)) {
    surface = NewSurface(static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh));
  }
  if (surface) {
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg_handle_render_document(handle, cr, &viewport, nullptr)) {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
      surface = nullptr;
    } else {
      cairo_destroy(cr);
      cairo_surface_flush(surface);
    }
  }
  g_object_unref(handle);
  return surface;
}

}  // namespace

bool PixelBudget::Take(uint64_t bytes) {
  uint64_t left = left_.load();
  do {
    if (left < bytes) return false;
  } while (!left_.compare_exchange_weak(left, left - bytes));
  return true;
}

_cairo_surface* DecodeImage(std::string_view bytes, PixelBudget& budget) {
  switch (Sniff(bytes)) {
    case Format::Png: return DecodeWithPixbuf(bytes, "png", budget);
    case Format::Jpeg: return DecodeWithPixbuf(bytes, "jpeg", budget);
    case Format::Bmp: return DecodeWithPixbuf(bytes, "bmp", budget);
    case Format::Gif: return DecodeGif(bytes, budget);
    case Format::Svg: return DecodeSvg(bytes, budget);
    case Format::None: break;
  }
  return nullptr;
}

}  // namespace platform::browser
