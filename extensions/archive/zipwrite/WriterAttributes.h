#pragma once
// Internal to the zip writer: the external attributes of an entry made from a
// file, Windows attribute bits in the low byte and a Unix mode in the high 16.

#include <cstdint>

// `fd` is the open regular file, `mode` its st_mode, `size_bytes` its size;
// the execute probe reads the file at fixed positions and leaves its position.
uint32_t FileExternalAttributes(int fd, uint32_t mode, uint64_t size_bytes);
