/*
 * Presents images of the bank as surfaces and keeps driver copies of them in a cache. A
 * cImageSurface normally borrows the pixel and alpha bytes of its ImageEntry, so it is usable only
 * while those stay in place; Create makes surfaces that own their memory. AttachImageToHandle
 * gives a handle such a view, a decoded copy or a driver surface. GetImageSurface finds or builds
 * the driver copy in table 4 and stamps its time of use, by which PurgeImageSurfaceCache later
 * decides what to free.
 */
#include "runtime/surface/ImageSurface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/clock/Clock.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceMemory.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

constexpr uint32_t kPurgeIntervalMs = 1000;
constexpr uint32_t kUnusedLimitMs = 10000;
constexpr uint32_t kBlitCopyAlpha = 2;
constexpr uint16_t kModeDriverModule = 0x10;
constexpr uint16_t kModeOlderDriver = 0x80;

// Table 4 entry: the common words, then the driver copy and its last use.
// The 24-byte entry of 32-bit builds widens here to hold a pointer.
struct CachedSurfaceEntry {
  BankEntry common;
  cSurfaceImplementation* surface;  // deleted through its Delete
  uint32_t lastUseMs;               // timeGetTime of the last lookup
  uint32_t reserved;
};
static_assert(sizeof(CachedSurfaceEntry) == 32 && offsetof(CachedSurfaceEntry, surface) == sizeof(BankEntry));

// One value for the whole library, as the refresh of every context shares it.
uint32_t last_purge_ms = 0;
// Lets the first purge run at once, even when the clock is still within a second of the initial 0.
bool purged_once = false;

CachedSurfaceEntry* CacheEntry(AppContext* context, int32_t number) {
  return reinterpret_cast<CachedSurfaceEntry*>(korvex::GetBankEntry(context, korvex::kBankCachedSurfaces, number));
}

ImageEntry* Image(AppContext* context, int32_t number) {
  return reinterpret_cast<ImageEntry*>(korvex::GetBankEntry(context, korvex::kBankImages, number));
}

}  // namespace

cImageSurface::cImageSurface(AppContext* context) {
  flags = 0;
  const int32_t d = korvex::ModeDepth(korvex::ContextMode(context));
  // A mode whose depth is below 8 or has no depth class gives depth 0, and AttachPixels,
  // AttachImage and Create then refuse to work.
  SetFormat(DepthClassOf(d) >= 0 && d >= 8 ? d : 0, context ? context->palette : nullptr);
}

cImageSurface::cImageSurface(AppContext* context, ImageEntry* entry) : cImageSurface(context) {
  AttachImage(entry);
}

cImageSurface::~cImageSurface() {
  // Borrowed pixels are left alone; Create is where ownsPixels gets set.
  if (ownsPixels) surface_memory::Free(buffer);
  buffer = row0 = nullptr;
}

void cImageSurface::SetFormat(int32_t new_depth, korvex::SharedPalette* new_palette) {
  // The old palette is released only after the new one has gained its reference. Passing in the
  // palette already held would otherwise drop its last reference before it is taken again.
  korvex::SharedPalette* old = palette;
  palette = nullptr;
  if (new_depth >= 8) {
    SetDepth(new_depth);
  } else {
    depth = new_depth;  // 1- and 4-bit banks: no surface depth, no routines
    // Rounds up to whole bytes: depths 1 and 4 give 1, and depth 0 gives 0.
    bytesPerPixel = (new_depth + 7) / 8;
  }
  // Above 8 bits no palette is kept, even when one is passed.
  if (new_depth <= 8 && new_palette) {
    palette_access::AddRef(new_palette);
    palette = new_palette;
  }
  palette_access::Release(old);
  bottomUp = 0;
}

