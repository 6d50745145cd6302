/*
 * Moves images between files and surfaces through a CImageFileSession, which finds the filter and
 * does the decoding or encoding. Imports open the session, let ReadInto re-create the surface
 * where size or depth differ, then read the pixels into its locked rows. Exports pick a depth the
 * filter supports and convert through a temporary surface when that differs from the surface's
 * own. Sequences keep the caller's session open between calls: a begin or import call opens it,
 * the next-image calls continue on it, and CloseImageSession ends it. The 8-bit path forms convert
 * the path and forward to the UTF-16 forms.
 */
#include "runtime/filters/ImageFiles.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/WideText.h"
#include "runtime/filters/CFilterImpl.h"
#include "runtime/filters/CFilterMgr.h"
#include "runtime/filters/CImageFileSession.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"

using platform::LOGPALETTE;

namespace image_files {

namespace {

// Locks the surface; its top row and the signed step to the next row. Filters
// take rows top first, so a bottom-up surface goes with a negative pitch.
uint8_t* LockRows(cSurfaceHandle* surface, int32_t* pitch) {
  // A null return means the lock was not obtained, so callers unlock only after a non-null result.
  uint8_t* buffer = surface->Lock();
  if (!buffer) return nullptr;
  const cSurfaceImplementation* rows = surface->implementation;
  // Lock's own pointer is not used for a bottom-up surface: row0 and the signed rowStep give the
  // filter the top row and the way down from it.
  if (rows->bottomUp && rows->row0) {
    *pitch = rows->rowStep;
    return rows->row0;
  }
  *pitch = surface->GetPitch();
  return buffer;
}

// Has its top byte set, so it equals no colour held in 24 bits.
constexpr uint32_t kNoTransparentColour = 0xFFFFFFFFu;

// A palette block as filters take it.
struct PaletteBlock {
  // Raw bytes because LOGPALETTE ends in a variable run of entries; the alignment makes the cast
  // in get() usable. SurfacePalette fills up to 256 entries, so the block must hold 4 + 4 * 256 =
  // 1028 bytes.
  alignas(LOGPALETTE) uint8_t bytes[kFilterPaletteBytes] = {};
  LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(bytes); }
};

// The palette of a surface of 8 bits or less; null when it has none.
LOGPALETTE* SurfacePalette(cSurfaceHandle* surface, PaletteBlock* block) {
  // The first call passes no buffer and only asks for the count. The cap at 256 keeps the second
  // call within the block.
  const int32_t count = std::min(surface->GetPaletteEntries(nullptr, 0, 256), 256);
  if (count <= 0) return nullptr;
  LOGPALETTE* palette = block->get();
  palette->palVersion = 0x300;
  // The result points into the caller's block, so the block has to outlive each use of the
  // palette.
  palette->palNumEntries = uint16_t(count);
  surface->GetPaletteEntries(palette->palPalEntry, 0, count);
  return palette;
}

// Starts from null, so the result stays null if the lookup sets nothing.
cSurfaceHandle* Prototype(int32_t depth, int32_t type, int32_t driver_kind) {
  cSurfaceHandle* prototype = nullptr;
  GetSurfacePrototype(&prototype, depth, type, driver_kind);
  return prototype;
}

bool Empty(const char16_t* path) { return !path || !*path; }

template <typename Call>
int32_t WithWidePath(const char* path, Call call) {
  // A null or empty path still reaches the call, as null, and the wide form's own check gives the
  // answer.
  if (!path || !*path) return call(static_cast<const char16_t*>(nullptr));
  char16_t* wide = korvex::AnsiToWide(path, -1);
  // A failed conversion returns 0 without running the call, so outputs the call would have reset
  // must be reset by the caller beforehand.
  if (!wide) return 0;
  const int32_t result = call(static_cast<const char16_t*>(wide));
  // Freed only after the call has returned, since the call works on this buffer; the result is
  // held meanwhile.
  korvex::FreeConvertedString(wide);
  return result;
}

// A session opened on a file; closed with the object.
struct OpenedFile {
  // Must stay declared before result: members are initialised in declaration order, and result
  // comes from opening this session.
  CImageFileSession session;
  int32_t result;
  OpenedFile(CImageFilterMgr* manager, const char16_t* path) : session(manager), result(session.OpenFileW(path)) {}
  ~OpenedFile() { session.Close(); }
};

// Re-creates the surface at a size or depth, keeping or dropping its
// transparent colour; false when the result is not valid.
bool Recreate(cSurfaceHandle* surface, int32_t width, int32_t height, cSurfaceHandle* prototype,
              uint32_t transparent, uint32_t flags) {
  // The transparent colour is passed in rather than read here, because the caller took it before
  // the surface was first re-created.
  surface->Create(width, height, prototype);
  if (!surface->IsValid()) return false;
  surface->SetTransparentColor(flags & kNoTransparency ? kNoTransparentColour : transparent);
  return true;
}

// Steps shared by the imports: fit the surface to the image, install the
// palette and read the image into it. 0, a session or filter code, or a
// library error code.
int32_t ReadInto(CImageFileSession& session, cSurfaceHandle* surface, uint32_t flags, bool through_memory) {
  const int32_t width = session.GetWidth();
  const int32_t height = session.GetHeight();
  const int32_t image_depth = session.GetDepth();
  // Read before any Create, so that Recreate can put it back afterwards.
  const uint32_t transparent = surface->GetTransparentColor();
  // Refused before the surface is touched, so an oversized or empty image leaves the old contents
  // in place.
  if (!ImageSizeAllowed(width, height)) return -1;

  // Image depths below 9 go to an 8-bit surface: a 4-bit image asks for an 8-bit prototype. This
  // step already uses the image's size, so the size check below then finds nothing to do.
  if (surface->GetDepth() != image_depth && !(flags & kKeepDepth)) {
    cSurfaceHandle* prototype =
        Prototype(image_depth < 9 ? 8 : image_depth, surface->GetKind(), surface->GetDriverKind());
    if (!prototype || !Recreate(surface, width, height, prototype, transparent, flags)) return korvex::ErrNoMemory;
  }
  if (surface->GetWidth() != width || surface->GetHeight() != height) {
    // Reached when only the size differs or the depth is to be kept. A small 4 by 4 surface made
    // from the current one carries its format into the re-creation, and is deleted whether or not
    // that worked.
    cSurfaceHandle* shape = NewSurface();
    if (!shape) return korvex::ErrNoMemory;
    shape->Create(4, 4, surface);
    const bool made = Recreate(surface, width, height, shape, transparent, flags);
    DeleteSurface(shape);
    if (!made) return korvex::ErrNoMemory;
  }

  // Display-driver surfaces are read through a memory surface.
  cSurfaceHandle* target = surface;
  // Asked after the re-creation above, so it describes the surface as it now stands.
  const int32_t kind = surface->GetKind();
  if (through_memory && (kind == 5 || kind == 6 || kind == 7)) {
    target = NewSurface();
    if (!target) return korvex::ErrNoMemory;
    // Same size and depth as the surface, so the final CopyTo changes neither.
    target->Create(width, height, Prototype(surface->GetDepth(), 0, 0));
    if (!target->IsValid()) {
      DeleteSurface(target);
      return korvex::ErrNoMemory;
    }
    target->SetTransparentColor(surface->GetTransparentColor());
  }

  PaletteBlock block;
  LOGPALETTE* read_palette = nullptr;
  // Deeper targets leave read_palette null. At 8 bits or less the filter gets the palette the
  // pixels will be shown with: the image's own, or the target's when the caller keeps it or the
  // image has none.
  if (target->GetDepth() <= 8) {
    if (!(flags & kKeepPalette) && session.GetPalette()) {
      // Both surfaces get the image's palette, so an index means the same colour before and after
      // the copy.
      if (surface != target) surface->SetPaletteEntries(session.GetPalette(), 0);
      target->SetPaletteEntries(session.GetPalette(), 0);
      read_palette = session.GetPalette();
    } else {
      read_palette = SurfacePalette(target, &block);
    }
  }

  // Stands as the failure answer when the lock fails and nothing is read.
  int32_t result = -1;
  int32_t pitch = 0;
  if (uint8_t* pixels = LockRows(target, &pitch)) {
    uint8_t* alpha = nullptr;
    int32_t alpha_pitch = 0;
    if (session.HasAlpha()) {
      // Made only for images with alpha; otherwise the filter gets a null alpha pointer and a
      // pitch of 0.
      alpha = target->CreateAlphaBuffer();
      alpha_pitch = target->GetAlphaPitch();
    }
    result = session.ReadImage(pixels, width, height, pitch, target->GetDepth(), read_palette, alpha,
                               alpha_pitch);
    target->Unlock();
  }
  // A failed read is not copied to the surface, and a failed copy turns a good read into -1. The
  // memory surface is deleted in each case.
  if (target != surface) {
    if (result == 0 && !target->CopyTo(surface)) result = -1;
    DeleteSurface(target);
  }
  return result;
}

}  // namespace

