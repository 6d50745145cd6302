// Loading and unloading libkorvex.so runs the library's entry, as the system
// would call it for the module: part of the shared library only, so tests
// that link the services statically call the entry themselves.
#include <dlfcn.h>

#include "runtime/services/LibraryEntry.h"

namespace {

platform::HMODULE OwnModule() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&OwnModule), &info)) return nullptr;
  return static_cast<platform::HMODULE>(info.dli_fbase);
}

__attribute__((constructor)) void LibraryLoaded() { korvex::LibraryEntry(OwnModule(), korvex::kProcessAttach); }

__attribute__((destructor)) void LibraryUnloaded() { korvex::LibraryEntry(OwnModule(), korvex::kProcessDetach); }

}  // namespace
