#include "platform/browser/paint/ImageDecoder.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/browser/Text.h"
#include "platform/browser/net/Fetch.h"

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

bool SideAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

uint64_t SurfaceBytes(int64_t width, int64_t height) { return uint64_t(width) * uint64_t(height) * 4; }

bool Allowed(int width, int height, PixelBudget& budget) {
  return SideAllowed(width, height) && budget.Take(SurfaceBytes(width, height));
}

std::atomic<uint64_t> takenIn{0};
std::atomic<size_t> decoding{0};

uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Big16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Little16(const unsigned char* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const unsigned char* p) { return Little16(p + 2) << 16 | Little16(p); }

// Where a JPEG's frame header (after its application segments) must be.
constexpr size_t kMaxHeaderBytes = size_t{1} << 20;

// What a header says: its size and what its decoder holds for it.
struct Header {
  enum { More, Broken, Known } state = More;
  int64_t width = 0, height = 0;
  uint64_t working = 0;  // bytes the decoder holds besides the picture
};

Header Known(int64_t width, int64_t height, uint64_t working = 0) {
  return Header{Header::Known, width, height, working};
}

Header PngHeader(const unsigned char* b, size_t n) {
  if (n < 8 + 8 + 13) return {};
  if (std::memcmp(b + 12, "IHDR", 4) != 0) return {Header::Broken};
  return Known(Big32(b + 16), Big32(b + 20));
}

Header GifHeader(const unsigned char* b, size_t n) {
  if (n < 10) return {};
  return Known(Little16(b + 6), Little16(b + 8));
}

// The pixels go through a pixbuf of their own before the picture.
Header BmpHeader(const unsigned char* b, size_t n) {
  if (n < 26) return {};
  const uint32_t info = Little32(b + 14);
  int64_t width, height;
  if (info == 12) {
    width = Little16(b + 18);
    height = Little16(b + 20);
  } else {
    width = static_cast<int32_t>(Little32(b + 18));
    height = std::abs(int64_t(static_cast<int32_t>(Little32(b + 22))));
  }
  return Known(width, height, SideAllowed(width, height) ? SurfaceBytes(width, height) : 0);
}

// The frame header's size; a progressive or multi-scan picture's decoder
// also holds every block's coefficients (128 bytes a block) until its end.
Header JpegHeader(const unsigned char* b, size_t n) {
  size_t at = 2;
  while (at + 4 <= n) {
    if (b[at] != 0xff) return {Header::Broken};
    const unsigned char marker = b[at + 1];
    if (marker == 0xff) {
      ++at;
      continue;
    }
    const size_t length = Big16(b + at + 2);
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (!frame) {
      if (length < 2) return {Header::Broken};
      at += 2 + length;
      continue;
    }
    if (at + 2 + length > n) return {};
    const unsigned char* f = b + at + 4;
    if (length < 8) return {Header::Broken};
    const int64_t height = Big16(f + 1), width = Big16(f + 3);
    const size_t components = f[5];
    if (length < 8 + 3 * components || components == 0) return {Header::Broken};
    uint64_t working = 0;
    const bool sequential = marker == 0xc0 || marker == 0xc1;
    if (!sequential && SideAllowed(width, height)) {
      int hmax = 1, vmax = 1;
      for (size_t c = 0; c < components; ++c) {
        hmax = std::max(hmax, f[7 + 3 * c] >> 4);
        vmax = std::max(vmax, f[7 + 3 * c] & 15);
      }
      for (size_t c = 0; c < components; ++c) {
        const int h = std::max(1, f[7 + 3 * c] >> 4), v = std::max(1, f[7 + 3 * c] & 15);
        // Rows and columns of blocks, padded to whole MCUs.
        const uint64_t across = (uint64_t(width) + 8 * hmax - 1) / (8 * hmax) * h;
        const uint64_t down = (uint64_t(height) + 8 * vmax - 1) / (8 * vmax) * v;
        working += across * down * 128;
      }
    }
    return Known(width, height, working);
  }
  return {};
}

// The header of a picture in a raster format, from its first `n` bytes.
Header ReadHeader(Format format, const unsigned char* b, size_t n) {
  switch (format) {
    case Format::Png: return PngHeader(b, n);
    case Format::Gif: return GifHeader(b, n);
    case Format::Bmp: return BmpHeader(b, n);
    case Format::Jpeg: return JpegHeader(b, n);
    default: return {Header::Broken};
  }
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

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
  int64_t width, height;
  bool refused = false;
};

