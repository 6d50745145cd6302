#pragma once
// Entry attributes as Windows file attribute bits.

#include <cstdint>

// `versionMadeBy` is the directory record's field (host system in its high
// byte); `external` its external attributes. DOS-like hosts (0, 7, 11, 14)
// keep the read-only, hidden, system, folder and archive bits; other hosts
// give archive, folder from bit 30 and read-only when the owner-write bit is clear.
uint32_t MapZipAttributes(uint32_t versionMadeBy, uint32_t external);
