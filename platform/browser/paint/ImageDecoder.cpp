#include "platform/browser/paint/ImageDecoder.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::browser {

namespace {

enum class Format { None, Png, Gif, Jpeg, Bmp };

Format Sniff(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return Format::Png;
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return Format::Gif;
  if (b.starts_with("\xff\xd8\xff")) return Format::Jpeg;
  if (b.starts_with("BM")) return Format::Bmp;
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
    case Format::None: break;
  }
  return nullptr;
}

}  // namespace platform::browser
