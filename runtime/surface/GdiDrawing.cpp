/*
 * Draws shapes on a device context and copies one context into another through a
 * device-independent bitmap. Each shape function builds a ShapeTools, which holds the pen and
 * brush selected while the one GDI call runs and puts the old ones back afterwards.
 * CopyDCThroughDIB first takes a snapshot of the source in a memory bitmap; StretchThroughDib then
 * reads its bits, sets up a palette at low depths and stretches them into the destination. Every
 * GDI object made here is deselected before it is deleted, as GDI requires.
 */
#include "runtime/surface/GdiDrawing.h"

#include <algorithm>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

namespace {

// Applied twice: to an estimate of 4 bytes per pixel before any GDI object exists, and to the size
// that GDI reports.
constexpr int64_t kMaxDibBytes = int64_t{1} << 31;

// Runs until the thread's queue is empty. Window procedures run inside this call, so
// CopyDCThroughDIB does it before it creates anything.
void PumpMessages() {
  platform::MSG msg;
  while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessageW(&msg);
  }
}

// A BITMAPINFO with room for 256 colours.
struct InfoBlock {
  // The colours must follow the header directly, because info() presents the block as a
  // BITMAPINFO, which declares just one colour, and GetDIBits writes up to 256 there at 8 bits.
  platform::BITMAPINFOHEADER header;
  platform::RGBQUAD colors[256];
  platform::BITMAPINFO* info() { return reinterpret_cast<platform::BITMAPINFO*>(this); }
};

// The pen and brush of one shape, selected for its life; the DC's own come back after.
class ShapeTools {
 public:
  ShapeTools(platform::HDC dc, bool null_pen, int32_t pen_width, uint32_t pen_colour, bool filled,
             uint32_t fill_colour)
      : dc_(dc) {
    // A null pen_ or brush_ means that the stock null object is selected instead, either by
    // request or because creation failed. The destructor therefore deletes only what was created
    // here.
    pen_ = null_pen ? nullptr : platform::CreatePen(platform::PS_SOLID, pen_width, pen_colour);
    brush_ = filled ? platform::CreateSolidBrush(fill_colour) : nullptr;
    previous_pen_ = platform::SelectObject(dc, pen_ ? pen_ : platform::GetStockObject(platform::NULL_PEN));
    previous_brush_ = platform::SelectObject(dc, brush_ ? brush_ : platform::GetStockObject(platform::NULL_BRUSH));
  }
  ~ShapeTools() {
    // The old objects go back first, since GDI does not delete a pen or brush that is still
    // selected in a DC.
    if (previous_pen_) platform::SelectObject(dc_, previous_pen_);
    if (previous_brush_) platform::SelectObject(dc_, previous_brush_);
    if (pen_) platform::DeleteObject(pen_);
    if (brush_) platform::DeleteObject(brush_);
  }

 private:
  platform::HDC dc_;
  platform::HPEN pen_;
  platform::HBRUSH brush_;
  platform::HGDIOBJ previous_pen_, previous_brush_;
};

// The stretch of CopyDCThroughDIB once the source sits in `bitmap`.
int32_t StretchThroughDib(platform::HDC source, platform::HDC memory, platform::HBITMAP bitmap, platform::HDC dest,
                          int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width, int32_t height,
                          int32_t dest_width, int32_t dest_height) {
  InfoBlock block{};
  block.header.biSize = sizeof(platform::BITMAPINFOHEADER);
  block.header.biPlanes = platform::WORD(platform::GetDeviceCaps(source, platform::PLANES));
  block.header.biBitCount = platform::WORD(platform::GetDeviceCaps(source, platform::BITSPIXEL) * block.header.biPlanes);
  block.header.biWidth = width;
  block.header.biHeight = height;
  // With no bit buffer, this call only fills in the header; biSizeImage then tells how much to
  // allocate for the second call.
  if (!platform::GetDIBits(memory, bitmap, 0, platform::UINT(height), nullptr, block.info(), platform::DIB_RGB_COLORS))
    return 0;
  if (block.header.biSizeImage == 0 || int64_t{block.header.biSizeImage} > kMaxDibBytes) return 0;
  std::vector<uint8_t> bits(block.header.biSizeImage);
  if (!platform::GetDIBits(memory, bitmap, 0, platform::UINT(height), bits.data(), block.info(),
                           platform::DIB_RGB_COLORS))
    return 0;
  platform::HPALETTE palette = nullptr, previous = nullptr;
  if (block.header.biBitCount <= 8) {
    const int32_t count = 1 << block.header.biBitCount;
    // LOGPALETTE already contains one entry, so the block has room for one more than count. The
    // entries are copied field by field because RGBQUAD stores blue first and PALETTEENTRY red
    // first.
    std::vector<uint8_t> log_block(sizeof(platform::LOGPALETTE) + sizeof(platform::PALETTEENTRY) * size_t(count));
    auto* log = reinterpret_cast<platform::LOGPALETTE*>(log_block.data());
    log->palVersion = platform::kPaletteVersion;
    log->palNumEntries = platform::WORD(count);
    for (int32_t i = 0; i < count; ++i) {
      const platform::RGBQUAD& q = block.colors[i];
      log->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    palette = platform::CreatePalette(log);
    if (palette) {
      // The palette must be selected and realised before the stretch, so that the DIB's colours
      // are matched against it.
      previous = platform::SelectPalette(dest, palette, platform::FALSE);
      platform::RealizePalette(dest);
    }
  }
  // The positive biHeight makes a bottom-up DIB, whose source y is measured from the lower edge.
  // Moving the source window down by sy rows therefore means -sy.
  const int32_t result = platform::StretchDIBits(dest, dx, dy, dest_width, dest_height, sx, -sy, width, height,
                                                 bits.data(), block.info(), platform::DIB_RGB_COLORS,
                                                 platform::SRCCOPY);
  // The destination gets its former palette back before this one is deleted.
  if (palette) {
    platform::SelectPalette(dest, previous, platform::FALSE);
    platform::DeleteObject(palette);
  }
  return result;
}

}  // namespace

