/*
 * Turns caller pixels into entries of a context's image bank and brings them out again as raw
 * pixels, DIBs, drawings or collision masks. AddImage is the main way in: it unpacks the source,
 * copies or blits it into a new entry, may compress that, and lets FinishImage write the header
 * and checksum. The other functions mostly lay a temporary cImageSurface over an entry and let it
 * do the pixel work. Entry numbers tie the parts together, as an image's masks are stored under
 * its own number in other tables. Sharing or compressing can change the number, so callers must
 * use the one returned.
 */
#include "runtime/surface/BankImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/base/Types.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/Raster8.h"
#include "runtime/raster/RleBlockCheck.h"
#include "runtime/raster/FloatToInt.h"
#include "runtime/surface/BitmapFiles.h"
#include "runtime/surface/DIBSurface.h"
#include "runtime/surface/ImageSurface.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "runtime/surface/SurfaceRotation.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceMemory.h"

namespace korvex {

namespace {

using surface_memory::Block;
using surface_memory::NewBlock;

constexpr uint32_t kBlitCopyAlpha = 2;
constexpr uint32_t kRleSlack = 32;  // spare bytes behind an unpacked source
constexpr int64_t kMaxEntryData = 0xFFFFFFFFll - 64;  // entry sizes are 32-bit words

// Copying the bytes lets p lie at any address, which a word inside a packed block may do.
uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The cast relies on an image entry starting with the common bank part.
ImageEntry* Image(AppContext* context, int32_t number) {
  return reinterpret_cast<ImageEntry*>(GetBankEntry(context, kBankImages, number));
}

// What the bank mode can hold of a transparent colour.
uint32_t SnapTransparent(AppContext* context, int32_t bank_mode, uint32_t colour) {
  // Zero passes through unchanged, even where the palette has no exact black.
  if (colour == 0) return 0;
  switch (bank_mode) {
    case 3:
      if (context->palette && palette_access::EntryCount(context->palette) > 0) {
        // Pixels can take only palette colours, so the transparent colour has to be one of them to
        // match a stored pixel.
        const int32_t index = palette_access::NearestIndex(context->palette, colour & 0xFFFFFF, 0);
        const platform::PALETTEENTRY& e = palette_access::Entries(context->palette)[index];
        return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16;
      }
      return colour;
    // Five bits a channel survive: 0x123456 becomes 0x103050. The next mode keeps six bits of
    // green and gives 0x103450.
    case 6: return colour & 0xF8F8F8;
    case 7: return colour & 0xF8FCF8;
    default: return colour;
  }
}

// A source given as a run-length block, or byte-run packed, made plain
// enough to read: the block to use and its run-length size when it is one.
struct Source {
  // Points to the caller's bytes or into owned, so it is good only as long as both exist.
  const uint8_t* bytes = nullptr;
  Block owned;
  uint32_t runLengthBytes = 0;  // T of a run-length source
};

// Leaves in out the bytes to read, unpacked where needed. Without run-length or packing flags the
// caller's memory is used directly and nothing is copied. False means a malformed block or no
// memory.
bool PrepareSource(Source& out, const uint8_t* source, uint32_t flags, int64_t w, int64_t h, int32_t source_depth,
                   int64_t plain_bytes) {
  // Three bits of the flags name the packing; zero means that the bytes aren't packed.
  const uint32_t depth_flags = flags >> 8 & 7;
  const int32_t pixel_bytes = (source_depth + 7) / 8;
  out.bytes = source;
  // No source is a valid request: AddImage then makes an image of zeros.
  if (!source) return true;
  if (flags & kAddSourceRunLength) {
    const uint32_t total = LoadLe32(source);
    if (depth_flags) {
      // Size word, line table and run bytes as they are; the pixel bytes packed.
      const uint64_t head = uint64_t(LoadLe32(source + 8)) + 4;
      if (total < 12 || head > total) return false;
      out.owned = NewBlock(int64_t(total) + kRleSlack, true);
      if (!out.owned) return false;
      // The part up to head isn't packed and is copied as it stands; only the bytes behind it go
      // through UnpackRuns.
      std::memcpy(out.owned.get(), source, size_t(head));
      if (UnpackRuns(out.owned.get() + head, size_t(total + kRleSlack - head), source + head, SIZE_MAX,
                     depth_flags) < 0)
        return false;
      out.bytes = out.owned.get();
    }
    // The block is checked against the image size before a view walks its lines, whether it was
    // unpacked here or came plain.
    if (!RleBlockValid(out.bytes, total, int32_t(w), int32_t(h), pixel_bytes)) return false;
    out.runLengthBytes = total;
    return true;
  }
  if (depth_flags) {
    out.owned = NewBlock(plain_bytes + kRleSlack, true);
    if (!out.owned ||
        UnpackRuns(out.owned.get(), size_t(plain_bytes + kRleSlack), source, SIZE_MAX, depth_flags) < 0)
      return false;
    out.bytes = out.owned.get();
  }
  return true;
}

// Header fields, checksum; with kAddShared an identical image's number instead.
int32_t FinishImage(AppContext* context, int32_t number, int32_t w, int32_t h, int32_t mode, uint32_t image_flags,
                    const int32_t (&points)[4], uint32_t transparent, uint32_t add_flags) {
  ImageEntry* e = Image(context, number);
  e->width = w;
  e->height = h;
  e->mode = mode;
  e->flags = image_flags;
  // Only the low 16 bits of each point are kept, read as signed: 65535 becomes -1.
  e->hotX = int16_t(points[0]);
  e->hotY = int16_t(points[1]);
  e->actionX = int16_t(points[2]);
  e->actionY = int16_t(points[3]);
  e->transparent = transparent;
  e->reserved = 0;
  // The sum starts at width and runs on into the pixel data, so the fields above must be set
  // first. Images with equal pixels but different hot spots are thus different to it.
  e->common.checksum = ComputeChecksum16(&e->width, 40 + e->common.data_bytes);
  if (add_flags & kAddShared) {
    const int32_t match = FindBankEntry(context, kBankImages, &e->common);
    if (match) {
      // The existing image gains the reference that the caller will hold, and the new copy is
      // dropped.
      LockBankEntry(context, kBankImages, match);
      UnlockBankEntry(context, kBankImages, number);
      return match;
    }
  }
  return number;
}

// Replaces plain image n by its run-length form (*compressed set); the new
// number (n, plain, when the form is empty), 0 on failure (the image deleted).
int32_t StoreRunLength(AppContext* context, int32_t number, bool* compressed) {
  *compressed = false;
  cImageSurface view(context, Image(context, number));
  uint32_t header[3] = {0, 0, 0};
  view.MeasureRle(header);
  // There is no run-length form to store, so the plain entry stays and its number remains good.
  if (header[0] == 0) return number;
  Block block = NewBlock(header[0], false);
  if (!block) {
    UnlockBankEntry(context, kBankImages, number);
    return 0;
  }
  // EncodeRle gets a block that already starts with the three words MeasureRle worked out.
  std::memcpy(block.get(), header, sizeof header);
  view.EncodeRle(block.get());
  // A copy of the header by value, because the entry can be gone after the next line.
  const ImageEntry plain = *Image(context, number);
  UnlockBankEntry(context, kBankImages, number);
  // The encoded block is held outside the bank, so the plain entry can go before the new one is
  // made. If this fails, neither is left.
  const int32_t made = AddBankEntry(context, kBankImages, kImageHeaderBytes, header[0], kBankZeroFill, nullptr);
  if (!made) return 0;
  ImageEntry* e = Image(context, made);
  std::memcpy(e->Data(), block.get(), header[0]);
  // Only the size is carried over; FinishImage fills in the other fields.
  e->width = plain.width;
  e->height = plain.height;
  *compressed = true;
  return made;
}

// Source bytes of a 4-bit image: two pixels a byte in rows of whole 4-pixel
// groups (mode 2) or four bit planes in rows of whole 16-pixel words (mode
// 5); the second plane or mask doubles or adds to them.
int64_t FourBitSourceBytes(int64_t w, int64_t h, int32_t mode, uint32_t flags) {
  const bool second = flags & kAddSecondPlane;
  // A row of 5 pixels takes two groups, 4 bytes, and 8 with the second plane. In the next mode the
  // same row takes one word in each of four planes, 8 bytes, and 10 with the mask.
  if (mode == 2) return (w + 3) / 4 * 2 * h * (second ? 2 : 1);
  if (mode == 5) return (w + 15) / 16 * 8 * h + (second ? (w + 15) / 16 * 2 * h : 0);
  return 0;
}

}  // namespace

// Returns the number of the new or shared image, 0 on failure. Pixels already in the bank's form
// are copied; all others go through a blit. The alpha plane, when asked for, lies right behind the
// pixels in both source and entry.
int32_t AddImage(AppContext* context, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y, int32_t action_x,
                 int32_t action_y, uint32_t transparent, uint32_t flags, const void* source_in,
                 const void* palette_or_table) {
  // Sizes are cut to 16 bits, so a width of 65536 becomes 0 and is refused.
  const int64_t w = uint16_t(width), h = uint16_t(height);
  if (!context || w == 0 || h == 0) return 0;
  const int32_t bank_mode = ContextMode(context);
  // The low four flag bits name the mode of the source; zero takes that of the bank.
  int32_t source_mode = flags & 0x0F ? int32_t(flags & 0x0F) : bank_mode;
  if (!IsBankMode(bank_mode) || source_mode < 2 || source_mode > 8) return 0;
  const bool four_bit = source_mode == 2 || source_mode == 5;
  if (four_bit && (flags & kAddSourceRunLength)) return 0;
  const auto* source = static_cast<const uint8_t*>(source_in);
  const int32_t bank_depth = ModeDepth(bank_mode);
  // 4-bit sources count as 8-bit, since they are expanded to that before any view reads them.
  int32_t source_depth = four_bit ? 8 : ModeDepth(source_mode);
  transparent = SnapTransparent(context, bank_mode, transparent);
  const int64_t pixel_bytes = ImagePixelBytes(w, h, bank_depth);
  const int64_t alpha_bytes = flags & kAddAlpha ? ImageAlphaBytes(w, h) : 0;
  int64_t source_bytes = FourBitSourceBytes(w, h, source_mode, flags);
  if (!four_bit) source_bytes = ImagePixelBytes(w, h, source_depth);
  // Both sides are tested in 64 bits, as entry sizes are later cut to 32 and a larger value would
  // make too small an entry.
  if (pixel_bytes + alpha_bytes > kMaxEntryData || source_bytes + alpha_bytes > kMaxEntryData) return 0;
  const int32_t points[4] = {hot_x, hot_y, action_x, action_y};
  const uint32_t alpha_flag = alpha_bytes ? kImageHasAlpha : 0;

  Source prepared;
  if (!PrepareSource(prepared, source, flags, w, h, source_depth, source_bytes + alpha_bytes)) return 0;
  if (four_bit && source) {
    // 4-bit pixels become 8-bit indexes; the alpha plane follows them.
    const int64_t indexed = ImagePixelBytes(w, h, 8);
    Block block = NewBlock(indexed + alpha_bytes, true);
    if (!block) return 0;
    const auto substitute = uint8_t(GetBlackSubstitute(context));
    if (source_mode == 2)
      ConvertPacked4To8(block.get(), prepared.bytes, int32_t(w), int32_t(h), flags & kAddSecondPlane, substitute);
    else
      ConvertPlanar4To8(block.get(), prepared.bytes, int32_t(w), int32_t(h), flags & kAddSecondPlane, substitute);
    // In the source the alpha plane follows the 4-bit pixels, so its offset is the old
    // source_bytes, which changes only below.
    if (alpha_bytes) std::memcpy(block.get() + indexed, prepared.bytes + source_bytes, size_t(alpha_bytes));
    // The move frees the unpacked 4-bit source, so it must come after the last read from it. From
    // here on the image is an ordinary 8-bit source.
    prepared.owned = std::move(block);
    prepared.bytes = prepared.owned.get();
    source_mode = 3;
    source_bytes = indexed;
  }
  const bool source_rle = source && (flags & kAddSourceRunLength);
  // An image with an alpha plane is stored plain even when run-length form is asked for.
  const bool store_rle = source && (flags & kAddRunLength) && !(flags & kAddAlpha);

  // The entry is left zero-filled for the caller to draw on, as AddImageFromDIB does.
  if (!source) {
    const int32_t n = AddBankEntry(context, kBankImages, kImageHeaderBytes, uint32_t(pixel_bytes + alpha_bytes),
                                   kBankZeroFill, nullptr);
    return n ? FinishImage(context, n, int32_t(w), int32_t(h), bank_mode, alpha_flag, points, transparent, flags) : 0;
  }

  // A straight copy needs the same mode, no palette or table to apply, and the same form, plain or
  // run-length, on both sides.
  if (source_mode == bank_mode && !palette_or_table && store_rle == source_rle) {
    const int64_t data = source_rle ? prepared.runLengthBytes : pixel_bytes + alpha_bytes;
    const int32_t n = AddBankEntry(context, kBankImages, kImageHeaderBytes, uint32_t(data), kBankZeroFill, nullptr);
    if (!n) return 0;
    std::memcpy(Image(context, n)->Data(), prepared.bytes, size_t(data));
    const uint32_t image_flags = (source_rle ? kImageRunLength : 0) | alpha_flag;
    return FinishImage(context, n, int32_t(w), int32_t(h), bank_mode, image_flags, points, transparent, flags);
  }

  // Conversion through a blit from a view of the source onto the new entry.
  int32_t n = AddBankEntry(context, kBankImages, kImageHeaderBytes, uint32_t(pixel_bytes + alpha_bytes),
                           kBankZeroFill, nullptr);
  if (!n) return 0;
  ImageEntry* entry = Image(context, n);
  // The target view is built from this header, so size, flags and colour must be there before it;
  // FinishImage writes them again.
  entry->width = int32_t(w);
  entry->height = int32_t(h);
  entry->flags = alpha_flag;
  entry->transparent = transparent;
  // The alpha plane has the same layout on both sides and is copied directly, apart from the blit.
  if (alpha_bytes)
    std::memcpy(entry->Data() + pixel_bytes, prepared.bytes + source_bytes, size_t(alpha_bytes));
  korvex::SharedPalette* source_palette = context->palette;
  korvex::SharedPalette* made_palette = nullptr;
  const auto* log = static_cast<const platform::LOGPALETTE*>(palette_or_table);
  // The last argument has two meanings. For 8-bit pixels going to a deeper bank it is a palette,
  // used only with the right version and 256 entries; for an 8-bit bank it is a remap table,
  // applied after the blit.
  if (source_depth == 8 && bank_depth != 8 && log && log->palVersion == platform::kPaletteVersion &&
      log->palNumEntries == 256) {
    made_palette = palette_access::Create(log);
    if (made_palette) source_palette = made_palette;
  }
  int32_t drawn;
  {
    // The block ends both views before the entry they look at can be freed or replaced below.
    cImageSurface target(context, entry);
    cImageSurface from(context);
    from.SetFormat(source_depth, source_palette);
    // The cast only meets the signature; these pixels are the source of the blit.
    from.AttachPixels(const_cast<uint8_t*>(prepared.bytes), int32_t(w), int32_t(h), source_rle);
    from.SetTransparentColor(transparent);
    drawn = from.Blit(&target, 0, 0, 0, 0, int32_t(w), int32_t(h), 0, 0, 0, 0);
    if (drawn && source_depth == 8 && bank_depth == 8 && palette_or_table)
      target.RemapPixels(static_cast<const uint8_t*>(palette_or_table));
  }
  // The views that used the palette are gone by now.
  palette_access::Release(made_palette);
  if (!drawn) {
    UnlockBankEntry(context, kBankImages, n);
    return 0;
  }
  uint32_t image_flags = alpha_flag;
  if (store_rle) {
    bool compressed = false;
    n = StoreRunLength(context, n, &compressed);
    if (!n) return 0;
    // Replacing the flags loses nothing, since run-length storage is chosen only without alpha. An
    // image that stayed plain keeps its plain flags.
    if (compressed) image_flags = kImageRunLength;
  }
  return FinishImage(context, n, int32_t(w), int32_t(h), bank_mode, image_flags, points, transparent, flags);
}

int32_t DeleteImage(AppContext* context, int32_t number) {
  const int32_t refs = UnlockBankEntry(context, kBankImages, number);
  // Others still hold the image, so its surface and masks stay. They go only with the last
  // reference.
  if (refs > 0) return refs;
  image_surfaces::FreeImageSurface(context, number);
  FreeImageMasks(context, number);
  return 0;
}

int32_t LockImage(AppContext* context, int32_t number) { return LockBankEntry(context, kBankImages, number); }

// Each mask is looked up first, as one is made only on demand and an image may have none.
int32_t FreeImageMasks(AppContext* context, int32_t number) {
  if (GetBankEntry(context, kBankPlatformMasks, number)) UnlockBankEntry(context, kBankPlatformMasks, number);
  if (GetBankEntry(context, kBankMasks, number)) UnlockBankEntry(context, kBankMasks, number);
  return 0;
}

// Builds a mask and stores it under the image's number, where GetImageMask and FreeImageMasks look
// for it. Bit 0 of the flags selects the platform table, so an image can have one mask of each
// sort.
CollisionMask* CreateImageMask(AppContext* context, int32_t number, uint32_t flags) {
  ImageEntry* image = Image(context, number);
  if (!image) return nullptr;
  cImageSurface view(context, image);
  if (view.depth < 8) return nullptr;
  // Without a buffer this call only measures; the one below fills the stored entry.
  const int64_t size = view.CreateMask(nullptr, flags);
  if (size < kMaskHeaderBytes) return nullptr;
  // Whole groups of 8 bytes: 13 bytes behind the mask header become 16.
  const uint32_t data = uint32_t((size - kMaskHeaderBytes + 7) & ~int64_t(7));
  const int32_t table = flags & 1 ? kBankPlatformMasks : kBankMasks;
  if (!SetBankEntry(context, table, number, kMaskEntryHeaderBytes, data, kBankZeroFill, nullptr)) return nullptr;
  // The mask starts right behind the common part of the entry, hence the step of one BankEntry.
  auto* mask = reinterpret_cast<CollisionMask*>(GetBankEntry(context, table, number) + 1);
  if (!view.CreateMask(mask, flags)) {
    UnlockBankEntry(context, table, number);
    return nullptr;
  }
  // The mask carries the hot spot itself, so its users needn't look up the image.
  mask->hotX = image->hotX;
  mask->hotY = image->hotY;
  return mask;
}

CollisionMask* GetImageMask(AppContext* context, int32_t number, uint32_t flags) {
  BankEntry* stored = GetBankEntry(context, flags & 1 ? kBankPlatformMasks : kBankMasks, number);
  // A stored mask counts only while its image exists. Otherwise the call below finds no image and
  // returns null.
  if (stored && Image(context, number)) return reinterpret_cast<CollisionMask*>(stored + 1);
  return CreateImageMask(context, number, flags);
}

int32_t GetImageInfo(AppContext* context, int32_t number, ImageInfo* out) {
  const ImageEntry* e = Image(context, number);
  if (!e || !out) return 0;
  *out = ImageInfo{e->common.checksum, e->common.refs, e->common.data_bytes, uint16_t(e->width), uint16_t(e->height),
                   uint8_t(e->mode), uint8_t(e->flags), 0, int16_t(e->hotX), int16_t(e->hotY), int16_t(e->actionX),
                   int16_t(e->actionY), e->transparent};
  return 1;
}

// With no buffer the size is returned, and the caller should ask with the same depth_flags that it
// will export with.
uint32_t ExportImagePixels(AppContext* context, int32_t number, uint32_t depth_flags, void* out_bytes) {
  ImageEntry* e = Image(context, number);
  if (!e) return 0;
  cImageSurface view(context, e);
  if (view.depth < 8) return 0;
  cImageSurface* plain = &view;
  // Surfaces are released through Delete, so the pointer needs this deleter in place of the usual
  // one.
  std::unique_ptr<cSurfaceImplementation, void (*)(cSurfaceImplementation*)> copy(nullptr,
                                                                                  [](cSurfaceImplementation* s) { s->Delete(); });
  // Pixels kept in a form of their own are first blitted to a plain surface, which the copying and
  // packing below can read.
  if (view.HasCustomPixels()) {
    copy.reset(view.Create(view.width, view.height));
    if (!copy) return 0;
    view.Blit(copy.get(), 0, 0, 0, 0, view.width, view.height, 0, 0, 0, kBlitCopyAlpha);
    plain = static_cast<cImageSurface*>(copy.get());
  }
  auto* out = static_cast<uint8_t*>(out_bytes);
  // An image with an alpha plane is written unpacked whatever packing was asked for.
  if ((depth_flags & 7) == 0 || plain->alphaRow0) return out ? plain->CopyImageBytes(out) : plain->GetPackedImageSize();
  return out ? plain->PackImage(out, depth_flags) : plain->PackedImageSize(depth_flags);
}

int32_t IsImageTransparent(AppContext* context, int32_t number) {
  cSurfaceHandle handle;
  if (!image_surfaces::AttachImageToHandle(context, number, &handle, 0)) return 0;
  return handle.IsFullyTransparent();
}

// Works out the size and points an image would have after scaling and then turning, without
// drawing it. Checksum and data size are reported as 0, since no such image exists.
int32_t GetTransformedImageInfo(AppContext* context, int32_t number, float angle, float scale_x, float scale_y,
                                ImageInfo* out) {
  const ImageEntry* e = Image(context, number);
  if (!e || !out || !std::isfinite(angle) || !std::isfinite(scale_x) || !std::isfinite(scale_y)) return 0;
  int32_t w = e->width, h = e->height;
  platform::POINT hot{e->hotX, e->hotY}, action{e->actionX, e->actionY};
  if (scale_x != 1.0f) {
    // Fractions are dropped: a width of 33 at half scale gives 16.
    w = TruncateToInt32(double(w) * scale_x);
    hot.x = TruncateToInt32(double(hot.x) * scale_x);
    action.x = TruncateToInt32(double(action.x) * scale_x);
  }
  if (scale_y != 1.0f) {
    h = TruncateToInt32(double(h) * scale_y);
    hot.y = TruncateToInt32(double(hot.y) * scale_y);
    action.y = TruncateToInt32(double(action.y) * scale_y);
  }
  if (angle != 0.0f) {
    // The rectangle already has the scaled size, and the points turn along with it.
    platform::RECT r{0, 0, w, h};
    GetRotatedRect(&r, &hot, &action, angle);
    // Width and height are read from the far corner alone, which counts on a result that starts at
    // 0, 0.
    w = r.right;
    h = r.bottom;
  }
  *out = ImageInfo{0, e->common.refs, 0, uint16_t(w), uint16_t(h), uint8_t(e->mode), uint8_t(e->flags), 0,
                   int16_t(hot.x), int16_t(hot.y), int16_t(action.x), int16_t(action.y), e->transparent};
  return 1;
}

int32_t AddImageFromDIB(AppContext* context, const ImageInfo* placement, const platform::BITMAPINFO* dib,
                        uint32_t transparent, uint32_t flags) {
  if (!context || !dib) return 0;
  const int32_t mode = ContextMode(context);
  if (!IsBankMode(mode)) return 0;
  const int32_t depth = ModeDepth(mode);
  const platform::BITMAPINFOHEADER& h = dib->bmiHeader;
  // A negative height marks a DIB stored from the top row down; its size is the same.
  const int32_t w = h.biWidth, rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (w <= 0 || w > 0xFFFF || rows <= 0 || rows > 0xFFFF) return 0;
  // The DIB in a memory surface of the bank's depth and palette.
  cSurfaceHandle loaded;
  if (!loaded.Create(w, rows, surface_prototypes::MemoryPrototype(DepthClassOf(depth)))) return 0;
  if (depth == 8 && context->palette) loaded.implementation->SetPalette(context->palette, 0);
  if (!loaded.LoadDIB(dib, nullptr, mode == 3 ? 1 : 0)) return 0;
  const int32_t points[4] = {placement ? placement->hotX : 0, placement ? placement->hotY : 0,
                             placement ? placement->actionX : 0, placement ? placement->actionY : 0};
  // The image starts empty and is drawn below. Only kAddAlpha is passed on: with kAddShared the
  // still blank image could be exchanged for another blank one and then be drawn over.
  const int32_t n = AddImage(context, w, rows, points[0], points[1], points[2], points[3], transparent,
                             flags & kAddAlpha, nullptr, nullptr);
  if (!n) return 0;
  ImageEntry* e = Image(context, n);
  {
    cImageSurface view(context, e);
    // Equal depths are required before the blit, and a failure gives the new entry back.
    if (view.depth != loaded.implementation->depth ||
        !loaded.implementation->Blit(&view, 0, 0, 0, 0, w, rows, 0, 0, 0, 0)) {
      UnlockBankEntry(context, kBankImages, n);
      return 0;
    }
    if ((flags & kAddAlpha) && view.alphaRow0) {
      // The plane follows the packed DIB (16 bits without masks count as 15).
      const int32_t bits = h.biBitCount == 16 && h.biCompression != platform::BI_BITFIELDS ? 15 : h.biBitCount;
      // The size of the packed DIB depends on the bit count, so a wrong one would read the plane
      // from the wrong place.
      const auto* plane = reinterpret_cast<const uint8_t*>(dib) + GetDIBSize(w, rows, bits);
      std::memcpy(view.alphaRow0, plane, size_t(ImageAlphaBytes(w, rows)));
    }
  }
  // The second pass takes the checksum over the real pixels and now honours kAddShared. The colour
  // comes from the entry, where AddImage has fitted it to the bank.
  return FinishImage(context, n, w, rows, mode, e->flags, points, e->transparent, flags);
}

int32_t AddImageFromDIBShared(AppContext* context, const ImageInfo* placement, const platform::BITMAPINFO* dib) {
  return AddImageFromDIB(context, placement, dib, 0, kAddShared);
}

// With a null out it returns the bytes needed; with a buffer it returns the result of the blit
// instead. Mode 0 picks 3 for a palette image and 4 for the deeper ones.
uint32_t ImageToDIB(AppContext* context, int32_t number, int32_t mode, void* out) {
  ImageEntry* e = Image(context, number);
  if (!e) return 0;
  if (mode == 0) {
    if (e->mode == 3) mode = 3;
    else if (e->mode == 4 || e->mode == 6 || e->mode == 7 || e->mode == 8) mode = 4;
    else return 0;
  }
  const uint32_t size = GetModeDIBHeader(context, mode, e->width, e->height, nullptr);
  if (!out || !size) return size;
  GetModeDIBHeader(context, mode, e->width, e->height, out);
  auto* info = static_cast<platform::BITMAPINFO*>(out);
  // The surface writes straight into the caller's block, behind the header made just above.
  cDIBSurface dib(info, GetDIBBits(info), 1);
  dib.FreeAlphaBuffer();
  cImageSurface view(context, e);
  return uint32_t(view.Blit(&dib, 0, 0, 0, 0, e->width, e->height, 0, 0, 0, 0));
}

// Stretches the whole image over a buffer in the context's pixel format. The buffer belongs to the
// caller and must hold height rows of that format.
int32_t DrawImageToBuffer(AppContext* context, int32_t number, int32_t width, int32_t height, void* buffer) {
  ImageEntry* e = Image(context, number);
  if (!e || !buffer || width <= 0 || height <= 0) return 0;
  const int32_t mode = ContextMode(context);
  if (!IsBankMode(mode)) return 0;
  cImageSurface target(context);
  // Mode 7 is drawn with 15-bit pixels here, not with the depth that ModeDepth gives.
  target.SetFormat(mode == 7 ? 15 : ModeDepth(mode), context->palette);
  target.AttachPixels(static_cast<uint8_t*>(buffer), width, height, false);
  cImageSurface view(context, e);
  return view.Stretch(&target, 0, 0, width, height, 0, 0, view.width, view.height, 0, 0, 0, 0);
}

namespace {

// The bits of an uncompressed 8- to 32-bit packed DIB, null for others.
uint8_t* PlainDIBBits(platform::BITMAPINFO* dib, int32_t only_bits) {
  if (!dib) return nullptr;
  const platform::BITMAPINFOHEADER& h = dib->bmiHeader;
  if (h.biCompression != platform::BI_RGB && h.biCompression != platform::BI_BITFIELDS) return nullptr;
  if (h.biBitCount < 8 || (only_bits && h.biBitCount != only_bits)) return nullptr;
  // An 8-bit DIB has 256 colours of 4 bytes behind its 40-byte header, so its pixels start at
  // 1064.
  return reinterpret_cast<uint8_t*>(dib) + 40 + (h.biBitCount == 8 ? 1024 : 0);
}

}  // namespace

int32_t FillDIB(platform::BITMAPINFO* dib, uint32_t colour) {
  uint8_t* bits = PlainDIBBits(dib, 0);
  if (!bits) return 0;
  cDIBSurface surface(dib, bits, 1);
  // A depth of 0 means that the surface didn't take the DIB.
  if (surface.depth == 0) return 0;
  surface.FreeAlphaBuffer();
  return surface.FillRectColor(0, 0, surface.width, surface.height, colour);
}

// Moves the pixels of an 8-bit DIB to the context's palette and then gives the DIB that palette.
int32_t RemapDIB8(platform::BITMAPINFO* dib, AppContext* context, const uint8_t* table) {
  uint8_t* bits = PlainDIBBits(dib, 8);
  if (!bits || !context || !context->palette) return 0;
  cDIBSurface surface(dib, bits, 1);
  if (surface.depth != 8) return 0;
  uint8_t to_context[256];
  // Without a table from the caller one is built from the two palettes. Any result but 1 leaves
  // the pixels as they are, and only the colours are replaced.
  if (!table && BuildRemapTable(to_context, context->palette, surface.palette, 1) == 1) table = to_context;
  if (table) surface.RemapPixels(table);
  // Entries that the context's palette lacks stay zero: with 16 colours, the other 240 are written
  // as black.
  platform::PALETTEENTRY entries[256] = {};
  const int32_t count = std::min(palette_access::EntryCount(context->palette), 256);
  std::memcpy(entries, palette_access::Entries(context->palette), size_t(count) * sizeof(entries[0]));
  PaletteEntriesToRgbQuads(dib->bmiColors, entries, 256);
  return 1;
}

}  // namespace korvex
