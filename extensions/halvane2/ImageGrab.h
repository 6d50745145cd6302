#pragma once
// Saving the page shown by the browser as an image file: the page is drawn
// into a 24-bit surface of the runtime library and exported through the
// application's image filter manager.

#include <cstdint>
#include <optional>

class CImageFilterMgr;

namespace halvane2 {

class BrowserControl;

inline constexpr uint32_t kGrabFallbackId = 0x30504D42;  // "BMP0"
inline constexpr uint32_t kGrabBitmapId = 0x20504D42;    // "BMP "
inline constexpr int32_t kGrabFailed = 256;

// The new error value: 0 after a save, kGrabFailed when the image could not
// be made or saved; nothing when the page could not be drawn.
std::optional<int32_t> GrabImage(BrowserControl& control, CImageFilterMgr* manager, const char16_t* fileName);

}  // namespace halvane2
