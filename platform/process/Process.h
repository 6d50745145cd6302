// Process and thread identifiers, thread-local slots with end-of-thread
// callbacks, and the end of the process.
#pragma once

#include "platform/base/Types.h"

namespace platform {

DWORD GetCurrentProcessId();
// The kernel's id of the calling thread: distinct among live threads.
DWORD GetCurrentThreadId();

// Thread-local slots whose value, when not null, is handed to the slot's
// callback as its thread ends: how a module learns that a thread it served
// is gone (the system's thread-detach notice). Unlike the system's FlsFree,
// freeing a slot calls no callback; a thread that ends afterwards is not
// reported either.
using PFLS_CALLBACK_FUNCTION = void (*)(void* value);
constexpr DWORD FLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
DWORD FlsAlloc(PFLS_CALLBACK_FUNCTION callback);
void* FlsGetValue(DWORD index);
BOOL FlsSetValue(DWORD index, void* value);
BOOL FlsFree(DWORD index);

// Ends the process with exit_code after flushing the C and C++ streams: the
// one way the runtime and the extension objects end a process, so tests can
// check the status.
[[noreturn]] void ExitProcess(UINT exit_code);

}  // namespace platform
