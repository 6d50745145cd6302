// Bitmaps through the facade: packed DIBs in memory, bitmap resources and BMP
// files through the C file API, both ways.
#include "runtime/surface/BitmapFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files/FileMove.h"
#include "platform/files/Files.h"
#include "platform/modules/BitmapResources.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/surface/DIBSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceMemory.h"
#include "runtime/surface/SurfacePrototypes.h"

using korvex::ErrCannotCreate;
using korvex::ErrCannotOpen;
using korvex::ErrLockFailed;
using korvex::ErrNoMemory;
using korvex::ErrPaletteDepth;

namespace {

using surface_memory::Block;
using surface_memory::NewBlock;

constexpr uint32_t kInfoBytes = 40;
// The file header that precedes the packed DIB in a BMP file; its size is also the pixel offset's
// starting point in WriteBMP.
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kMaskBytes = 12;
constexpr uint16_t kFileType = 0x4D42;  // "BM"
// LoadDIB keeps the surface's palette and remaps the pixels to it. This bit wins over
// kLoadBitmapPalette, because that one is tested only when this one is clear.
constexpr uint32_t kLoadKeepPalette = 1;
constexpr uint32_t kLoadBitmapPalette = 4;
// SaveDIB stops after the header and its colour table or masks, so the caller's buffer needs room
// for those only.
constexpr uint32_t kSaveHeaderOnly = 1;
constexpr uint32_t kSaveAlpha = 2;
constexpr uint32_t kBlitCopyAlpha = 2;
constexpr int32_t kFirstLowColour = 10;  // 1- and 4-bit colours go from entry 10 on

// Bytes from the file's position to its end; -1 when the handle cannot tell
// (a pipe), whose reads then find the end themselves.
int64_t BytesLeft(platform::HANDLE file) {
  platform::LONG here_high = 0;
  // Moving by 0 from the current position reports the position without changing it, so the
  // caller's next read goes on where it was.
  const platform::DWORD here = platform::SetFilePointer(file, 0, &here_high, platform::FILE_CURRENT);
  // The error value is also a valid low half of a 64-bit position, so only a nonzero last error
  // marks a real failure. The size below is tested the same way.
  if (here == platform::INVALID_SET_FILE_POINTER && platform::GetLastError() != 0) return -1;
  platform::DWORD size_high = 0;
  const platform::DWORD size = platform::GetFileSize(file, &size_high);
  if (size == platform::INVALID_FILE_SIZE && platform::GetLastError() != 0) return -1;
  const int64_t position = int64_t(uint64_t(uint32_t(here_high)) << 32 | here);
  // A position past the end counts as 0 bytes left, which keeps negative results for the unknown
  // case.
  return std::max<int64_t>(int64_t(uint64_t(size_high) << 32 | size) - position, 0);
}

// Copying bytes avoids a misaligned store: WriteBMP puts 32-bit fields at offsets 2 and 10 of its
// header.
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// Header plus colour table or masks: 40 + 1024 = 1064 bytes for 8 bits, 52 for 16 bits with its
// three masks, 40 for 15, 24 and 32 bits. SaveDIB writes this same layout, so the two must change
// together.
uint32_t GetDIBHeaderSize(int32_t bits) {
  if (bits >= 0 && bits <= 8) return kInfoBytes + 4u * (1u << bits);
  return bits == 16 ? kInfoBytes + kMaskBytes : kInfoBytes;
}

// Rows are padded to whole 32-bit units. Five pixels at 24 bits are 120 bits; (120 + 31) >> 3 is
// 18, and clearing the low two bits gives 16 bytes for the 15 used.
uint32_t GetDIBRowBytes(int32_t width, int32_t bits) {
  const int64_t b = bits == 15 ? 16 : bits;
  return uint32_t(((int64_t(width) * b + 31) >> 3) & ~int64_t(3));
}

uint32_t GetDIBSize(int32_t width, int32_t height, int32_t bits) {
  return uint32_t(GetDIBHeaderSize(bits) + int64_t(GetDIBRowBytes(width, bits)) * height);
}

// Finds the pixels behind a 40-byte header, where a biClrUsed of 0 stands for the full table of 1
// << bits entries. An 8-bit DIB with 16 colours used has its pixels at 40 + 64 = 104.
uint8_t* GetDIBBits(platform::BITMAPINFO* info) {
  if (!info) return nullptr;
  const platform::BITMAPINFOHEADER& h = info->bmiHeader;
  int64_t table = 0;
  if (h.biBitCount <= 8) table = int64_t(h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) * 4;
  else if (h.biCompression == platform::BI_BITFIELDS) table = kMaskBytes;
  return reinterpret_cast<uint8_t*>(info) + kInfoBytes + table;
}

namespace dib_layout {

// Checks a header and works out the sizes that follow from it. The unsupported cases are tested
// before the malformed ones, so a header that is both reports kUnsupported, for which the loaders
// set another error. out is written only with kOk.
Verdict Describe(const platform::BITMAPINFOHEADER& h, bool from_file, Layout* out) {
  const int32_t bits = h.biBitCount;
  if (h.biCompression != platform::BI_RGB && h.biCompression != platform::BI_BITFIELDS) return Verdict::kUnsupported;
  // A bit count of 0 passes here and is caught below as kBad; 2, 3, 5, 6 and 7 end here.
  if (bits > 0 && bits < 8 && bits != 1 && bits != 4) return Verdict::kUnsupported;
  // INT_MIN is refused because its negation, needed for the row count of a top-down bitmap, does
  // not fit 32 bits.
  if (h.biSize != kInfoBytes || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT_MIN)
    return Verdict::kBad;
  // A negative height means rows stored top-down; that is accepted from memory and resources but
  // not from files.
  if (from_file && h.biHeight < 0) return Verdict::kBad;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return Verdict::kBad;
  if (h.biCompression == platform::BI_BITFIELDS && bits != 16 && bits != 32) return Verdict::kBad;
  Layout l;
  l.bits = bits;
  if (bits <= 8) {
    // More colours than the bit count can index would also misplace the pixels, which start right
    // behind the table.
    if (h.biClrUsed > (1u << bits)) return Verdict::kBad;
    l.colours = h.biClrUsed ? h.biClrUsed : 1u << bits;
    l.tableBytes = int64_t(l.colours) * 4;
  } else if (h.biCompression == platform::BI_BITFIELDS) {
    l.tableBytes = kMaskBytes;
  }
  // The same rounding as GetDIBRowBytes, but kept in 64 bits so that a huge width cannot wrap
  // before the cap is tested.
  l.rowBytes = ((int64_t(h.biWidth) * bits + 31) >> 3) & ~int64_t(3);
  l.rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  // Each factor under the cap first, so the product cannot overflow.
  if (l.rowBytes >= surface_memory::kMaxBlockBytes || l.rows >= surface_memory::kMaxBlockBytes) return Verdict::kBad;
  l.packedBytes = kInfoBytes + l.tableBytes + l.rowBytes * l.rows;
  if (l.packedBytes >= surface_memory::kMaxBlockBytes) return Verdict::kBad;
  *out = l;
  return Verdict::kOk;
}

}  // namespace dib_layout

namespace {

// A 1- or 4-bit bitmap as an 8-bit packed DIB: the 256-entry table is the
// surface's palette (or the default one) with the bitmap's own colours from
// entry 10; 4-bit values v become v + 10 (0 stays 0), 1-bit values 10 and 11.
Block WidenLowBits(const platform::BITMAPINFO* info, const uint8_t* bits, const dib_layout::Layout& l,
                   cSurfaceImplementation* surface) {
  const int64_t row8 = (int64_t(info->bmiHeader.biWidth) + 3) & ~int64_t(3);
  Block block = NewBlock(kInfoBytes + 1024 + row8 * l.rows, true);
  if (!block) return nullptr;
  platform::BITMAPINFOHEADER h = info->bmiHeader;
  h.biBitCount = 8;
  // These fields described the narrow bitmap. A biClrUsed of 0 now declares the full 256-entry
  // table, while the height keeps its sign and with it the row order.
  h.biSizeImage = h.biClrUsed = h.biClrImportant = 0;
  std::memcpy(block.get(), &h, kInfoBytes);
  auto* quads = reinterpret_cast<platform::RGBQUAD*>(block.get() + kInfoBytes);
  platform::PALETTEENTRY entries[256] = {};
  // Starting from the surface's own palette leaves the entries outside the bitmap's colours as
  // they were there.
  if (surface->depth == 8 && surface->palette)
    surface->GetPaletteEntries(entries, 0, 256);
  else
    korvex::CopyPaletteEntries(korvex::GetModePalettePtr(nullptr, 3), entries, 0, 256);
  korvex::PaletteEntriesToRgbQuads(quads, entries, 256);
  std::memcpy(quads + kFirstLowColour, info->bmiColors, l.colours * 4);  // only the declared colours
  uint8_t* out = block.get() + kInfoBytes + 1024;
  const int64_t width = info->bmiHeader.biWidth;
  for (int64_t y = 0; y < l.rows; ++y) {
    const uint8_t* row = bits + y * l.rowBytes;
    uint8_t* dst = out + y * row8;
    for (int64_t x = 0; x < width; ++x) {
      if (l.bits == 4) {
        // The left pixel of a pair is in the high half of the byte. From 0x3A the even pixel reads
        // 3 and becomes 13, the odd one reads 10 and becomes 20.
        const uint8_t v = x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        dst[x] = v ? uint8_t(v + kFirstLowColour) : 0;
      } else {
        // The leftmost pixel is the top bit, so a byte 0xA0 starts 11, 10, 11, 10. Unlike 4-bit
        // values, a 0 here does move to entry 10.
        dst[x] = uint8_t(kFirstLowColour + (row[x >> 3] >> (7 - (x & 7)) & 1));
      }
    }
  }
  return block;
}

// An 8-bit packed DIB as a 24-bit one through its own colour table (indexes
// past the table read black), for surfaces deeper than 8 bits: shared
// palettes would turn black entries into (8, 0, 0).
Block ExpandThroughTable(const platform::BITMAPINFO* info, const uint8_t* bits, uint32_t colours) {
  const int64_t width = info->bmiHeader.biWidth;
  const int64_t rows = info->bmiHeader.biHeight < 0 ? -int64_t(info->bmiHeader.biHeight) : info->bmiHeader.biHeight;
  // Both row sizes are padded to 4 bytes: at width 5 a source row takes 8 bytes and a 24-bit row
  // takes 16.
  const int64_t row8 = (width + 3) & ~int64_t(3), row24 = (width * 24 + 31) / 32 * 4;
  Block block = NewBlock(kInfoBytes + row24 * rows, true);
  if (!block) return nullptr;
  platform::BITMAPINFOHEADER h = info->bmiHeader;
  h.biBitCount = 24;
  h.biSizeImage = h.biClrUsed = h.biClrImportant = 0;
  std::memcpy(block.get(), &h, kInfoBytes);
  const auto* table = reinterpret_cast<const uint8_t*>(info->bmiColors);
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* src = bits + y * row8;
    uint8_t* dst = block.get() + kInfoBytes + y * row24;
    for (int64_t x = 0; x < width; ++x, dst += 3)
      if (src[x] < colours) std::memcpy(dst, table + 4 * src[x], 3);
  }
  return block;
}

}  // namespace

