#pragma once
// Internal to the zip writer: the external attributes of an entry made from a
// file, Windows attribute bits in the low byte and a Unix mode in the high 16.

#include <cstdint>

#include "platform/files/Files.h"

// `file` is the open regular file, `windows_attributes` its attributes (those
// of platform/files), `size_bytes` its size; the execute probe reads the file
// at fixed positions and leaves it at its start.
uint32_t FileExternalAttributes(platform::HANDLE file, uint32_t windows_attributes, uint64_t size_bytes);
