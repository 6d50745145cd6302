/*
 * Answers the shell library's version query from one probe record guarded by a mutex. Static
 * initialisation publishes the library; setting a probe stores it and publishes again, so presence
 * follows the record, while the entry and the version are read afresh on each lookup or call.
 */
#include "platform/browser/ShellLibrary.h"

#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::mutex probeMutex;
ShellLibraryProbe probe;

HRESULT DllGetVersion(DLLVERSIONINFO* info) {
  ShellLibraryProbe now;
  {
    std::lock_guard lock(probeMutex);
    now = probe;
  }
  constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);
  if (info == nullptr || info->cbSize != sizeof(DLLVERSIONINFO)) return kInvalidArg;
  if (now.result < 0) return now.result;
  info->dwMajorVersion = now.major;
  info->dwMinorVersion = now.minor;
  info->dwBuildNumber = 0;
  info->dwPlatformID = 2;
  return now.result;
}

void* Lookup(const char* entry) {
  std::lock_guard lock(probeMutex);
  if (!probe.hasEntry || std::strcmp(entry, "DllGetVersion") != 0) return nullptr;
  return reinterpret_cast<void*>(&DllGetVersion);
}

// The lock is dropped before registering because Lookup takes the same mutex, which is not
// recursive.
void Publish() {
  bool present;
  {
    std::lock_guard lock(probeMutex);
    present = probe.present;
  }
  RegisterBuiltinLibrary(kShellBrowserLibrary, present ? &Lookup : nullptr);
}

const struct Registration {
  Registration() { Publish(); }
} registration;

}  // namespace

void SetShellLibraryProbe(const ShellLibraryProbe& next) {
  {
    std::lock_guard lock(probeMutex);
    probe = next;
  }
  Publish();
}

void ResetShellLibraryProbe() { SetShellLibraryProbe(ShellLibraryProbe{}); }

}  // namespace platform