// Brings the bitmap to a form the surface can take (1 and 4 bits widened to 8, indexed pixels
// expanded to 24 bits for deeper surfaces), settles the palette, then blits it in, replacing the
// implementation when the size differs. Returns 1, or 0 with lastError set.
int32_t cSurfaceHandle::LoadDIB(const platform::BITMAPINFO* info, const uint8_t* bits, uint32_t flags) {
  if (!info) {
    lastError = ErrLockFailed;
    return 0;
  }
  dib_layout::Layout l;
  const dib_layout::Verdict verdict = dib_layout::Describe(info->bmiHeader, false, &l);
  if (implementation->IsWindowDC() || verdict == dib_layout::Verdict::kUnsupported) {
    lastError = ErrPaletteDepth;
    return 0;
  }
  if (verdict != dib_layout::Verdict::kOk) {
    lastError = ErrLockFailed;
    return 0;
  }
  // Null bits mean a packed DIB, whose pixels directly follow the table or masks.
  if (!bits) bits = reinterpret_cast<const uint8_t*>(info) + kInfoBytes + l.tableBytes;
  // The widened and expanded blocks must outlive the blit, since info and bits are pointed into
  // them; that is why they are declared at function level.
  Block widened;
  if (l.bits < 8) {
    widened = WidenLowBits(info, bits, l, implementation);
    if (!widened) {
      lastError = ErrNoMemory;
      return 0;
    }
    info = reinterpret_cast<const platform::BITMAPINFO*>(widened.get());
    bits = widened.get() + kInfoBytes + 1024;
    // Only the colour count is brought up to date. l.bits stays below 8, so the expansion test
    // below still holds, and the row size in l no longer matches the pixels.
    l.colours = 256;
  }
  Block expanded;
  if (l.bits <= 8 && implementation->depth > 8) {
    expanded = ExpandThroughTable(info, bits, l.colours);
    if (!expanded) {
      lastError = ErrNoMemory;
      return 0;
    }
    info = reinterpret_cast<const platform::BITMAPINFO*>(expanded.get());
    bits = expanded.get() + kInfoBytes;
  }
  cDIBSurface dib(info, const_cast<uint8_t*>(bits), 1);
  if (dib.depth == 0) {
    lastError = ErrLockFailed;
    return 0;
  }
  // Palettes matter only when both sides hold indexes; an expanded bitmap has depth 24 and skips
  // all palette work.
  const bool indexed = implementation->depth <= 8 && dib.depth <= 8;
  bool remap = flags & kLoadKeepPalette;
  if (indexed && !remap) {
    if (flags & kLoadBitmapPalette) {
      implementation->SetPalette(dib.palette, 0);
    } else {
      // With neither palette flag the surface gets the shared palette found for the bitmap's one.
      // Pixels need remapping only if that is a different object; after the release the pointer is
      // just compared, not read through.
      korvex::SharedPalette* shared = korvex::GetIdentitySharedPalette(dib.palette, nullptr);
      implementation->SetPalette(shared, 0);
      palette_access::Release(shared);
      remap = shared != dib.palette;
    }
  }
  cSurfaceImplementation* target = implementation;
  // A bitmap of another size goes into a new implementation, and the handle is switched to it only
  // after the blit. A failed Create thus leaves the old pixels in place.
  if (dib.width != implementation->width || dib.height != implementation->height) {
    target = implementation->Create(dib.width, dib.height);
    if (!target) {
      lastError = ErrNoMemory;
      return 0;
    }
  }
  // The plane has to exist before the blit, which is asked to copy alpha into it.
  if (dib.alphaRow0 && !target->alphaRow0 && target->depth > 8) target->CreateAlphaBuffer();
  dib.Blit(target, 0, 0, 0, 0, dib.width, dib.height, 0, 0, 0, kBlitCopyAlpha);
  // This works on the pixels already in the target, so it must follow the blit; it is given the
  // bitmap's palette because the indexes came from there.
  if (indexed && remap) target->RemapToPalette(dib.palette);
  if (target != implementation) SetSurfacePrototype(this, target);
  // Without this, a surface reused at the same size would keep the alpha plane of its former
  // picture.
  if (!dib.alphaRow0) implementation->FreeAlphaBuffer();
  return 1;
}