bool ImageSizeAllowed(int64_t width, int64_t height) {
  // The limit is 2^31 - 1 bytes at 4 bytes a pixel: 32768 by 16384 comes to exactly 2^31 and is
  // refused, 32767 by 16384 comes to 2147418112 and passes. The 64-bit type holds both products.
  return width >= 1 && height >= 1 && width * 4 * height <= (int64_t(1) << 31) - 1;
}

int32_t ImportImageFromFile(CImageFilterMgr* manager, CInputFile* file, cSurfaceHandle* surface, uint32_t* id_out,
                            uint32_t flags) {
  if (!file || !surface) return 0;
  CImageFileSession session(manager);
  // The file stays the caller's to delete. When it cannot be opened as an image, id_out is left as
  // it was.
  if (session.OpenInput(file) != 0) return 0;
  int32_t result = ReadInto(session, surface, flags, true);
  if (result == 0) {
    uint32_t colour = 0;
    // The transparent colour is the image's own if it names one, else the top-left pixel if asked
    // for, else what the surface already has. kNoTransparency overrides all three. The pixel can
    // be sampled only now, after the read.
    if (session.GetTransparentColor(&colour)) {
    } else if (flags & kTopLeftTransparent) {
      surface->GetPixelColor(0, 0, &colour);
    } else {
      colour = surface->GetTransparentColor();
    }
    surface->SetTransparentColor(flags & kNoTransparency ? kNoTransparentColour : colour);
  }
  // Depends on a filter having been found, not on the read having worked, so a caller can learn
  // the format of an image that failed to load.
  if (id_out && session.filter) *id_out = session.GetFilterID();
  session.Close();
  return result == 0;
}

