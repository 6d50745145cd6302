// Process and thread identifiers.
#pragma once

#include "platform/base/Types.h"

namespace platform {

DWORD GetCurrentProcessId();
// The kernel's id of the calling thread: distinct among live threads.
DWORD GetCurrentThreadId();

}  // namespace platform
