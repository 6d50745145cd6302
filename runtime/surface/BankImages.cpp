#include "runtime/surface/BankImages.h"

#include <cstring>
#include <memory>

#include "platform/base/Types.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/RleBlockCheck.h"
#include "runtime/surface/ImageSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceMemory.h"

namespace korvex {

namespace {

constexpr uint32_t kBlitCopyAlpha = 2;
constexpr uint32_t kRleSlack = 32;  // spare bytes behind an unpacked source
constexpr int64_t kMaxEntryData = 0xFFFFFFFFll - 64;  // entry sizes are 32-bit words

struct BlockFree {
  void operator()(uint8_t* p) const { surface_memory::Free(p); }
};
using Block = std::unique_ptr<uint8_t[], BlockFree>;

Block NewBlock(int64_t bytes, bool zeroed) {
  if (bytes < 0 || bytes >= surface_memory::kMaxBlockBytes) return nullptr;
  return Block(surface_memory::Allocate(bytes > 0 ? bytes : 1, zeroed));
}

uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

ImageEntry* Image(AppContext* context, int32_t number) {
  return reinterpret_cast<ImageEntry*>(GetBankEntry(context, kBankImages, number));
}

// What the bank mode can hold of a transparent colour.
uint32_t SnapTransparent(AppContext* context, int32_t bank_mode, uint32_t colour) {
  if (colour == 0) return 0;
  switch (bank_mode) {
    case 3:
      if (context->palette && palette_access::EntryCount(context->palette) > 0) {
        const int32_t index = palette_access::NearestIndex(context->palette, colour & 0xFFFFFF, 0);
        const platform::PALETTEENTRY& e = palette_access::Entries(context->palette)[index];
        return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16;
      }
      return colour;
    case 6: return colour & 0xF8F8F8;
    case 7: return colour & 0xF8FCF8;
    default: return colour;
  }
}

// A source given as a run-length block, or byte-run packed, made plain
// enough to read: the block to use and its run-length size when it is one.
struct Source {
  const uint8_t* bytes = nullptr;
  Block owned;
  uint32_t runLengthBytes = 0;  // T of a run-length source
};

bool PrepareSource(Source& out, const uint8_t* source, uint32_t flags, int64_t w, int64_t h, int32_t source_depth,
                   int64_t plain_bytes) {
  const uint32_t depth_flags = flags >> 8 & 7;
  const int32_t pixel_bytes = (source_depth + 7) / 8;
  out.bytes = source;
  if (!source) return true;
  if (flags & kAddSourceRunLength) {
    const uint32_t total = LoadLe32(source);
    if (depth_flags) {
      // Size word, line table and run bytes as they are; the pixel bytes packed.
      const uint64_t head = uint64_t(LoadLe32(source + 8)) + 4;
      if (total < 12 || head > total) return false;
      out.owned = NewBlock(int64_t(total) + kRleSlack, true);
      if (!out.owned) return false;
      std::memcpy(out.owned.get(), source, size_t(head));
      if (UnpackRuns(out.owned.get() + head, size_t(total + kRleSlack - head), source + head, SIZE_MAX,
                     depth_flags) < 0)
        return false;
      out.bytes = out.owned.get();
    }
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
  e->hotX = int16_t(points[0]);
  e->hotY = int16_t(points[1]);
  e->actionX = int16_t(points[2]);
  e->actionY = int16_t(points[3]);
  e->transparent = transparent;
  e->reserved = 0;
  e->common.checksum = ComputeChecksum16(&e->width, 40 + e->common.data_bytes);
  if (add_flags & kAddShared) {
    const int32_t match = FindBankEntry(context, kBankImages, &e->common);
    if (match) {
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
  if (header[0] == 0) return number;
  Block block = NewBlock(header[0], false);
  if (!block) {
    UnlockBankEntry(context, kBankImages, number);
    return 0;
  }
  std::memcpy(block.get(), header, sizeof header);
  view.EncodeRle(block.get());
  const ImageEntry plain = *Image(context, number);
  UnlockBankEntry(context, kBankImages, number);
  const int32_t made = AddBankEntry(context, kBankImages, kImageHeaderBytes, header[0], kBankZeroFill, nullptr);
  if (!made) return 0;
  ImageEntry* e = Image(context, made);
  std::memcpy(e->Data(), block.get(), header[0]);
  e->width = plain.width;
  e->height = plain.height;
  *compressed = true;
  return made;
}

}  // namespace

int32_t AddImage(AppContext* context, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y, int32_t action_x,
                 int32_t action_y, uint32_t transparent, uint32_t flags, const void* source_in,
                 const void* palette_or_table) {
  const int64_t w = uint16_t(width), h = uint16_t(height);
  if (!context || w == 0 || h == 0) return 0;
  const int32_t bank_mode = ContextMode(context);
  const int32_t source_mode = flags & 0x0F ? int32_t(flags & 0x0F) : bank_mode;
  if (!IsBankMode(bank_mode) || source_mode < 2 || source_mode > 8) return 0;
  // 1- and 4-bit sources have no converter here yet.
  if (!IsBankMode(source_mode)) return 0;
  const auto* source = static_cast<const uint8_t*>(source_in);
  const int32_t bank_depth = ModeDepth(bank_mode), source_depth = ModeDepth(source_mode);
  transparent = SnapTransparent(context, bank_mode, transparent);
  const int64_t pixel_bytes = ImagePixelBytes(w, h, bank_depth);
  const int64_t alpha_bytes = flags & kAddAlpha ? ImageAlphaBytes(w, h) : 0;
  const int64_t source_bytes = ImagePixelBytes(w, h, source_depth);
  if (pixel_bytes + alpha_bytes > kMaxEntryData || source_bytes + alpha_bytes > kMaxEntryData) return 0;
  const int32_t points[4] = {hot_x, hot_y, action_x, action_y};
  const uint32_t alpha_flag = alpha_bytes ? kImageHasAlpha : 0;

  Source prepared;
  if (!PrepareSource(prepared, source, flags, w, h, source_depth, source_bytes + alpha_bytes)) return 0;
  const bool source_rle = source && (flags & kAddSourceRunLength);
  const bool store_rle = source && (flags & kAddRunLength) && !(flags & kAddAlpha);

  if (!source) {
    const int32_t n = AddBankEntry(context, kBankImages, kImageHeaderBytes, uint32_t(pixel_bytes + alpha_bytes),
                                   kBankZeroFill, nullptr);
    return n ? FinishImage(context, n, int32_t(w), int32_t(h), bank_mode, alpha_flag, points, transparent, flags) : 0;
  }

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
  entry->width = int32_t(w);
  entry->height = int32_t(h);
  entry->flags = alpha_flag;
  entry->transparent = transparent;
  if (alpha_bytes)
    std::memcpy(entry->Data() + pixel_bytes, prepared.bytes + source_bytes, size_t(alpha_bytes));
  korvex::SharedPalette* source_palette = context->palette;
  korvex::SharedPalette* made_palette = nullptr;
  const auto* log = static_cast<const platform::LOGPALETTE*>(palette_or_table);
  if (source_depth == 8 && bank_depth != 8 && log && log->palVersion == platform::kPaletteVersion &&
      log->palNumEntries == 256) {
    made_palette = palette_access::Create(log);
    if (made_palette) source_palette = made_palette;
  }
  int32_t drawn;
  {
    cImageSurface target(context, entry);
    cImageSurface from(context);
    from.SetFormat(source_depth, source_palette);
    from.AttachPixels(const_cast<uint8_t*>(prepared.bytes), int32_t(w), int32_t(h), source_rle);
    from.SetTransparentColor(transparent);
    drawn = from.Blit(&target, 0, 0, 0, 0, int32_t(w), int32_t(h), 0, 0, 0, 0);
    if (drawn && source_depth == 8 && bank_depth == 8 && palette_or_table)
      target.RemapPixels(static_cast<const uint8_t*>(palette_or_table));
  }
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
    if (compressed) image_flags = kImageRunLength;
  }
  return FinishImage(context, n, int32_t(w), int32_t(h), bank_mode, image_flags, points, transparent, flags);
}

int32_t DeleteImage(AppContext* context, int32_t number) {
  const int32_t refs = UnlockBankEntry(context, kBankImages, number);
  if (refs > 0) return refs;
  image_surfaces::FreeImageSurface(context, number);
  FreeImageMasks(context, number);
  return 0;
}

int32_t LockImage(AppContext* context, int32_t number) { return LockBankEntry(context, kBankImages, number); }

int32_t FreeImageMasks(AppContext* context, int32_t number) {
  if (GetBankEntry(context, kBankPlatformMasks, number)) UnlockBankEntry(context, kBankPlatformMasks, number);
  if (GetBankEntry(context, kBankMasks, number)) UnlockBankEntry(context, kBankMasks, number);
  return 0;
}

CollisionMask* CreateImageMask(AppContext* context, int32_t number, uint32_t flags) {
  ImageEntry* image = Image(context, number);
  if (!image) return nullptr;
  cImageSurface view(context, image);
  if (view.depth < 8) return nullptr;
  const int64_t size = view.CreateMask(nullptr, flags);
  if (size < kMaskHeaderBytes) return nullptr;
  const uint32_t data = uint32_t((size - kMaskHeaderBytes + 7) & ~int64_t(7));
  const int32_t table = flags & 1 ? kBankPlatformMasks : kBankMasks;
  if (!SetBankEntry(context, table, number, kMaskEntryHeaderBytes, data, kBankZeroFill, nullptr)) return nullptr;
  auto* mask = reinterpret_cast<CollisionMask*>(GetBankEntry(context, table, number) + 1);
  if (!view.CreateMask(mask, flags)) {
    UnlockBankEntry(context, table, number);
    return nullptr;
  }
  mask->hotX = image->hotX;
  mask->hotY = image->hotY;
  return mask;
}

CollisionMask* GetImageMask(AppContext* context, int32_t number, uint32_t flags) {
  BankEntry* stored = GetBankEntry(context, flags & 1 ? kBankPlatformMasks : kBankMasks, number);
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

uint32_t ExportImagePixels(AppContext* context, int32_t number, uint32_t depth_flags, void* out_bytes) {
  ImageEntry* e = Image(context, number);
  if (!e) return 0;
  cImageSurface view(context, e);
  if (view.depth < 8) return 0;
  cImageSurface* plain = &view;
  std::unique_ptr<cSurfaceImplementation, void (*)(cSurfaceImplementation*)> copy(nullptr,
                                                                                  [](cSurfaceImplementation* s) { s->Delete(); });
  if (view.HasCustomPixels()) {
    copy.reset(view.Create(view.width, view.height));
    if (!copy) return 0;
    view.Blit(copy.get(), 0, 0, 0, 0, view.width, view.height, 0, 0, 0, kBlitCopyAlpha);
    plain = static_cast<cImageSurface*>(copy.get());
  }
  auto* out = static_cast<uint8_t*>(out_bytes);
  if ((depth_flags & 7) == 0 || plain->alphaRow0) return out ? plain->CopyImageBytes(out) : plain->GetPackedImageSize();
  return out ? plain->PackImage(out, depth_flags) : plain->PackedImageSize(depth_flags);
}

int32_t IsImageTransparent(AppContext* context, int32_t number) {
  cSurfaceHandle handle;
  if (!image_surfaces::AttachImageToHandle(context, number, &handle, 0)) return 0;
  return handle.IsFullyTransparent();
}

}  // namespace korvex
