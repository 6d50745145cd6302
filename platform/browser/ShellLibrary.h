#pragma once
// The system's shell browser library as programs find it: "shdocvw.dll",
// answered by the modules service as a built-in library whose DllGetVersion
// gives the browser engine's version. Tests script what the probe finds.

#include "platform/modules/Modules.h"

namespace platform {

inline constexpr char kShellBrowserLibrary[] = "shdocvw.dll";
// The engine's version, as the shell library reports it.
inline constexpr DWORD kBrowserEngineMajor = 11;
inline constexpr DWORD kBrowserEngineMinor = 0;

struct ShellLibraryProbe {
  bool present = true;   // LoadLibrary finds the library
  bool hasEntry = true;  // it exports DllGetVersion
  HRESULT result = 0;    // what DllGetVersion answers
  DWORD major = kBrowserEngineMajor;
  DWORD minor = kBrowserEngineMinor;
};

// Test seam: what the next probes find; Reset gives the engine's own answer.
void SetShellLibraryProbe(const ShellLibraryProbe& probe);
void ResetShellLibraryProbe();

}  // namespace platform