int32_t CopyDCThroughDIB(platform::HDC source, platform::HDC dest, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                         int32_t width, int32_t height, int32_t dest_width, int32_t dest_height, int32_t pump,
                         int32_t fit) {
  if (pump) PumpMessages();
  // Nothing to copy, and no size to fit by.
  if (width <= 0 || height <= 0) return 0;
  // 20000 x 20000 needs 1.6 billion bytes and passes; 30000 x 30000 needs 3.6 billion and is
  // refused.
  if (int64_t{width} * height * 4 > kMaxDibBytes) return 0;
  if (fit) {
    // The smaller ratio wins, so both sides fit: 200 x 100 into 100 x 100 gives a scale of 0.5 and
    // a result of 100 x 50. It stays at (dx, dy) and is not centred.
    const double scale = std::min(double(dest_height) / height, double(dest_width) / width);
    dest_width = int32_t(width * scale);
    dest_height = int32_t(height * scale);
  }
  platform::HDC memory = platform::CreateCompatibleDC(source);
  // Made compatible with the source, not with the memory DC: a new memory DC holds a monochrome
  // bitmap, and the copy would lose its colours.
  platform::HBITMAP bitmap = memory ? platform::CreateCompatibleBitmap(source, width, height) : nullptr;
  platform::HGDIOBJ previous = bitmap ? platform::SelectObject(memory, bitmap) : nullptr;
  int32_t result = 0;
  // Each step above depends on the one before, so a non-null previous means that all of them
  // worked. The snapshot starts at the source's 0, 0; sx and sy are applied only in the stretch.
  if (previous && platform::BitBlt(memory, 0, 0, width, height, source, 0, 0, platform::SRCCOPY))
    result = StretchThroughDib(source, memory, bitmap, dest, sx, sy, dx, dy, width, height, dest_width, dest_height);
  if (previous) platform::SelectObject(memory, previous);
  if (bitmap) platform::DeleteObject(bitmap);
  if (memory) platform::DeleteDC(memory);
  return result;
}

int32_t GDIEllipse(platform::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill_colour,
                   int32_t pen_width, uint32_t pen_colour, int32_t filled) {
  const bool no_pen = filled && pen_width == 0;
  if (!no_pen) {
    // GDI centres the pen on the outline, so the box shrinks by about half the pen. With a pen of
    // 4, a box from 0 to 20 becomes 2 to 19. An unfilled ellipse with width 0 is not moved in, and
    // GDI draws it with a one-pixel pen.
    left += pen_width / 2;
    top += pen_width / 2;
    right -= (pen_width - 1) / 2;
    bottom -= (pen_width - 1) / 2;
  }
  ShapeTools tools(dc, no_pen, pen_width, pen_colour, filled != 0, fill_colour);
  return platform::Ellipse(dc, left, top, right, bottom);
}

int32_t GDILine(platform::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t pen_width,
                uint32_t colour) {
  ShapeTools tools(dc, false, pen_width, colour, false, 0);
  // The DC's former position is not kept: it stays at (x2, y2) after the call. LineTo leaves out
  // the end point itself with a one-pixel pen.
  platform::MoveToEx(dc, x1, y1, nullptr);
  return platform::LineTo(dc, x2, y2);
}

int32_t GDIPolygon(platform::HDC dc, const platform::POINT* points, int32_t count, uint32_t fill_colour,
                   int32_t pen_width, uint32_t pen_colour, int32_t filled) {
  // The points are used as given, so a wide outline reaches half its width outside them. GDI joins
  // the last point to the first.
  ShapeTools tools(dc, filled && pen_width == 0, pen_width, pen_colour, filled != 0, fill_colour);
  return platform::Polygon(dc, points, count);
}

int32_t GDIRectangle(platform::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     uint32_t fill_colour, int32_t pen_width, uint32_t pen_colour, int32_t filled) {
  if (filled && pen_width == 0) return 0;
  // The early return has ruled out the case without a pen, so one is always requested here.
  ShapeTools tools(dc, false, pen_width, pen_colour, filled != 0, fill_colour);
  return platform::Rectangle(dc, left + pen_width / 2, top + pen_width / 2, right - (pen_width - 1) / 2,
                             bottom - (pen_width - 1) / 2);
}

// The rectangle is not clipped here, and GDI leaves out its right column and bottom row.
int32_t GDIFillRect(platform::HDC dc, const platform::RECT* rect, uint32_t colour) {
  platform::HBRUSH brush = platform::CreateSolidBrush(colour);
  if (!brush) return 0;
  const int32_t result = platform::FillRect(dc, rect, brush);
  platform::DeleteObject(brush);
  return result;
}
