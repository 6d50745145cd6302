#pragma once
// "Download File": one record and one thread per download, posting progress
// to the instance's container window.

#include <cstddef>
#include <cstdint>

#include "halvane2/HalvaneRunData.h"

namespace halvane2 {

inline constexpr size_t kDownloadUrlUnits = 2084;   // 2083 characters and the terminator
inline constexpr size_t kDownloadPathUnits = 526;   // 525 characters and the terminator
inline constexpr int32_t kDownloadRefused = 256;

// Starts copying `url` to directory "\" name. Too long a URL or path, or a
// thread that cannot be made, starts nothing and sets the error value 256.
void StartDownload(HalvaneRunData* data, const char16_t* url, const char16_t* directory, const char16_t* name);

// Stops the instance's downloads, waits for their threads and frees every record.
void CancelDownloads(HalvaneRunData* data);

}  // namespace halvane2
