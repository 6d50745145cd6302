// Loading and unloading libkorvex.so runs the library's entry, as the system
// would call it for the module: part of the shared library only, so tests
// that link the services statically call the entry themselves.
#include "platform/modules/Resources.h"
#include "runtime/services/LibraryEntry.h"

namespace {

platform::HMODULE OwnModule() { return platform::ModuleOfAddress(reinterpret_cast<const void*>(&OwnModule)); }

__attribute__((constructor)) void LibraryLoaded() { korvex::LibraryEntry(OwnModule(), korvex::kProcessAttach); }

__attribute__((destructor)) void LibraryUnloaded() { korvex::LibraryEntry(OwnModule(), korvex::kProcessDetach); }

}  // namespace