// Accepts a BMP file or a bare packed DIB, as SaveBMPToHandle writes it, from the current
// position. The first 14 bytes decide which: "BM" is a file header, while a first byte of 40 is
// the start of the info header itself.
int32_t cSurfaceHandle::LoadBMPFromHandle(platform::HANDLE file, uint32_t, uint32_t flags) {
  uint8_t head[kFileHeaderBytes + kInfoBytes];
  uint32_t result = korvex::FileRead(file, head, kFileHeaderBytes);
  lastError = result;
  if (result) return 0;
  uint8_t* info_bytes = head;
  uint16_t type;
  std::memcpy(&type, head, 2);
  if (type == kFileType) {
    result = korvex::FileRead(file, head + kFileHeaderBytes, kInfoBytes);
    info_bytes = head + kFileHeaderBytes;
  } else if (head[0] == kInfoBytes) {
    // The 14 bytes read already belong to the info header, so only its other 26 are fetched,
    // landing right behind them in head.
    result = korvex::FileRead(file, head + kFileHeaderBytes, kInfoBytes - kFileHeaderBytes);
  } else {
    lastError = ErrLockFailed;
    return 0;
  }
  lastError = result;
  if (result) return 0;
  platform::BITMAPINFOHEADER header;
  // Behind a file header the info header sits at offset 14, so it is copied out to an aligned
  // variable before its fields are read.
  std::memcpy(&header, info_bytes, kInfoBytes);
  dib_layout::Layout l;
  const dib_layout::Verdict verdict = dib_layout::Describe(header, true, &l);
  if (verdict == dib_layout::Verdict::kUnsupported) {
    lastError = ErrPaletteDepth;
    return 0;
  }
  // A header may declare far more pixels than the file holds: a short file
  // is refused before its block is allocated.
  const int64_t body = l.packedBytes - kInfoBytes;
  const int64_t left = BytesLeft(file);
  // An unknown length (-1) passes, and the read below then reports a short stream. body is
  // meaningful only with a kOk verdict, which is tested first.
  const bool fits = verdict == dib_layout::Verdict::kOk && (left < 0 || body <= left);
  Block block = fits ? NewBlock(l.packedBytes, false) : nullptr;
  if (!block || korvex::FileRead(file, block.get() + kInfoBytes, uint32_t(body)) != 0) {
    lastError = ErrLockFailed;
    return 0;
  }
  // The header was already consumed from the file, so it is put in front of the table and pixels
  // to make the block a packed DIB again.
  std::memcpy(block.get(), &header, kInfoBytes);
  return LoadDIB(reinterpret_cast<const platform::BITMAPINFO*>(block.get()), nullptr, flags);
}

