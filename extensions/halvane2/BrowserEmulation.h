#pragma once
// The browser control's emulation level: the version of the system's shell
// browser library, and the per-program values under the user's
// FEATURE_BROWSER_EMULATION key that the control reads when it starts.

#include <cstdint>
#include <string>

namespace halvane2 {

// The application file's name without folder and extension, and its
// extension with the dot. A null path is empty.
struct AppFileName {
  std::u16string name;
  std::u16string extension;
};
AppFileName SplitAppPath(const char16_t* path);

// (major << 16) | minor of the shell browser library; 0 when the library,
// its DllGetVersion or a successful answer is missing.
uint32_t ProbeBrowserVersion();
// The version to use: for exactly 6.0 the installed browser's "Version" may
// raise it.
uint32_t EffectiveBrowserVersion(uint32_t probed);
// The emulation value for a version of 7.0 or more; -1 below 7.0 (nothing to write).
int64_t EmulationValue(uint32_t version);

// Writes / deletes the values for the host program picked by the
// application file's extension; false when the key could not be opened.
bool WriteEmulationValues(const std::u16string& extension, uint32_t value);
void DeleteEmulationValues(const std::u16string& extension);

}  // namespace halvane2