int32_t ImportImageW(CImageFilterMgr* manager, const char16_t* path, cSurfaceHandle* surface, uint32_t* id_out,
                     uint32_t flags) {
  if (Empty(path) || !surface) return 0;
  CInputBufFile* file = CInputBufFile::New();
  if (!file) return 0;
  int32_t result = 0;
  // ImportImageFromFile closes its session before returning, so the file can be deleted straight
  // after.
  if (file->OpenW(path) == korvex::ErrNone) result = ImportImageFromFile(manager, file, surface, id_out, flags);
  delete file;
  return result;
}

int32_t ImportImageA(CImageFilterMgr* manager, const char* path, cSurfaceHandle* surface, uint32_t* id_out,
                     uint32_t flags) {
  return WithWidePath(path, [&](const char16_t* wide) { return ImportImageW(manager, wide, surface, id_out, flags); });
}

int32_t IsImageFileW(CImageFilterMgr* manager, const char16_t* path) {
  if (Empty(path)) return 0;
  // Opening is the whole test: no pixels are read, and the destructor closes the session on
  // return.
  OpenedFile opened(manager, path);
  return opened.result == 0;
}

int32_t IsImageFileA(CImageFilterMgr* manager, const char* path) {
  return WithWidePath(path, [&](const char16_t* wide) { return IsImageFileW(manager, wide); });
}

int32_t IsStillImageFileW(CImageFilterMgr* manager, const char16_t* path, int32_t* still) {
  // Cleared ahead of every check, so a failure reports 0 here as well. The return value says
  // whether the file opened as an image; still says whether it is a single picture.
  if (still) *still = 0;
  if (Empty(path)) return 0;
  OpenedFile opened(manager, path);
  if (opened.result != 0) return 0;
  if (still) *still = opened.session.IsAnimated() == 0;
  return 1;
}

int32_t IsStillImageFileA(CImageFilterMgr* manager, const char* path, int32_t* still) {
  // Repeated here because WithWidePath can return without reaching the wide form when the path
  // does not convert.
  if (still) *still = 0;
  return WithWidePath(path, [&](const char16_t* wide) { return IsStillImageFileW(manager, wide, still); });
}