// Told the size the loader found, before it holds any pixels: one that is
// not the size the header was weighed by makes it stop (0 x 0).
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (width == check->width && height == check->height) return;
  check->refused = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

cairo_surface_t* DecodeWithPixbuf(std::string_view bytes, const char* type, int64_t width, int64_t height) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
  if (!loader) return nullptr;
  SizeCheck check{width, height};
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

// Cairo's ARGB32 words from bytes B, G, R, A in memory (little-endian), in place.
void PremultiplyRows(cairo_surface_t* surface) {
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  for (int y = 0; y < height; ++y) {
    unsigned char* p = data + size_t(y) * size_t(stride);
    auto* d = reinterpret_cast<uint32_t*>(p);
    for (int x = 0; x < width; ++x, p += 4) d[x] = Premultiplied(p[2], p[1], p[0], p[3]);
  }
}

struct PngInput {
  std::string_view bytes;
  size_t at = 0;
};

void ReadPng(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (count > in->bytes.size() - in->at) png_error(png, "truncated");
  std::memcpy(out, in->bytes.data() + in->at, count);
  in->at += count;
}

void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

// Rows go straight into the picture (interlaced passes too, so that no
// whole-image buffer besides it is held); a cancel is seen between rows.
cairo_surface_t* DecodePng(std::string_view bytes, const std::atomic<bool>* cancel) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  PngInput input{bytes};
  cairo_surface_t* volatile surface = nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    if (surface) cairo_surface_destroy(surface);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return nullptr;
  }
  png_set_read_fn(png, &input, ReadPng);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "format");
  surface = NewSurface(static_cast<int>(width), static_cast<int>(height));
  if (!surface) png_error(png, "memory");
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::memset(data, 0, size_t(stride) * height);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      if (Cancelled(cancel)) png_error(png, "cancelled");
      png_read_row(png, data + size_t(y) * size_t(stride), nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  PremultiplyRows(surface);
  cairo_surface_mark_dirty(surface);
  return surface;
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

struct JpegProgress {
  jpeg_progress_mgr manager;
  const std::atomic<bool>* cancel;
};

void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr, int) {}

// Called by the library between rows of blocks, also while it reads scan
// after scan of a progressive picture.
void JpegStep(j_common_ptr info) {
  if (Cancelled(reinterpret_cast<JpegProgress*>(info->progress)->cancel)) JpegFailed(info);
}

