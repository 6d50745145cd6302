// Process and thread identifiers.
#pragma once

#include "platform/base/Types.h"

namespace platform {

DWORD GetCurrentProcessId();
// The kernel's id of the calling thread: distinct among live threads.
DWORD GetCurrentThreadId();

// Ends the process with exit_code after flushing the C and C++ streams: the
// one way the runtime and the extension objects end a process, so tests can
// check the status.
[[noreturn]] void ExitProcess(UINT exit_code);

}  // namespace platform