void cImageSurface::AttachPixels(uint8_t* data, int32_t new_width, int32_t new_height, bool run_length) {
  // SetFormat must have run first, because the pitch and the raster routines follow from the
  // depth.
  if (depth < 8) return;
  width = new_width;
  height = new_height;
  pitch = rowStep = int32_t(korvex::ImageRowBytes(width, depth));
  buffer = row0 = data;
  ResetClipRect();
  alphaBuffer = alphaRow0 = nullptr;
  alphaPitch = alphaRowStep = 0;
  flags = 0;
  // Run-length data has no fixed pixel positions, so it needs routines of its own for the same
  // depth.
  rasterRow = run_length ? &RleRasterRowOf(depthClass) : &RasterRowOf(depthClass);
}

void cImageSurface::AttachImage(ImageEntry* entry) {
  if (!entry || depth < 8) return;
  // This comes first because AttachPixels clears the alpha fields that are filled in below.
  AttachPixels(entry->Data(), entry->width, entry->height, entry->flags & korvex::kImageRunLength);
  if (entry->flags & korvex::kImageHasAlpha) {
    // The alpha plane lies at the end of the data and is found by counting back from there, so the
    // length of the pixel part does not matter. If it would be larger than the data, the image is
    // shown without alpha. Alpha rows are padded to 4 bytes: a width of 10 takes 12.
    const int64_t alpha = korvex::ImageAlphaBytes(width, height);
    if (alpha <= int64_t(entry->common.data_bytes)) {
      alphaBuffer = alphaRow0 = entry->Data() + entry->common.data_bytes - alpha;
      alphaPitch = alphaRowStep = int32_t((int64_t(width) + 3) & ~int64_t(3));
    }
  }
  if (depth != 8 || palette) SetTransparentColor(entry->transparent);
}

int32_t cImageSurface::HasCustomPixels() { return rasterRow != &RasterRowOf(depthClass) ? 1 : 0; }

cSurfaceImplementation* cImageSurface::Create(int32_t new_width, int32_t new_height) {
  if (new_width < 0 || new_height < 0 || depth < 8) return nullptr;
  const int64_t bits = depth == 15 ? 16 : depth;
  // Rows are padded to 32 bits, and depth 15 occupies 16 bits per pixel. Three pixels at 24 bits
  // are 72 bits, which gives a pitch of 12 bytes.
  const int64_t new_pitch = (int64_t(new_width) * bits + 31) / 32 * 4;
  const int64_t bytes = surface_memory::BlockBytes(new_pitch, new_height, 0);
  if (bytes < 0) return nullptr;
  auto* made = new (std::nothrow) cImageSurface(nullptr);
  if (!made) return nullptr;
  // The lines after InitLike set a plain top-down layout whatever this surface uses. A run-length
  // source must not pass on its raster routines, since the new buffer holds ordinary pixels.
  made->InitLike(this, new_width, new_height, int32_t(new_pitch));
  made->rasterRow = &RasterRowOf(depthClass);
  made->bottomUp = 0;
  made->rowStep = int32_t(new_pitch);
  made->flags = 0;
  // A surface of size 0 still gets one byte, so a null buffer always means that the allocation
  // failed.
  made->buffer = made->row0 = surface_memory::Allocate(bytes > 0 ? bytes : 1, false);
  if (!made->buffer) {
    made->Delete();
    return nullptr;
  }
  made->ownsPixels = 1;
  return made;
}

// The size before run packing: pixels in the bank's row layout, then the alpha plane if there is
// one. CopyImageBytes must write exactly this many bytes.
uint32_t cImageSurface::GetPackedImageSize() {
  int64_t bytes = korvex::ImagePixelBytes(width, height, depth);
  if (alphaRow0) bytes += korvex::ImageAlphaBytes(width, height);
  return uint32_t(bytes);
}