cairo_surface_t* DecodeJpeg(std::string_view bytes, const std::atomic<bool>* cancel) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFailed;
  error.manager.emit_message = JpegMessage;
  JpegProgress progress{};
  progress.manager.progress_monitor = JpegStep;
  progress.cancel = cancel;
  std::vector<JSAMPLE> cmyk;
  cairo_surface_t* volatile surface = nullptr;
  if (setjmp(error.jump)) {
    if (surface) cairo_surface_destroy(surface);
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress.manager;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  if (!SideAllowed(info.output_width, info.output_height)) JpegFailed(reinterpret_cast<j_common_ptr>(&info));
  surface = NewSurface(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  if (!surface) JpegFailed(reinterpret_cast<j_common_ptr>(&info));
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (inks) cmyk.resize(size_t(info.output_width) * 4);
  while (info.output_scanline < info.output_height) {
    unsigned char* row = data + size_t(info.output_scanline) * size_t(stride);
    JSAMPROW rows[1] = {inks ? cmyk.data() : row};
    jpeg_read_scanlines(&info, rows, 1);
    if (!inks) continue;
    // Adobe's files keep their inks inverted.
    const bool inverted = info.saw_Adobe_marker;
    auto* d = reinterpret_cast<uint32_t*>(row);
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      uint32_t c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      d[x] = Premultiplied(c * k / 255, m * k / 255, y * k / 255, 255);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  cairo_surface_mark_dirty(surface);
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
cairo_surface_t* DecodeGifFrame(GifFileType* gif, const std::atomic<bool>* cancel) {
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
      frame.Height > kMaxImageSide || !SideAllowed(width, height)) {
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
      if (Cancelled(cancel) || DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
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

cairo_surface_t* DecodeGif(std::string_view bytes, const std::atomic<bool>* cancel) {
  GifInput input{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadGif, &error);
  if (!gif) return nullptr;
  cairo_surface_t* surface = DecodeGifFrame(gif, cancel);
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
// Elements that the library draws through a layer of the picture's size of
// their own: masked, clipped, filtered or translucent ones.
bool DrawsThroughLayer(std::string_view tag) {
  for (const char* name : {"mask", "clip-path", "filter", "opacity"}) {
    if (!AttributeOf(tag, name).empty()) return true;
  }
  const std::string_view style = AttributeOf(tag, "style");
  for (const char* name : {"mask", "clip-path", "filter", "opacity"}) {
    if (style.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// What drawing an SVG picture takes besides its elements: filter steps per
// pixel, and the layers of the picture's size held at once (those of
// nested layered elements, and a filter's results).
struct SvgWork {
  double filterSteps = 0;
  size_t layers = 0;
  size_t elements = 0;
};

// What the library's tree of a parsed SVG picture holds: about this much
// for each element, and for each byte of its text (measured: 1.3 to 2.6
// KiB an element of pictures with short and long attributes).
constexpr uint64_t kSvgElementBytes = 1536;
constexpr uint64_t kSvgBytesPerTextByte = 8;

bool SvgWithinBounds(std::string_view svg, SvgWork* work) {
  struct Open {
    std::string id;
    std::vector<std::string> refers;  // the targets of references inside it
    bool layered = false;
  };
  size_t layered = 0;     // layered elements open
  size_t mostLayers = 0;  // of them at once, and a filter's results
  std::unordered_map<std::string, size_t> filterResults;  // by id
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
        layered -= open.back().layered ? 1 : 0;
        open.pop_back();
      }
      continue;
    }
    ++elements;
    const bool layer = DrawsThroughLayer(tag);
    mostLayers = std::max(mostLayers, layered + (layer ? 1 : 0));
    if (!inFilter.empty() && tag.starts_with("fe")) {
      filterCost[inFilter] += FilterStepCost(tag);
      ++filterResults[inFilter];
    }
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
    open.push_back({std::string(AttributeOf(tag, "id")), {}, layer});
    layered += layer ? 1 : 0;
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
  work->filterSteps = filteredUses * dearest;
  size_t results = 0;
  for (const auto& [id, count] : filterResults) results = std::max(results, count);
  work->layers = mostLayers + results;
  work->elements = elements;
  return true;
}

// Up to `most` bytes of base64 `text` decoded; what is no base64 letter
// (spaces, line breaks, padding) is passed over.
std::string Base64Decode(std::string_view text, size_t most) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+' || c == '-' ? 62 : c == '/' || c == '_' ? 63 : -1;
    if (value < 0) continue;
    bits = bits << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      for (int shift = 16; shift >= 0; shift -= 8) out += static_cast<char>(bits >> shift & 0xff);
      bits = 0;
      count = 0;
      if (out.size() >= most) break;
    }
  }
  if (count >= 2) out += static_cast<char>(bits >> (6 * count - 8) & 0xff);
  if (count == 3) out += static_cast<char>(bits >> 2 & 0xff);
  out.resize(std::min(out.size(), most));
  return out;
}

// SVG pictures nested in SVG pictures as data: URLs, at most this deep.
constexpr int kMaxSvgDataNesting = 2;

// What the pictures `svg` holds as data: URLs take when the library
// decodes them: a raster one its pixels and its decoder's working bytes, an
// SVG one layers of the outer picture's size (`layerBytes` each) and its own
// pictures. False for one the picture may not hold: a raster one past
// kMaxImageSide or of a format not weighed here, an SVG one past its bounds
// or nested too deep.
bool WeighDataPictures(std::string_view svg, uint64_t layerBytes, int depth, uint64_t* bytes) {
  for (size_t at = 0; (at = svg.find(':', at + 1)) != std::string_view::npos;) {
    if (at < 4 || strncasecmp(svg.data() + at - 4, "data", 4) != 0) continue;
    // Ended by the quote or parenthesis it opened with.
    const char before = at > 4 ? svg[at - 5] : ' ';
    const size_t end = before == '"' || before == '\'' ? svg.find(before, at) : svg.find_first_of("\"')<> \t\r\n", at);
    const std::string_view url = svg.substr(at + 1, (end == std::string_view::npos ? svg.size() : end) - at - 1);
    const size_t comma = url.find(',');
    if (comma == std::string_view::npos) continue;
    const std::string meta = Lower(std::string(url.substr(0, comma)));
    const std::string_view payload = url.substr(comma + 1);
    const bool base64 = meta.find(";base64") != std::string::npos;
    std::string content = base64 ? Base64Decode(payload, payload.size()) : PercentDecode(payload);
    const Format format = Sniff(content);
    if (format == Format::Svg) {
      SvgWork work;
      if (depth >= kMaxSvgDataNesting || !SvgWithinBounds(content, &work)) return false;
      *bytes += layerBytes * (1 + work.layers);
      if (!WeighDataPictures(content, layerBytes, depth + 1, bytes)) return false;
      continue;
    }
    if (format == Format::None) {
      if (meta.starts_with("image/")) return false;
      continue;
    }
    const Header header =
        ReadHeader(format, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    if (header.state != Header::Known) continue;  // the library decodes nothing of it
    if (!SideAllowed(header.width, header.height)) return false;
    *bytes += SurfaceBytes(header.width, header.height) + header.working;
  }
  return true;
}

// A picture's bytes as a stream whose reads fail once `cancel` turns true,
// so that the library's parse of an SVG picture stops with its page.
struct CancelledStream {
  GInputStream parent;
  const char* bytes;
  size_t size;
  size_t at;
  const std::atomic<bool>* cancel;
};
struct CancelledStreamClass {
  GInputStreamClass parent;
};
G_DEFINE_TYPE(CancelledStream, cancelled_stream, G_TYPE_INPUT_STREAM)

gssize ReadUnlessCancelled(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<CancelledStream*>(stream);
  if (Cancelled(self->cancel)) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled");
    return -1;
  }
  const size_t n = std::min<size_t>(count, self->size - self->at);
  std::memcpy(buffer, self->bytes + self->at, n);
  self->at += n;
  return static_cast<gssize>(n);
}

void cancelled_stream_class_init(CancelledStreamClass* type) { G_INPUT_STREAM_CLASS(type)->read_fn = ReadUnlessCancelled; }
void cancelled_stream_init(CancelledStream*) {}

// Stops a drawing once `cancel` turns true: the surface it draws on is
// finished, so that each of the library's further steps fails at once.
void StopWhenCancelled(cairo_surface_t*, cairo_surface_t* target, void* cancel) {
  if (Cancelled(static_cast<const std::atomic<bool>*>(cancel))) cairo_surface_finish(target);
}

cairo_surface_t* DrawSvg(std::string_view bytes, const SvgWork& work, PixelBudget& budget,
                         const std::atomic<bool>* cancel);

// The size browsers give an SVG picture that states none.
constexpr double kDefaultSvgWidth = 300, kDefaultSvgHeight = 150;

// An SVG picture drawn at the size it states. It is read without a base
// file, so the library loads nothing it refers to outside the file itself
// (data: URLs, which it decodes, are weighed first). What it holds while
// it draws (its layers and pictures) is taken from `budget` first and
// given back once it is drawn; the drawing stops between its steps once
// `cancel` turns true.
cairo_surface_t* DecodeSvg(std::string_view bytes, PixelBudget& budget, const std::atomic<bool>* cancel) {
  SvgWork work;
  if (!SvgWithinBounds(bytes, &work) || Cancelled(cancel)) return nullptr;
  // Its parsed tree is held until it is drawn.
  const uint64_t tree = work.elements * kSvgElementBytes + bytes.size() * kSvgBytesPerTextByte;
  if (!budget.Take(tree)) return nullptr;
  cairo_surface_t* surface = DrawSvg(bytes, work, budget, cancel);
  budget.Give(tree);
  return surface;
}

// DecodeSvg's drawing, once its tree's room is taken.
cairo_surface_t* DrawSvg(std::string_view bytes, const SvgWork& work, PixelBudget& budget,
                         const std::atomic<bool>* cancel) {
  auto* stream = static_cast<CancelledStream*>(g_object_new(cancelled_stream_get_type(), nullptr));
  stream->bytes = bytes.data();
  stream->size = bytes.size();
  stream->at = 0;
  stream->cancel = cancel;
  RsvgHandle* handle =
      rsvg_handle_new_from_stream_sync(G_INPUT_STREAM(stream), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, nullptr);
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
  const bool sized = pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide <= kMaxImageSide && pixelsHigh <= kMaxImageSide;
  const uint64_t layerBytes = sized ? SurfaceBytes(static_cast<int64_t>(pixelsWide), static_cast<int64_t>(pixelsHigh)) : 0;
  // What it holds while it is drawn (its layers, the pictures it holds)
  // is taken before the picture itself.
  uint64_t working = 0;
  const bool weighed = sized && work.filterSteps * pixelsWide * pixelsHigh <= kMaxSvgFilterWork &&
                       WeighDataPictures(bytes, layerBytes, 0, &working);
  working += layerBytes * work.layers;
  if (weighed && budget.Take(working)) {
    if (Allowed(static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh), budget)) {
      surface = NewSurface(static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh));
      if (!surface) budget.Give(layerBytes);
    }
    if (!surface) budget.Give(working);
  }
  if (surface) {
    ++decoding;
    // Drawn through an observer that stops it between steps; cairo (1.16)
    // keeps each callback's record (32 bytes) past the observer, the price
    // of a drawing that ends with its page.
    cairo_surface_t* observed = cairo_surface_create_observer(surface, CAIRO_SURFACE_OBSERVER_NORMAL);
    void* flag = const_cast<std::atomic<bool>*>(cancel);
    cairo_surface_observer_add_paint_callback(observed, StopWhenCancelled, flag);
    cairo_surface_observer_add_mask_callback(observed, StopWhenCancelled, flag);
    cairo_surface_observer_add_fill_callback(observed, StopWhenCancelled, flag);
    cairo_surface_observer_add_stroke_callback(observed, StopWhenCancelled, flag);
    cairo_surface_observer_add_glyphs_callback(observed, StopWhenCancelled, flag);
    cairo_t* cr = cairo_create(observed);
    const RsvgRectangle viewport{0, 0, width, height};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, nullptr) && !Cancelled(cancel);
    cairo_destroy(cr);
    cairo_surface_destroy(observed);
    --decoding;
    budget.Give(working);
    if (!drawn) {
      cairo_surface_destroy(surface);
      budget.Give(layerBytes);
      surface = nullptr;
    } else {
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
  static const std::atomic<bool> never{false};
  PictureDecoder decoder(budget, never);
  if (!decoder.Feed(bytes)) return nullptr;
  return decoder.Finish();
}

uint64_t PictureBytesTakenIn() { return takenIn.load(); }

size_t PicturesBeingDecoded() { return decoding.load(); }

void PreparePictureDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr)) {
      gdk_pixbuf_loader_close(loader, nullptr);
      g_object_unref(loader);
    }
    g_object_unref(rsvg_handle_new());
    g_type_ensure(cancelled_stream_get_type());
  });
}

