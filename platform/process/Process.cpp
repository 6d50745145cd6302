/*
 * Maps process, thread and thread-local slot calls onto POSIX, with a slot index being the pthread
 * key itself.
 */
#include "platform/process/Process.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

void ExitProcess(UINT exit_code) {
  std::cout.flush();
  std::cerr.flush();
  // A null stream flushes all open C output streams.
  std::fflush(nullptr);
  std::exit(int(exit_code));
}


// Indexes are keys cast to DWORD, so a wider key type would lose bits.
static_assert(sizeof(pthread_key_t) <= sizeof(DWORD));

DWORD FlsAlloc(PFLS_CALLBACK_FUNCTION callback) {
  pthread_key_t key;
  if (pthread_key_create(&key, callback) != 0) return FLS_OUT_OF_INDEXES;
  return DWORD(key);
}

void* FlsGetValue(DWORD index) { return pthread_getspecific(pthread_key_t(index)); }

BOOL FlsSetValue(DWORD index, void* value) {
  return pthread_setspecific(pthread_key_t(index), value) == 0 ? TRUE : FALSE;
}

BOOL FlsFree(DWORD index) { return pthread_key_delete(pthread_key_t(index)) == 0 ? TRUE : FALSE; }

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

DWORD GetCurrentThreadId() {
  // Cached per thread, so the system call is made once in each thread.
  thread_local const DWORD id = DWORD(syscall(SYS_gettid));
  return id;
}

}  // namespace platform