int32_t GetImageFilePaletteW(CImageFilterMgr* manager, const char16_t* path, LOGPALETTE* out) {
  if (Empty(path) || !out) return 0;
  OpenedFile opened(manager, path);
  // Images deeper than 8 bits count as having no palette, and the caller's block is left
  // untouched.
  if (opened.result != 0 || opened.session.GetDepth() > 8) return 0;
  const LOGPALETTE* palette = opened.session.GetPalette();
  if (!palette) return 0;
  // Copied while the session is still open. A 16-entry palette takes 4 + 4 * 16 = 68 bytes, the
  // largest copy is 1028, and the caller's block must have that room.
  memcpy(out, palette, 4 + 4 * size_t(std::min<int32_t>(palette->palNumEntries, 256)));
  return 1;
}

int32_t GetImageFilePaletteA(CImageFilterMgr* manager, const char* path, LOGPALETTE* out) {
  return WithWidePath(path, [&](const char16_t* wide) { return GetImageFilePaletteW(manager, wide, out); });
}

int32_t ExportImageW(CImageFilterMgr* manager, const char16_t* path, cSurfaceHandle* surface, uint32_t id) {
  if (!surface || !surface->IsValid() || Empty(path)) return 0;
  CImageFileSession session(manager);
  // An id of 0 selects the default filter. A filter that can only read is turned down before any
  // conversion work.
  if (!session.SelectFilterByID(id ? id : kDefaultFilterId) || !session.CanSaveImage()) return 0;

  const int32_t depth = surface->GetDepth();
  // Preferred depth: 32 when there is alpha to keep, 8 for an 8-bit surface, 24 for the rest, so a
  // 16-bit surface and a 32-bit one without alpha both aim at 24.
  int32_t out_depth = surface->HasAlpha() ? 32 : depth == 8 ? 8 : 24;
  const uint32_t supported = session.GetSupportedDepths();
  if (!(supported & DepthFlag(out_depth))) {
    struct Fallback {
      int32_t from, first, second;
    };
    // Each row is a wanted depth and its two substitutes in order. A 16-bit surface wants 24; if
    // the filter supports only 8 and 32, the middle row picks 32.
    constexpr Fallback kFallbacks[] = {{8, 24, 32}, {24, 32, 8}, {32, 24, 8}};
    int32_t chosen = 0;
    for (const Fallback& f : kFallbacks) {
      if (f.from != out_depth) continue;
      if (supported & DepthFlag(f.first)) chosen = f.first;
      else if (supported & DepthFlag(f.second)) chosen = f.second;
    }
    // No supported depth among the three means no export.
    if (!chosen) return 0;
    out_depth = chosen;
  }

  cSurfaceHandle* saved = surface;
  cSurfaceHandle* temporary = nullptr;
  // The filter is given out_depth as the pixel format, so the rows must really be in that depth;
  // the copy below converts them and the caller's surface stays as it was.
  if (out_depth != depth) {
    temporary = NewSurface();
    if (!temporary) return 0;
    temporary->Create(surface->GetWidth(), surface->GetHeight(), Prototype(out_depth, 0, 0));
    if (!temporary->IsValid()) {
      DeleteSurface(temporary);
      return 0;
    }
    temporary->SetTransparentColor(surface->GetTransparentColor());
    surface->CopyTo(temporary);
    saved = temporary;
  }

  int32_t result = -1;
  int32_t pitch = 0;
  if (uint8_t* pixels = LockRows(saved, &pitch)) {
    uint32_t transparent = saved->GetTransparentColor();
    // The argument has two uses: with an alpha buffer it is that buffer and its pitch, without one
    // it points at the transparent colour and the pitch is 0. The local must therefore live until
    // the save returns.
    const void* alpha = &transparent;
    int32_t alpha_pitch = 0;
    if (saved->HasAlpha()) {
      alpha = saved->GetAlphaBuffer();
      alpha_pitch = saved->GetAlphaPitch();
    }
    PaletteBlock block;
    result = session.SaveImageFileW(path, pixels, saved->GetWidth(), saved->GetHeight(), out_depth,
                                    pitch, SurfacePalette(saved, &block), alpha, alpha_pitch);
    saved->Unlock();
  }
  if (temporary) DeleteSurface(temporary);
  return result == 0;
}

int32_t ExportImageA(CImageFilterMgr* manager, const char* path, cSurfaceHandle* surface, uint32_t id) {
  return WithWidePath(path, [&](const char16_t* wide) { return ExportImageW(manager, wide, surface, id); });
}