uint32_t cImageSurface::CopyImageBytes(uint8_t* out) {
  if (!out || !buffer) return 0;
  const int64_t pixels = korvex::ImagePixelBytes(width, height, depth);
  const int64_t row = korvex::ImageRowBytes(width, depth);
  // Rows one after another in the bank layout, whatever this surface's pitch.
  // (A plain copy's rows may be shorter than the bank's padded ones.)
  const int64_t copied = std::min<int64_t>(row, pitch);
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(out + int64_t(y) * row, PixelAt(0, y), size_t(copied));
    std::memset(out + int64_t(y) * row + copied, 0, size_t(row - copied));
  }
  if (!alphaRow0) return uint32_t(pixels);
  const int32_t alpha_row = int32_t((int64_t(width) + 3) & ~int64_t(3));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(out + pixels + int64_t(y) * alpha_row, AlphaAt(0, y), size_t(alpha_row));
  return GetPackedImageSize();
}

namespace {
// Pixel and alpha bytes as one block for the packer; null when out of memory.
uint8_t* ImageBytes(cImageSurface* s, uint32_t* size) {
  *size = s->GetPackedImageSize();
  uint8_t* block = surface_memory::Allocate(*size > 0 ? *size : 1, false);
  // A different count means that the copy was refused or incomplete, so the block is dropped. On
  // success the caller has to free it.
  if (block && s->CopyImageBytes(block) != *size) {
    surface_memory::Free(block);
    return nullptr;
  }
  return block;
}
}  // namespace

// Packs a temporary flat copy, because the surface's own rows may have another pitch.
// PackedImageSize measures the same block, so calling it with the same depth_flags tells how much
// room out needs.
uint32_t cImageSurface::PackImage(uint8_t* out, uint32_t depth_flags) {
  if (!out || !buffer) return 0;
  uint32_t size = 0;
  uint8_t* block = ImageBytes(this, &size);
  if (!block) return 0;
  const uint32_t written = korvex::PackRuns(out, block, size, depth_flags);
  surface_memory::Free(block);
  return written;
}

uint32_t cImageSurface::PackedImageSize(uint32_t depth_flags) {
  if (!buffer) return 0;
  uint32_t size = 0;
  uint8_t* block = ImageBytes(this, &size);
  if (!block) return 0;
  const uint32_t packed = korvex::PackedRunsSize(block, size, depth_flags);
  surface_memory::Free(block);
  return packed;
}

void cImageSurface::MeasureRle(uint32_t* header_out) {
  // Without pixels or an output pointer nothing happens, and header_out keeps its old content.
  if (header_out && buffer) rasterRow->RleSize(header_out, buffer, width, height, pitch, transparentNative);
}

void cImageSurface::EncodeRle(uint8_t* block) {
  if (block && buffer) rasterRow->RleCompress(block, buffer, width, height, pitch, transparentNative);
}

