#include "platform/process/Process.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = DWORD(syscall(SYS_gettid));
  return id;
}

}  // namespace platform
