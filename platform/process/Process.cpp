#include "platform/process/Process.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

void ExitProcess(UINT exit_code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::exit(int(exit_code));
}


DWORD GetCurrentProcessId() { return DWORD(getpid()); }

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = DWORD(syscall(SYS_gettid));
  return id;
}

}  // namespace platform
