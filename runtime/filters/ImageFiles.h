// Image files and surfaces through the image filter plug-ins: import into a
// surface (re-typing and resizing it to fit), export with a chosen filter,
// image sequences through a caller's session, and file queries. Path-taking
// functions come in a UTF-16 form and an 8-bit form that converts the path
// with the library's code page setting. Answers are TRUE (1) or FALSE (0).
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CImageFilterMgr;
class CImageFileSession;
class CInputFile;
class cSurfaceHandle;

namespace image_files {

// Import flags.
inline constexpr uint32_t kKeepDepth = 1;
inline constexpr uint32_t kKeepPalette = 2;
inline constexpr uint32_t kTopLeftTransparent = 4;
inline constexpr uint32_t kNoTransparency = 8;

inline constexpr uint32_t kDefaultFilterId = 0x20504D42;  // "BMP "

int32_t ImportImageW(CImageFilterMgr* manager, const char16_t* path, cSurfaceHandle* surface, uint32_t* id_out,
                     uint32_t flags);
int32_t ImportImageA(CImageFilterMgr* manager, const char* path, cSurfaceHandle* surface, uint32_t* id_out,
                     uint32_t flags);
int32_t ImportImageFromFile(CImageFilterMgr* manager, CInputFile* file, cSurfaceHandle* surface, uint32_t* id_out,
                            uint32_t flags);
int32_t IsImageFileW(CImageFilterMgr* manager, const char16_t* path);
int32_t IsImageFileA(CImageFilterMgr* manager, const char* path);
int32_t IsStillImageFileW(CImageFilterMgr* manager, const char16_t* path, int32_t* still);
int32_t IsStillImageFileA(CImageFilterMgr* manager, const char* path, int32_t* still);
// Copies header and entries (4 * count + 4 bytes) into the caller's block.
int32_t GetImageFilePaletteW(CImageFilterMgr* manager, const char16_t* path, platform::LOGPALETTE* out);
int32_t GetImageFilePaletteA(CImageFilterMgr* manager, const char* path, platform::LOGPALETTE* out);
int32_t ExportImageW(CImageFilterMgr* manager, const char16_t* path, cSurfaceHandle* surface, uint32_t id);
int32_t ExportImageA(CImageFilterMgr* manager, const char* path, cSurfaceHandle* surface, uint32_t id);
int32_t ImportImageToSessionW(uintptr_t reserved, const char16_t* path, cSurfaceHandle* surface,
                              CImageFileSession* session, uint32_t flags);
int32_t ImportImageToSessionA(uintptr_t reserved, const char* path, cSurfaceHandle* surface,
                              CImageFileSession* session, uint32_t flags);
int32_t ReadNextImage(uintptr_t reserved, cSurfaceHandle* surface, CImageFileSession* session);
void CloseImageSession(uintptr_t reserved, CImageFileSession* session);
int32_t BeginImageSequenceW(uintptr_t reserved, const char16_t* path, cSurfaceHandle* surface,
                            CImageFileSession* session, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
int32_t BeginImageSequenceA(uintptr_t reserved, const char* path, cSurfaceHandle* surface,
                            CImageFileSession* session, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
int32_t SaveNextImage(uintptr_t reserved, cSurfaceHandle* surface, CImageFileSession* session, uintptr_t a);

// Whether an image of this size may get a buffer: both sides at least 1 and
// at most 4 bytes a pixel within 2 GiB.
bool ImageSizeAllowed(int64_t width, int64_t height);

}  // namespace image_files