namespace {

template <typename Char, typename Open>
int32_t LoadFromPath(cSurfaceHandle* handle, const Char* path, uint32_t flags, Open open) {
  handle->lastError = 0;
  platform::HANDLE file = path ? open(path) : platform::INVALID_HANDLE_VALUE;
  // Both null and INVALID_HANDLE_VALUE count as a failed open, and a null path is sent the same
  // way without calling open.
  if (!file || file == platform::INVALID_HANDLE_VALUE) {
    handle->lastError = ErrCannotOpen;
    return 0;
  }
  const int32_t loaded = handle->LoadBMPFromHandle(file, korvex::FileGetSize(file), flags);
  // The file is closed whether or not the load succeeded, since it was opened here;
  // LoadBMPFromHandle leaves the handle to its caller.
  korvex::FileClose(file);
  return loaded;
}

}  // namespace

int32_t cSurfaceHandle::LoadBMPA(const char* path, uint32_t flags) {
  return LoadFromPath(this, path, flags, [](const char* p) { return korvex::FileOpenA(p, 0); });
}

int32_t cSurfaceHandle::LoadBMPW(const char16_t* path, uint32_t flags) {
  return LoadFromPath(this, path, flags, [](const char16_t* p) { return korvex::FileOpenW(p, 0); });
}