int32_t ImportImageToSessionW(uintptr_t, const char16_t* path, cSurfaceHandle* surface, CImageFileSession* session,
                              uint32_t flags) {
  if (Empty(path) || !surface || !session) return 0;
  if (session->OpenFileW(path) != 0) return 0;
  // Only the two keep flags pass through, so the transparency flags have no effect here and a
  // re-created surface keeps its colour. The surface is read directly, with no memory surface
  // between.
  const int32_t result = ReadInto(*session, surface, flags & (kKeepDepth | kKeepPalette), false);
  if (result != 0) {
    // Closed on failure only. After success the session stays open for ReadNextImage, and the
    // caller ends it with CloseImageSession.
    session->Close();
    return 0;
  }
  uint32_t colour = 0;
  // An image that names no transparent colour leaves the surface's own in force.
  if (session->GetTransparentColor(&colour)) surface->SetTransparentColor(colour);
  return 1;
}

int32_t ImportImageToSessionA(uintptr_t reserved, const char* path, cSurfaceHandle* surface,
                              CImageFileSession* session, uint32_t flags) {
  return WithWidePath(
      path, [&](const char16_t* wide) { return ImportImageToSessionW(reserved, wide, surface, session, flags); });
}

int32_t ReadNextImage(uintptr_t, cSurfaceHandle* surface, CImageFileSession* session) {
  if (!surface || !session) return 0;
  int32_t pitch = 0;
  // Works on the surface as the first import left it: nothing is resized or re-typed here, and the
  // current size and depth are passed to the filter.
  uint8_t* pixels = LockRows(surface, &pitch);
  if (!pixels) return 0;
  uint8_t* alpha = nullptr;
  int32_t alpha_pitch = 0;
  if (session->HasAlpha()) {
    alpha = surface->CreateAlphaBuffer();
    alpha_pitch = surface->GetAlphaPitch();
  }
  // No palette is passed, unlike the first image, which went through ReadInto.
  const int32_t result = session->ReadImage(pixels, surface->GetWidth(), surface->GetHeight(), pitch,
                                            surface->GetDepth(), nullptr, alpha, alpha_pitch);
  surface->Unlock();
  uint32_t colour = 0;
  if (session->GetTransparentColor(&colour)) surface->SetTransparentColor(colour);
  return result == 0;
}

void CloseImageSession(uintptr_t, CImageFileSession* session) {
  if (session) session->Close();
}

int32_t BeginImageSequenceW(uintptr_t, const char16_t* path, cSurfaceHandle* surface, CImageFileSession* session,
                            uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
  if (!session || !surface || !surface->IsValid() || Empty(path)) return 0;
  const int32_t width = surface->GetWidth(), height = surface->GetHeight(), depth = surface->GetDepth();
  // The surface's size and depth are fixed for the sequence here, before its first frame is saved.
  if (session->BeginSaveW(path, uintptr_t(width), uintptr_t(height), uintptr_t(depth), a, b, c, d, 0, 0) != 0)
    return 0;
  int32_t pitch = 0;
  uint8_t* pixels = LockRows(surface, &pitch);
  if (!pixels) return 0;
  PaletteBlock block;
  // The first frame carries the surface's palette; SaveNextImage passes null for the later ones.
  // The argument b takes the place that SaveNextImage fills with its own a.
  const int32_t result =
      session->SaveFrame(pixels, width, height, pitch, depth, SurfacePalette(surface, &block), 0, 0, b, 1);
  surface->Unlock();
  // A first frame that fails ends the sequence. On success the session stays open for
  // SaveNextImage.
  if (result != 0) {
    session->Close();
    return 0;
  }
  return 1;
}

int32_t BeginImageSequenceA(uintptr_t reserved, const char* path, cSurfaceHandle* surface,
                            CImageFileSession* session, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
  return WithWidePath(path, [&](const char16_t* wide) {
    return BeginImageSequenceW(reserved, wide, surface, session, a, b, c, d);
  });
}

int32_t SaveNextImage(uintptr_t, cSurfaceHandle* surface, CImageFileSession* session, uintptr_t a) {
  if (!surface || !session) return 0;
  int32_t pitch = 0;
  uint8_t* pixels = LockRows(surface, &pitch);
  if (!pixels) return 0;
  // Needs a session already begun by BeginImageSequenceW. A failed frame is reported but does not
  // close the session, which is left to the caller.
  const int32_t result = session->SaveFrame(pixels, surface->GetWidth(), surface->GetHeight(), pitch,
                                            surface->GetDepth(), nullptr, 0, 0, a, 1);
  surface->Unlock();
  return result == 0;
}

}  // namespace image_files