namespace image_surfaces {

namespace {

// The pointer must have been stored as a cSurfaceImplementation*, as it is in CachedSurfaceEntry,
// for this cast from void* to be valid.
void DeleteCachedSurface(void* surface) { static_cast<cSurfaceImplementation*>(surface)->Delete(); }

// The driver copy made from image n and recorded in table 4; null on failure.
cSurfaceImplementation* MakeCachedSurface(AppContext* context, int32_t number) {
  ImageEntry* entry = Image(context, number);
  if (!entry) return nullptr;
  // A view on the stack is enough: it only lends the image's pixels to CopyFromSurface below.
  cImageSurface view(context, entry);
  const int32_t module =
      context->mode_word & kModeOlderDriver ? surface_prototypes::kDirect3D8 : surface_prototypes::kDirect3D9;
  // The driver has to be loaded before its prototype can be asked for.
  surface_prototypes::LoadDisplayDriver(module);
  cSurfaceHandle* prototype = surface_prototypes::DriverPrototype(module, 4);
  if (!prototype || !prototype->IsValid()) return nullptr;
  cSurfaceImplementation* made = prototype->implementation->Create(view.width, view.height);
  if (!made) return nullptr;
  // The table entry is created only after the pixels have been copied, so a failed copy leaves no
  // entry behind. If either step fails, the new surface is deleted here, as nothing else holds it
  // yet.
  if (!made->CopyFromSurface(&view) ||
      !korvex::SetBankEntry(context, korvex::kBankCachedSurfaces, number, sizeof(CachedSurfaceEntry), 0,
                            korvex::kBankZeroFill, nullptr)) {
    made->Delete();
    return nullptr;
  }
  korvex::SetCachedSurfaceRelease(DeleteCachedSurface);
  // The entry is zero-filled until these lines complete it; from then on the table holds the
  // surface.
  CachedSurfaceEntry* cached = CacheEntry(context, number);
  cached->common.refs = 1;
  cached->surface = made;
  cached->lastUseMs = platform::timeGetTime();
  return made;
}

}  // namespace

cSurfaceImplementation* GetImageSurface(AppContext* context, int32_t number) {
  if (!context) return nullptr;
  if (CachedSurfaceEntry* cached = CacheEntry(context, number)) {
    // Each lookup renews the time and so postpones the purge. The result still belongs to the
    // cache, and the caller must not delete it.
    if (cached->surface) cached->lastUseMs = platform::timeGetTime();
    return cached->surface;
  }
  return MakeCachedSurface(context, number);
}

int32_t AttachImageToHandle(AppContext* context, int32_t number, cSurfaceHandle* handle, int32_t kind) {
  if (!context || !handle) return 0;
  if (kind == 2 && (context->mode_word & kModeDriverModule)) {
    cSurfaceImplementation* cached = GetImageSurface(context, number);
    if (cached) {
      // The handle gets a new surface made by the cached one, which itself stays in the table.
      // Without a cached copy the code goes on to the plain view below; if Create fails, the call
      // fails.
      cSurfaceImplementation* made = cached->Create(cached->width, cached->height);
      if (!made) return 0;
      SetSurfacePrototype(handle, made);
      return 1;
    }
  }
  ImageEntry* entry = Image(context, number);
  if (!entry) return 0;
  auto* view = new (std::nothrow) cImageSurface(context, entry);
  if (!view) return 0;
  // Kind 1 gets ordinary pixels: the run-length view is drawn into a plain copy that owns its
  // memory. The view is deleted before the check for failure, so it goes in both cases.
  if ((entry->flags & korvex::kImageRunLength) && kind == 1) {
    cSurfaceImplementation* copy = view->Create(view->width, view->height);
    if (copy) view->Blit(copy, 0, 0, 0, 0, view->width, view->height, 0, 0, 0, kBlitCopyAlpha);
    view->Delete();
    if (!copy) return 0;
    SetSurfacePrototype(handle, copy);
    return 1;
  }
  SetSurfacePrototype(handle, view);
  return 1;
}

void ReleaseImageHandle(cSurfaceHandle* handle) {
  if (handle) handle->Delete();
}

int32_t FreeImageSurface(AppContext* context, int32_t number) {
  CachedSurfaceEntry* cached = CacheEntry(context, number);
  if (!cached) return 0;
  if (cached->surface) cached->surface->Delete();
  // Cleared before the unlock, so that the entry no longer leads to the deleted surface. Setting
  // refs to 1 leaves a single reference for UnlockBankEntry to give back, whatever the count was.
  cached->surface = nullptr;
  cached->common.refs = 1;
  korvex::UnlockBankEntry(context, korvex::kBankCachedSurfaces, number);
  return 1;
}

void PurgeImageSurfaceCache(AppContext* context) {
  if (!context) return;
  const uint32_t now = platform::timeGetTime();
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
  // 0x00000100 is 512 ms.
  if (purged_once && now - last_purge_ms < kPurgeIntervalMs) return;
  purged_once = true;
  last_purge_ms = now;
  const uint32_t count = korvex::GetBankCount(context, korvex::kBankCachedSurfaces);
  for (uint32_t n = 1; n <= count; ++n) {
    CachedSurfaceEntry* cached = CacheEntry(context, int32_t(n));
    // Entries are looked up without renewing their time. One last used exactly 10000 ms ago stays;
    // at 10001 ms it is freed.
    if (!cached || !cached->surface || now - cached->lastUseMs <= kUnusedLimitMs) continue;
    FreeImageSurface(context, int32_t(n));
  }
}

}  // namespace image_surfaces