int32_t cSurfaceHandle::LoadBMPResource(platform::HINSTANCE module, uint32_t id, uint32_t flags) {
  size_t size = 0;
  const void* bytes = platform::FindModuleBitmap(module, uint16_t(id), &size);
  // A resource that is not found returns 0 with lastError left as it was.
  if (!bytes) return 0;
  // The resource is checked like a file: its header and table must fit it.
  platform::BITMAPINFOHEADER header;
  dib_layout::Layout l;
  if (size < kInfoBytes) {
    lastError = ErrLockFailed;
    return 0;
  }
  std::memcpy(&header, bytes, kInfoBytes);
  // Only a well-formed header too large for the resource is refused here. Other verdicts fall
  // through to LoadDIB, which describes the header again and sets the matching error.
  if (dib_layout::Describe(header, false, &l) == dib_layout::Verdict::kOk && int64_t(size) < l.packedBytes) {
    lastError = ErrLockFailed;
    return 0;
  }
  return LoadDIB(static_cast<const platform::BITMAPINFO*>(bytes), nullptr, flags);
}

uint32_t cSurfaceHandle::GetDIBSize() {
  // The :: is needed because the member of the same name would otherwise hide the free function.
  return ::GetDIBSize(implementation->width, implementation->height, implementation->depth);
}