PictureDecoder::~PictureDecoder() = default;

bool PictureDecoder::Feed(std::string_view bytes) {
  if (refused_ || Cancelled(&cancel_)) return false;
  takenIn += bytes.size();
  bytes_.append(bytes);
  if (!weighed_ && !Weigh()) {
    refused_ = true;
    bytes_ = std::string();
    return false;
  }
  return true;
}

// False for a refused or broken header; true also while it is not all in.
bool PictureDecoder::Weigh() {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
  const size_t n = bytes_.size();
  Format format = Sniff(bytes_);
  // SVG's size is known only once it is parsed, at the end.
  if (format == Format::None || format == Format::Svg) return format == Format::Svg || n < 4096;
  if (n > kMaxHeaderBytes) return false;
  const Header header = ReadHeader(format, b, n);
  if (header.state == Header::More) return true;
  if (header.state == Header::Broken || !SideAllowed(header.width, header.height)) return false;
  const uint64_t weight = SurfaceBytes(header.width, header.height) + header.working;
  if (!budget_.Take(weight)) return false;
  format_ = static_cast<int>(format);
  width_ = static_cast<int32_t>(header.width);
  height_ = static_cast<int32_t>(header.height);
  taken_ = weight;
  weighed_ = true;
  return true;
}

_cairo_surface* PictureDecoder::Finish() {
  if (refused_ || Cancelled(&cancel_)) return nullptr;
  std::string bytes = std::move(bytes_);
  if (!weighed_) {
    // Short files and SVG: weighed as a whole.
    return Sniff(bytes) == Format::Svg ? DecodeSvg(bytes, budget_, &cancel_) : nullptr;
  }
  cairo_surface_t* surface = nullptr;
  ++decoding;
  switch (static_cast<Format>(format_)) {
    case Format::Png: surface = DecodePng(bytes, &cancel_); break;
    case Format::Jpeg: surface = DecodeJpeg(bytes, &cancel_); break;
    case Format::Bmp: surface = DecodeWithPixbuf(bytes, "bmp", width_, height_); break;
    case Format::Gif: surface = DecodeGif(bytes, &cancel_); break;
    default: break;
  }
  --decoding;
  // What the decoder held only while it worked goes back; a picture of
  // another size than its header said is refused.
  const uint64_t kept = SurfaceBytes(width_, height_);
  if (surface && (cairo_image_surface_get_width(surface) != width_ || cairo_image_surface_get_height(surface) != height_)) {
    cairo_surface_destroy(surface);
    surface = nullptr;
  }
  budget_.Give(surface ? taken_ - kept : taken_);
  taken_ = 0;
  return surface;
}

}  // namespace platform::browser