// Writes the header, then the masks or colour table, then the pixels. info must hold
// GetDIBHeaderSize bytes, and with null bits the whole GetDIBSize, as the pixels then go right
// behind the table.
int32_t cSurfaceHandle::SaveDIB(platform::BITMAPINFO* info, uint8_t* bits, uint32_t flags) {
  if (!info) {
    lastError = ErrLockFailed;
    return 0;
  }
  if (implementation->IsWindowDC()) {
    lastError = ErrPaletteDepth;
    return 0;
  }
  cSurfaceImplementation* s = implementation;
  const int32_t depth = s->depth;
  if (DepthClassOf(depth) < 0 || depth < 8 || !IsValid()) {
    lastError = ErrLockFailed;
    return 0;
  }
  platform::BITMAPINFOHEADER h{};
  h.biSize = kInfoBytes;
  h.biWidth = s->width;
  // A positive height declares the rows bottom-up, the only order that the file loader accepts.
  h.biHeight = s->height;
  h.biPlanes = 1;
  h.biBitCount = platform::WORD(depth == 15 ? 16 : depth);
  // A 16-bit DIB without masks means 5-5-5, which suits depth 15 as it is; depth 16 is 5-6-5 and
  // has to say so with the three masks written below.
  h.biCompression = depth == 16 ? platform::BI_BITFIELDS : platform::BI_RGB;
  h.biSizeImage = uint32_t(int64_t(GetDIBRowBytes(s->width, depth)) * s->height);
  std::memcpy(info, &h, kInfoBytes);
  auto* table = reinterpret_cast<uint8_t*>(info) + kInfoBytes;
  if (depth == 16) {
    Put32(table, 0xF800);
    Put32(table + 4, 0x07E0);
    Put32(table + 8, 0x001F);
  } else if (depth <= 8) {
    platform::PALETTEENTRY entries[256] = {};
    s->GetPaletteEntries(entries, 0, 1 << depth);
    korvex::PaletteEntriesToRgbQuads(reinterpret_cast<platform::RGBQUAD*>(table), entries, 1 << depth);
  }
  if (flags & kSaveHeaderOnly) return 1;
  if (!bits) bits = GetDIBBits(info);
  // The DIB surface is laid over the caller's bits, so the blit below writes straight into the
  // output.
  cDIBSurface dib(info, bits, 0);
  dib.FreeAlphaBuffer();  // the bits are not written yet
  // The extent is far larger than a surface and relies on the blit clipping it to the real size.
  s->Blit(&dib, 0, 0, 0, 0, 0x3FFFFFFF, 0x3FFFFFFF, 0, 0, 0, 0);
  if (depth == 32 && dib.row0) {
    // The fourth byte: the alpha plane when asked for, else opaque, so the
    // file reads back as what the surface shows.
    const bool alpha = (flags & kSaveAlpha) && s->alphaRow0;
    for (int32_t y = 0; y < dib.height; ++y) {
      // Row addresses are asked for on each line, so the loop does not depend on the row order of
      // either surface.
      uint8_t* p = dib.PixelAt(0, y);
      const uint8_t* a = alpha ? s->AlphaAt(0, y) : nullptr;
      for (int32_t x = 0; x < dib.width; ++x) p[4 * x + 3] = a ? a[x] : 0xFF;
    }
  }
  return 1;
}

namespace {

// The packed DIB of the handle's surface; null with the last error set.
Block PackedDIB(cSurfaceHandle* handle, uint32_t flags, uint32_t* size) {
  *size = handle->GetDIBSize();
  Block block = NewBlock(*size, true);
  if (!block) {
    handle->lastError = ErrNoMemory;
    return nullptr;
  }
  // The header-only flag is masked out because the callers write the whole block, which would
  // otherwise go out without its pixels.
  if (!handle->SaveDIB(reinterpret_cast<platform::BITMAPINFO*>(block.get()), nullptr, flags & ~kSaveHeaderOnly))
    return nullptr;
  return block;
}

int32_t WriteBMP(cSurfaceHandle* handle, platform::HANDLE file, uint32_t flags) {
  uint32_t size = 0;
  Block block = PackedDIB(handle, flags, &size);
  if (!block) return 0;
  const uint8_t* bits = GetDIBBits(reinterpret_cast<platform::BITMAPINFO*>(block.get()));
  uint8_t header[kFileHeaderBytes] = {};
  Put16(header, kFileType);
  Put32(header + 2, size + kFileHeaderBytes);
  // The offset counts from the start of the file: 14 + 40 + 1024 = 1078 for 8 bits, 14 + 40 + 12 =
  // 66 for 16 and 54 for 24.
  Put32(header + 10, kFileHeaderBytes + uint32_t(bits - block.get()));
  // FileWrite's result doubles as the error code, with 0 for success.
  handle->lastError = korvex::FileWrite(file, header, kFileHeaderBytes);
  if (handle->lastError) return 0;
  handle->lastError = korvex::FileWrite(file, block.get(), size);
  return handle->lastError ? 0 : 1;
}

// Writes beside the target and renames on success, so a failed save keeps
// any earlier file of that name.
template <typename Char, typename Create, typename Move, typename Remove>
int32_t SaveToPath(cSurfaceHandle* handle, const Char* path, uint32_t flags, Create create, Move move,
                   Remove remove) {
  if (!path) {
    handle->lastError = ErrCannotCreate;
    return 0;
  }
  std::basic_string<Char> part(path);
  // The suffix is plain ASCII, so widening it character by character serves both path types.
  for (char c : std::string(".part~")) part.push_back(Char(c));
  platform::HANDLE file = create(part.c_str());
  if (!file || file == platform::INVALID_HANDLE_VALUE) {
    handle->lastError = ErrCannotCreate;
    return 0;
  }
  const int32_t written = WriteBMP(handle, file, flags);
  // The file is closed before the move, as an open file may refuse to be renamed.
  korvex::FileClose(file);
  if (written && move(part.c_str(), path)) return 1;
  // A failed move gets its own error; after a failed write the code set by WriteBMP stays. The
  // part file is removed in both cases.
  if (written) handle->lastError = ErrCannotCreate;
  remove(part.c_str());
  return 0;
}

}  // namespace

// Writes the packed DIB alone, with no 14-byte file header, unlike the path versions.
// LoadBMPFromHandle recognises this form by its first byte, 40.
int32_t cSurfaceHandle::SaveBMPToHandle(platform::HANDLE file, uint32_t flags) {
  uint32_t size = 0;
  Block block = PackedDIB(this, flags, &size);
  if (!block) return 0;
  lastError = korvex::FileWrite(file, block.get(), size);
  return lastError ? 0 : 1;
}

int32_t cSurfaceHandle::SaveBMPA(const char* path, uint32_t flags) {
  return SaveToPath(
      this, path, flags, [](const char* p) { return korvex::FileCreateA(p); },
      [](const char* from, const char* to) {
        // Without the replace flag the move would fail whenever the target already exists.
        return platform::MoveFileExA(from, to, platform::MOVEFILE_REPLACE_EXISTING);
      },
      [](const char* p) { platform::DeleteFileA(p); });
}

int32_t cSurfaceHandle::SaveBMPW(const char16_t* path, uint32_t flags) {
  return SaveToPath(
      this, path, flags, [](const char16_t* p) { return korvex::FileCreateW(p); },
      [](const char16_t* from, const char16_t* to) {
        return platform::MoveFileExW(from, to, platform::MOVEFILE_REPLACE_EXISTING);
      },
      [](const char16_t* p) { platform::DeleteFileW(p); });
}
